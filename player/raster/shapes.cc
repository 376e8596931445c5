// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "player/raster/raster.h"
#include "player/raster/stepping.h"

namespace glidebar::player {
namespace {

// Circles are drawn round on the EGA's tall pixels: the y radius is the x
// radius times this, truncated.
constexpr double kAspect = 0.775;

constexpr double kPi = 3.14159265358979323846;

// Radii beyond this reach past any viewport from any centre that can show.
constexpr int kMaxRadius = 4 * kWidth;

// More segments than this would draw no finer curve.
constexpr int kMaxBezierSegments = 4096;

// One coordinate of a Bezier curve at t from its four control values, in
// floating point as the terminal works it (each weight from the squares of
// t and 1 - t, each control value times its weight, summed in order),
// truncated toward zero: the rounding errors of t, which is summed up step
// by step, move some points a pixel.
int BezierCoordinate(double a, double b, double c, double d, double t) {
  const double u = 1 - t, t2 = t * t, u2 = u * u;
  return static_cast<int>(u2 * u * a + 3 * t * u2 * b + 3 * t2 * u * c + t2 * t * d);
}

// Sine of a whole number of degrees as the terminal holds it: 15 bits of
// fraction, each value cut down to a multiple of 1/32768, so a point whose
// exact offset lies just past a whole number falls short of it (r 250's
// point at 124 degrees is 159 up, not 160.004). Simple fractions (0, 1/2,
// 1) are exact, so the point at 30 degrees lands on its row.
double SinDeg(int a) {
  static const std::array<double, 91> table = [] {
    std::array<double, 91> t{};
    for (int i = 0; i <= 90; ++i)
      t[static_cast<std::size_t>(i)] = std::floor(std::sin(i * kPi / 180.0) * 32768) / 32768;
    t[0] = 0, t[30] = 0.5, t[90] = 1;
    return t;
  }();
  a %= 360;
  if (a < 0) a += 360;
  if (a <= 90) return table[static_cast<std::size_t>(a)];
  if (a <= 180) return table[static_cast<std::size_t>(180 - a)];
  if (a <= 270) return -table[static_cast<std::size_t>(a - 180)];
  return -table[static_cast<std::size_t>(360 - a)];
}

double CosDeg(int a) { return SinDeg(a + 90); }

// The point at `angle` degrees on an ellipse, as the terminal places the
// corners of its arcs and the ends of a pie slice's radii: each offset from
// the centre rounded down, y counted upwards.
Point ArcVertex(int cx, int cy, int rx, int ry, int angle) {
  return {cx + static_cast<int>(std::floor(rx * CosDeg(angle))), cy - static_cast<int>(std::floor(ry * SinDeg(angle)))};
}

// An arc's angles: start in 0..359, end from start to start + 360; an end
// before the start wraps round once, as the arc runs counter-clockwise.
struct Sweep {
  int start, end;
  bool Empty() const { return end == start; }
  bool Full() const { return end - start >= 360; }
};

Sweep Normalise(int start, int end) {
  Sweep s{start % 360, 0};
  if (s.start < 0) s.start += 360;
  const std::int64_t span = std::int64_t(end) - start;
  if (span >= 360) s.end = s.start + 360;
  else s.end = s.start + static_cast<int>(((span % 360) + 360) % 360);
  return s;
}

// A run of columns, lo to hi inclusive; empty when lo > hi.
struct Span {
  std::int64_t lo, hi;
};

// Which points of an ellipse lie on a sweep: the half-plane tests of the
// sweep's two edges, ends included, where each edge runs from the centre
// through the point the terminal places at that angle (ArcVertex), so an
// arc's end pixels reach the corner a pie slice's radius ends at. Where
// that point is the centre itself (radii of 1), the edge keeps the angle.
class SweepTest {
 public:
  SweepTest(const Sweep& s, int rx, int ry)
      : full_(s.Full()), narrow_(s.end - s.start <= 180), start_(Edge(s.start, rx, ry)), end_(Edge(s.end, rx, ry)) {}
  // (x, y) with y upwards.
  bool operator()(int x, int y) const {
    if (full_) return true;
    const double after_start = start_.x * y - start_.y * x, before_end = x * end_.y - y * end_.x;
    if (narrow_) return after_start >= 0 && before_end >= 0;
    return after_start >= 0 || before_end >= 0;
  }

 private:
  struct Direction {
    double x, y;
  };
  static Direction Edge(int angle, int rx, int ry) {
    const Point v = ArcVertex(0, 0, rx, ry, angle);
    if (v.first != 0 || v.second != 0) return {double(v.first), double(-v.second)};
    return {CosDeg(angle) * rx, SinDeg(angle) * ry};
  }
  bool full_, narrow_;
  Direction start_, end_;
};

// The pixels of a thin ellipse, a quarter of it: visit(x, y) for x, y >= 0,
// in order round the quarter. The ellipse is weighed by the terminal's
// equation, whose ratio of the longer radius's square to the shorter's is
// cut down to hundredths: the shorter radius comes out a little long, up to
// 0.45 pixels on near-circles (96 x 92 keeps its top row to x 13 where the
// exact curve leaves it at x 10), so the trace keeps the outer pixel more
// often than the exact equation would. Each step keeps, of the two pixels it
// may go to, the one whose error is smaller, the diagonal one on a tie. The
// trace starts at the top, (0, ry), steps along x while the curve is flatter
// than 1 and then down y, a circle too: a tall ellipse is also traced from
// its flat top, so its steep sides keep the outer column to the end.
template <typename Visit>
void QuarterEllipse(std::int64_t rx, std::int64_t ry, Visit visit) {
  constexpr std::int64_t kHundredths = 100;
  // g(x, y) = kx x^2 + ky y^2 - k0: the longer radius's axis weighs
  // kHundredths, the other the ratio in hundredths, truncated; 0 at the end
  // of the longer axis.
  std::int64_t kx = kHundredths, ky = kHundredths, k0 = 0;
  if (rx >= ry) {
    ky = kHundredths * rx * rx / (ry * ry);
    k0 = kHundredths * rx * rx;
  } else {
    kx = kHundredths * ry * ry / (rx * rx);
    k0 = kHundredths * ry * ry;
  }
  // e is g at the current point, kept exact by adding what each unit step
  // adds to it.
  std::int64_t x = 0, y = ry, e = ky * ry * ry - k0;
  // Moves e to the smaller in size of the two steps' values (the diagonal
  // one on a tie); true when that is the diagonal one.
  auto diagonal_wins = [&](std::int64_t straight, std::int64_t diagonal) {
    const bool wins = std::llabs(diagonal) <= std::llabs(straight);
    e = wins ? diagonal : straight;
    return wins;
  };
  // Along x while the curve is flatter than 1.
  for (; kx * x < ky * y; ++x) {
    visit(static_cast<int>(x), static_cast<int>(y));
    const std::int64_t along = e + kx * (2 * x + 1);
    if (diagonal_wins(along, along + ky * (1 - 2 * y))) --y;
  }
  for (; y >= 0; --y) {
    visit(static_cast<int>(x), static_cast<int>(y));
    const std::int64_t down = e + ky * (1 - 2 * y);
    if (diagonal_wins(down, down + kx * (2 * x + 1))) ++x;
  }
}

// The same quarter again from its outermost column on each row, reach[y]
// for y = 0 to ry, as a trace of it leaves them: each row runs from just
// past the row above's outermost pixel (or from its own, on a steep side)
// out to its own. Visits in rows from the top, not in the trace's order.
template <typename Visit>
void ReplayQuarter(std::span<const int> reach, Visit visit) {
  int above = -1;
  for (std::size_t row = reach.size(); row-- > 0;) {
    const int right = reach[row];
    for (int x = std::min(right, above + 1); x <= right; ++x) visit(x, static_cast<int>(row));
    above = right;
  }
}

// Which quarters of an ellipse round (cx, cy) can land in a viewport of
// w x h (viewport coordinates, the points of the right and upper quarter
// being (cx + x, cy - y)): each quarter's points lie in a box of the
// viewport's x and y, widened by a pen's pixel and rounding, only where the
// curve crosses it.
class Quarters {
 public:
  Quarters(int cx, int cy, int rx, int ry, int w, int h) {
    constexpr int kMargin = 3;
    for (int q = 0; q < 4; ++q) {
      const bool left = q & 1, below = q & 2;
      // The offsets x (and y) from the centre at which the quarter's points
      // fall beside (above or below) the viewport.
      const double x0 = std::max(0, left ? cx - w - kMargin : -cx - kMargin);
      const double x1 = std::min<double>(rx, left ? cx + kMargin : w - cx + kMargin);
      const double y0 = std::max(0, below ? -cy - kMargin : cy - h - kMargin);
      const double y1 = std::min<double>(ry, below ? h - cy + kMargin : cy + kMargin);
      // The curve over x0..x1 runs from height Y(x0) down to Y(x1).
      auto height = [&](double x) { return ry * std::sqrt(std::max(0.0, 1 - (x / rx) * (x / rx))); };
      show_[q] = x0 <= x1 && y0 <= y1 && height(x1) - kMargin <= y1 && height(x0) + kMargin >= y0;
    }
  }
  bool none() const { return !show_[0] && !show_[1] && !show_[2] && !show_[3]; }
  // Whether the quarter of the point (x, y) of the ellipse, y upwards, shows.
  bool operator()(int x, int y) const { return show_[(x < 0 ? 1 : 0) | (y < 0 ? 2 : 0)]; }

 private:
  bool show_[4];
};

}  // namespace

std::span<const int> Raster::OutlineReach(int rx, int ry) {
  oval_reach_.assign(static_cast<std::size_t>(ry) + 1, 0);
  // The trace runs outwards along each row, so its last pixel on a row is
  // the row's outermost.
  QuarterEllipse(rx, ry, [&](int x, int y) { oval_reach_[static_cast<std::size_t>(y)] = x; });
  return oval_reach_;
}

void Raster::EllipseOutline(int cx, int cy, int rx, int ry, int start, int end, ThickArc thick,
                            std::span<const int> traced) {
  const Sweep sweep = Normalise(start, end);
  if (start == end || sweep.Empty()) return;
  rx = Clamp(rx, 0, kMaxRadius);
  ry = Clamp(ry, 0, kMaxRadius);
  cx = Tame(cx), cy = Tame(cy);
  // Nothing to do for an ellipse wholly beside the viewport.
  if (cx + rx < -2 || cy + ry < -2 || cx - rx > viewport_.x1 - viewport_.x0 + 2 ||
      cy - ry > viewport_.y1 - viewport_.y0 + 2)
    return;
  SolidCopy([&] {
    if (thickness_ >= 3 && thick == ThickArc::kChain) {
      // A chain of thick lines through the arc's points at every whole
      // degree, on the radii as given: a radius of 0 keeps every point on
      // the other axis (r 1, y radius 0, is a 3 x 3 block); with both 0
      // there is nothing to draw.
      if (rx == 0 && ry == 0) return;
      // Steps to the same point draw nothing until the chain has first
      // moved (an arc whose points all coincide draws nothing at all);
      // after that each is a thick dot, which reaches a row above and below.
      Point from = ArcVertex(cx, cy, rx, ry, sweep.start);
      bool moved = false;
      for (int a = sweep.start + 1; a <= sweep.end; ++a) {
        const Point to = ArcVertex(cx, cy, rx, ry, a);
        if (to == from && !moved) continue;
        moved = true;
        Line(from.first, from.second, to.first, to.second);
        from = to;
      }
      return;
    }
    // A radius of 0 is drawn as 1, so the smallest circle is a diamond.
    const int ax = std::max(rx, 1), ay = std::max(ry, 1);
    const SweepTest on_sweep(sweep, ax, ay);
    const bool wide = thickness_ >= 3;
    // The quarters that can reach the viewport; an ellipse round the whole
    // viewport, or far beside it, is traced no further.
    const Quarters shows(cx, cy, ax, ay, viewport_.x1 - viewport_.x0, viewport_.y1 - viewport_.y0);
    if (shows.none()) return;
    Pen pen(*this);
    auto point = [&](int px, int py) {
      if (!shows(px, py) || !on_sweep(px, py)) return;
      pen.Plot(cx + px, cy - py);
      if (wide) {
        // A pie slice's thick arc: each pixel and its four neighbours.
        pen.Plot(cx + px - 1, cy - py);
        pen.Plot(cx + px + 1, cy - py);
        pen.Plot(cx + px, cy - py - 1);
        pen.Plot(cx + px, cy - py + 1);
      }
    };
    auto quarters = [&](int x, int y) {
      // A point on an axis belongs to two quarters: plot it once.
      point(x, y);
      if (x != 0) point(-x, y);
      if (y != 0) point(x, -y);
      if (x != 0 && y != 0) point(-x, -y);
    };
    // The quarter's outermost column on each row, then its pixels from them.
    std::span<const int> reach = traced;
    if (reach.size() != static_cast<std::size_t>(ay) + 1) reach = OutlineReach(ax, ay);
    ReplayQuarter(reach, quarters);
  });
}

void Raster::OvalArc(int cx, int cy, int start, int end, int rx, int ry) {
  EllipseOutline(cx, cy, rx, ry, start, end, ThickArc::kChain);
}

void Raster::Arc(int cx, int cy, int start, int end, int r) {
  r = Clamp(r, 0, kMaxRadius);
  EllipseOutline(cx, cy, r, static_cast<int>(r * kAspect), start, end, ThickArc::kChain);
}

void Raster::Circle(int cx, int cy, int r) { Arc(cx, cy, 0, 360, r); }

void Raster::FillSector(int cx, int cy, int rx, int ry, int start, int end, std::span<const int> reach) {
  rx = Clamp(rx, 0, kMaxRadius);
  ry = Clamp(ry, 0, kMaxRadius);
  cx = Tame(cx), cy = Tame(cy);
  const Sweep sweep = Normalise(start, end);
  // The sector's edges run from the centre through the points where its
  // radii end, so the fill meets the radii as drawn.
  const Point sv = ArcVertex(0, 0, rx, ry, sweep.start), ev = ArcVertex(0, 0, rx, ry, sweep.end);
  const std::int64_t sx = sv.first, sy = -sv.second, ex = ev.first, ey = -ev.second;
  const bool narrow = sweep.end - sweep.start <= 180;
  const std::int64_t a2 = std::int64_t(rx) * rx, b2 = std::int64_t(ry) * ry;
  // Only the rows the viewport shows; each is at most two spans, the
  // ellipse's width cut by the half-planes of the two edges.
  const int dy_lo = std::max(-ry, -cy - 1), dy_hi = std::min(ry, viewport_.y1 - viewport_.y0 - cy + 1);
  if (dy_lo > dy_hi) return;
  // The columns x with k * x + m * y >= 0 (y upwards) for an edge: from
  // ceil(-m y / k) on when k > 0, up to floor(m y / -k) when k < 0. Both
  // are floor(m y / |k|), stepped row by row as y falls by one.
  struct Edge {
    std::int64_t k;
    FloorSteps bound;
  };
  const std::int64_t up0 = -dy_lo;
  auto edge = [&](std::int64_t k, std::int64_t m) {
    return Edge{k, FloorSteps(-m, m * up0, k == 0 ? 1 : std::llabs(k))};
  };
  Edge after_start = edge(-sy, sx);  // Cross(start, p) >= 0
  Edge before_end = edge(ey, -ex);   // Cross(p, end) >= 0
  std::int64_t half = -1;
  for (int dy = dy_lo; dy <= dy_hi; ++dy, after_start.bound.Step(), before_end.bound.Step()) {
    const int y = cy + dy;
    const std::int64_t up = -dy;  // y counted upwards
    // The widest x with b2 x^2 + a2 y^2 <= a2 b2, from the row before's.
    if (ry == 0) {
      half = rx;
    } else {
      const std::int64_t room = a2 * (b2 - up * up);
      if (half < 0) half = static_cast<std::int64_t>(std::sqrt(static_cast<double>(room) / static_cast<double>(b2)));
      while (half > 0 && b2 * half * half > room) --half;
      while (b2 * (half + 1) * (half + 1) <= room) ++half;
    }
    if (sweep.Full()) {
      const std::int64_t stop =
          reach.size() == static_cast<std::size_t>(ry) + 1 ? reach[static_cast<std::size_t>(std::llabs(up))] : half;
      FillSpan(y, cx - static_cast<int>(stop), cx + static_cast<int>(stop));
      continue;
    }
    auto side = [&](const Edge& e) -> Span {
      Span span{-half, half};
      if (e.k > 0) span.lo = std::max(span.lo, -e.bound.value());
      else if (e.k < 0) span.hi = std::min(span.hi, e.bound.value());
      else if (e.bound.value() < 0) span = Span{1, 0};  // m y < 0: no column
      return span;
    };
    const Span left_of_start = side(after_start);
    const Span right_of_end = side(before_end);
    auto fill = [&](std::int64_t lo, std::int64_t hi) {
      if (lo <= hi) FillSpan(y, cx + static_cast<int>(lo), cx + static_cast<int>(hi));
    };
    if (narrow) {
      fill(std::max(left_of_start.lo, right_of_end.lo), std::min(left_of_start.hi, right_of_end.hi));
    } else {
      // The union of the two half-planes: the second span less the first.
      const Span& a = left_of_start;
      const Span& b = right_of_end;
      fill(a.lo, a.hi);
      if (a.lo > a.hi) {
        fill(b.lo, b.hi);
      } else {
        fill(b.lo, std::min(b.hi, a.lo - 1));
        fill(std::max(b.lo, a.hi + 1), b.hi);
      }
    }
  }
}

void Raster::FilledOval(int cx, int cy, int rx, int ry) {
  rx = Clamp(rx, 0, kMaxRadius);
  ry = Clamp(ry, 0, kMaxRadius);
  // Each row of the inside spans out to the thin outline's outermost pixel
  // on it, whatever the pen: past the exact equation's width where the
  // trace leans out (72 x 55 at row 31 to x 60, not 59, under a thick
  // outline), and a column short of the x radius on the middle row of a
  // very flat oval (127 x 5 to x 126), so the fill never pokes out.
  std::span<const int> reach;
  if (rx > 0 && ry > 0) reach = OutlineReach(rx, ry);
  FillSector(cx, cy, rx, ry, 0, 360, reach);
  EllipseOutline(cx, cy, rx, ry, 0, 360, ThickArc::kChain, reach);
}

void Raster::OvalPieSlice(int cx, int cy, int start, int end, int rx, int ry) {
  const Sweep sweep = Normalise(start, end);
  if (start == end || sweep.Empty()) return;
  rx = Clamp(rx, 0, kMaxRadius);
  ry = Clamp(ry, 0, kMaxRadius);
  cx = Tame(cx), cy = Tame(cy);
  FillSector(cx, cy, rx, ry, start, end);
  EllipseOutline(cx, cy, rx, ry, start, end, ThickArc::kPen);
  SolidCopy([&] {
    const Point s = ArcVertex(cx, cy, rx, ry, sweep.start);
    const Point e = ArcVertex(cx, cy, rx, ry, sweep.end);
    Line(cx, cy, s.first, s.second);
    Line(cx, cy, e.first, e.second);
  });
}

void Raster::PieSlice(int cx, int cy, int start, int end, int r) {
  r = Clamp(r, 0, kMaxRadius);
  OvalPieSlice(cx, cy, start, end, r, static_cast<int>(r * kAspect));
}

void Raster::Bezier(const std::array<Point, 4>& control, int segments) {
  std::array<Point, 4> p;
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = {Tame(control[i].first), Tame(control[i].second)};
  if (segments <= 0) {
    // A count of 0 leaves the count to the terminal: about one segment for
    // every four pixels along the control polygon, which bounds the curve.
    double length = 0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i)
      length += std::hypot(p[i + 1].first - p[i].first, p[i + 1].second - p[i].second);
    segments = static_cast<int>(std::ceil(length / 4));
  }
  segments = Clamp(segments, 1, kMaxBezierSegments);
  // The start is drawn as a line of one point: its pixel whatever the
  // pattern's phase, and with a thick pen the pixels above and below it,
  // which a steep first segment does not reach.
  Line(p[0].first, p[0].second, p[0].first, p[0].second);
  // t steps by 1 / segments, summed, while it is at most 1; each point is
  // truncated. Each segment runs back from its later point, which sets
  // where a level segment's line pattern begins.
  const double step = 1.0 / segments;
  double t = 0;
  int px = p[0].first, py = p[0].second;
  for (int i = 1; i <= segments + 1 && (t += step) <= 1; ++i) {
    const int nx = BezierCoordinate(p[0].first, p[1].first, p[2].first, p[3].first, t);
    const int ny = BezierCoordinate(p[0].second, p[1].second, p[2].second, p[3].second, t);
    Line(nx, ny, px, py);
    px = nx, py = ny;
  }
  // The sum falls a little short of 1 or passes it, so the curve ends with
  // a line to its exact end point (often a line of one point).
  Line(p[3].first, p[3].second, px, py);
}

}  // namespace glidebar::player
