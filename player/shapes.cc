/*
 * Breaks curved and compound figures into single pixels and straight lines. Circles and arcs
 * narrow down to OvalArc, which traces outlines through EllipsePoints; ovals and pies are filled
 * by FillSector first, so that the outline lies over the fill. Write mode and line pattern are
 * state shared with the rest of the raster, changed for one figure and put back after it.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "player/raster.h"

namespace glidebar::player {
namespace {

// Circles are drawn round on the EGA's tall pixels.
constexpr double kAspect = 0.775;

constexpr double kPi = 3.14159265358979323846;

// Angles in degrees, counter-clockwise from 3 o'clock; true when `a` lies on
// the arc from `start` to `end`.
bool OnArc(double a, int start, int end) {
  // Tested before the angles are reduced: 0 and 360 both reduce to 0, which would leave one
  // direction of a whole turn.
  if (end - start >= 360 || start == end - 360) return true;
  double s = std::fmod(start, 360.0), e = std::fmod(end, 360.0);
  if (s < 0) s += 360;
  if (e < 0) e += 360;
  if (s <= e) return a >= s && a <= e;
  // The arc passes 3 o'clock: from 300 to 60 it takes 330 and 30 but not 180.
  return a >= s || a <= e;
}

// Divides the offset by the radii first, so the angle is the ellipse's parameter, as in ArcPoint,
// not the angle seen on the screen. dy is negated because rows count downwards.
double AngleOf(double dx, double dy, int rx, int ry) {
  double a = std::atan2(-dy / std::max(ry, 1), dx / std::max(rx, 1)) * 180.0 / kPi;
  return a < 0 ? a + 360 : a;
}

std::pair<int, int> ArcPoint(int cx, int cy, int rx, int ry, int angle) {
  double t = angle * kPi / 180.0;
  return {cx + static_cast<int>(std::lround(rx * std::cos(t))),
          cy - static_cast<int>(std::lround(ry * std::sin(t)))};
}

}  // namespace

void Raster::EllipsePoints(int cx, int cy, int rx, int ry, int start, int end) {
  rx = Clamp(rx, 0, 2 * kWidth);
  ry = Clamp(ry, 0, 2 * kWidth);
  cx = Tame(cx), cy = Tame(cy);
  // One quadrant is walked and mirrored into the others; a point on an axis is plotted twice.
  auto plot4 = [&](int x, int y) {
    const std::pair<int, int> pts[4] = {{x, y}, {-x, y}, {x, -y}, {-x, -y}};
    for (auto [px, py] : pts) {
      if (OnArc(AngleOf(px, py, rx, ry), start, end)) Plot(cx + px, cy + py);
    }
  };
  if (rx == 0 || ry == 0) {
    for (int x = -rx; x <= rx; ++x) Plot(cx + x, cy);
    for (int y = -ry; y <= ry; ++y) Plot(cx, cy + y);
    return;
  }
  // Midpoint ellipse, both regions.
  const double a2 = double(rx) * rx, b2 = double(ry) * ry;
  int x = 0, y = ry;
  // d is the ellipse equation at the midpoint between the next two candidates: negative means
  // inside, so y stays. x steps each time, until the curve is steeper than 45 degrees.
  double d = b2 - a2 * ry + 0.25 * a2;
  while (b2 * x <= a2 * y) {
    plot4(x, y);
    if (d < 0) {
      d += b2 * (2 * x + 3);
    } else {
      d += b2 * (2 * x + 3) + a2 * (-2 * y + 2);
      --y;
    }
    ++x;
  }
  // In the steep part y steps each time and x only when the midpoint is inside, so d starts anew
  // at (x + 0.5, y - 1).
  d = b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) - a2 * b2;
  while (y >= 0) {
    plot4(x, y);
    if (d > 0) {
      d += a2 * (-2 * y + 3);
    } else {
      d += b2 * (2 * x + 2) + a2 * (-2 * y + 3);
      ++x;
    }
    --y;
  }
}

void Raster::OvalArc(int cx, int cy, int start, int end, int rx, int ry) {
  // 0 to 0 draws nothing, while 0 to 360 draws the whole outline.
  if (start == end) return;
  WriteMode saved = write_mode_;
  write_mode_ = WriteMode::kCopy;
  EllipsePoints(cx, cy, rx, ry, start, end);
  if (thickness_ >= 3) {
    EllipsePoints(cx, cy, rx + 1, ry + 1, start, end);
    if (rx > 0 && ry > 0) EllipsePoints(cx, cy, rx - 1, ry - 1, start, end);
  }
  write_mode_ = saved;
}

void Raster::Arc(int cx, int cy, int start, int end, int r) {
  OvalArc(cx, cy, start, end, r, static_cast<int>(std::lround(r * kAspect)));
}

void Raster::Circle(int cx, int cy, int r) { Arc(cx, cy, 0, 360, r); }

void Raster::FillSector(int cx, int cy, int rx, int ry, int start, int end) {
  rx = Clamp(rx, 0, 2 * kWidth);
  ry = Clamp(ry, 0, 2 * kWidth);
  cx = Tame(cx), cy = Tame(cy);
  const bool full = OnArc(-1, start, end) && end - start >= 360;
  for (int dy = -ry; dy <= ry; ++dy) {
    int y = cy + dy;
    if (y + viewport_.y0 < 0 || y + viewport_.y0 >= kHeight) continue;
    double t = ry == 0 ? 0 : double(dy) / ry;
    // Half the row's width, from the ellipse equation: rx 10, ry 4 and dy 2 give t 0.5 and 8.66,
    // so 8 pixels each side of the centre.
    int half = static_cast<int>(std::floor(rx * std::sqrt(std::max(0.0, 1 - t * t))));
    const int lo = std::max(-half, -viewport_.x0 - cx), hi = std::min(half, kWidth - viewport_.x0 - cx);
    for (int dx = lo; dx <= hi; ++dx) {
      if (full || OnArc(AngleOf(dx, dy, rx, ry), start, end)) PlotFill(cx + dx, y);
    }
  }
}

void Raster::FilledOval(int cx, int cy, int rx, int ry) {
  FillSector(cx, cy, rx, ry, 0, 360);
  OvalArc(cx, cy, 0, 360, rx, ry);
}

void Raster::OvalPieSlice(int cx, int cy, int start, int end, int rx, int ry) {
  FillSector(cx, cy, rx, ry, start, end);
  OvalArc(cx, cy, start, end, rx, ry);
  std::uint16_t saved = line_pattern_;
  // The two radii are drawn solid, whatever line pattern is set.
  line_pattern_ = 0xFFFF;
  auto [sx, sy] = ArcPoint(cx, cy, rx, ry, start);
  auto [ex, ey] = ArcPoint(cx, cy, rx, ry, end);
  Line(cx, cy, sx, sy);
  Line(cx, cy, ex, ey);
  line_pattern_ = saved;
}

void Raster::PieSlice(int cx, int cy, int start, int end, int r) {
  OvalPieSlice(cx, cy, start, end, r, static_cast<int>(std::lround(r * kAspect)));
}

void Raster::Bezier(const std::array<Point, 4>& p, int segments) {
  // At least one segment, so the division below is defined; one segment is the straight line from
  // the first point to the last.
  segments = Clamp(segments, 1, 1000);
  int px = p[0].first, py = p[0].second;
  for (int i = 1; i <= segments; ++i) {
    double t = double(i) / segments, u = 1 - t;
    double x = u * u * u * p[0].first + 3 * u * u * t * p[1].first +
               3 * u * t * t * p[2].first + t * t * t * p[3].first;
    double y = u * u * u * p[0].second + 3 * u * u * t * p[1].second +
               3 * u * t * t * p[2].second + t * t * t * p[3].second;
    int nx = static_cast<int>(x), ny = static_cast<int>(y);
    Line(px, py, nx, ny);
    px = nx, py = ny;
  }
}

void Raster::Polygon(const std::vector<Point>& pts, bool closed) {
  // Written as i + 1 because size() - 1 would wrap round for an empty list.
  for (std::size_t i = 0; i + 1 < pts.size(); ++i)
    Line(pts[i].first, pts[i].second, pts[i + 1].first, pts[i + 1].second);
  if (closed && pts.size() > 2)
    Line(pts.back().first, pts.back().second, pts[0].first, pts[0].second);
}

}  // namespace glidebar::player
