#include "player/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>

namespace glidebar::player {
namespace {

const std::uint8_t kFont[256][8] = {
#include "player/font8x8.inc"
};

// The predefined fill patterns, top row first, most significant bit left.
constexpr std::uint8_t kFillPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
};

constexpr std::uint16_t kLinePatterns[4] = {0xFFFF, 0x3333, 0x1E3F, 0x1F1F};

// Circles are drawn round on the EGA's tall pixels.
constexpr double kAspect = 0.775;

constexpr double kPi = 3.14159265358979323846;

// Angles in degrees, counter-clockwise from 3 o'clock; true when `a` lies on
// the arc from `start` to `end`.
bool OnArc(double a, int start, int end) {
  if (end - start >= 360 || start == end - 360) return true;
  double s = std::fmod(start, 360.0), e = std::fmod(end, 360.0);
  if (s < 0) s += 360;
  if (e < 0) e += 360;
  if (s <= e) return a >= s && a <= e;
  return a >= s || a <= e;
}

double AngleOf(double dx, double dy, int rx, int ry) {
  double a = std::atan2(-dy / std::max(ry, 1), dx / std::max(rx, 1)) * 180.0 / kPi;
  return a < 0 ? a + 360 : a;
}

std::pair<int, int> ArcPoint(int cx, int cy, int rx, int ry, int angle) {
  double t = angle * kPi / 180.0;
  return {cx + static_cast<int>(std::lround(rx * std::cos(t))),
          cy - static_cast<int>(std::lround(ry * std::sin(t)))};
}

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// Keeps coordinates far outside the screen from overflowing arithmetic.
constexpr int kFar = 1 << 20;
int Tame(int v) { return Clamp(v, -kFar, kFar); }

}  // namespace

Rgb MasterColor(int index) {
  auto level = [&](int hi, int lo) {
    return static_cast<std::uint8_t>(((index >> hi) & 1) * 0xAA + ((index >> lo) & 1) * 0x55);
  };
  return Rgb{level(2, 5), level(1, 4), level(0, 3)};
}

const std::array<std::uint8_t, 16> kDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                      56, 57, 58, 59, 60, 61, 62, 63};

Screen::Screen() : pixels_(static_cast<std::size_t>(kWidth) * kHeight, 0), palette_(kDefaultPalette) {
  SetFillStyle(1, 15);
}

void Screen::ResetWindows() {
  viewport_ = Rect{};
  viewport_on_ = true;
  tty_ = TextWindow{};
  for (std::uint8_t& p : pixels_) {
    if (p != 0) {
      p = 0;
      ++changes_;
      MarkDirty(0, 0, kWidth - 1, kHeight - 1);
    }
  }
  if (palette_ != kDefaultPalette) {
    palette_ = kDefaultPalette;
    ++changes_;
    MarkDirty(0, 0, kWidth - 1, kHeight - 1);
  }
  clipboard_ = Clipboard{};
}

void Screen::SetPalette(int slot, int master) {
  auto m = static_cast<std::uint8_t>(master & 63);
  if (palette_[slot & 15] != m) {
    palette_[slot & 15] = m;
    ++changes_;
    MarkDirty(0, 0, kWidth - 1, kHeight - 1);
  }
}

void Screen::SetLineStyle(int style, unsigned user_pattern, int thickness) {
  line_pattern_ = style == 4 ? static_cast<std::uint16_t>(user_pattern)
                             : kLinePatterns[Clamp(style, 0, 3)];
  thickness_ = thickness >= 3 ? 3 : 1;
}

void Screen::SetFillStyle(int pattern, int color) {
  std::copy_n(kFillPatterns[Clamp(pattern, 0, 11)], 8, fill_rows_.begin());
  fill_color_ = color & 15;
}

void Screen::SetFillPattern(const std::array<std::uint8_t, 8>& rows, int color) {
  fill_rows_ = rows;
  fill_color_ = color & 15;
}

void Screen::SetFontStyle(int font, int direction, int size) {
  font_ = font;
  direction_ = direction == 1 ? 1 : 0;
  font_size_ = Clamp(size, 1, 10);
}

void Screen::SetViewport(int x0, int y0, int x1, int y1) {
  if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
    viewport_on_ = false;
    return;
  }
  if (x0 >= x1 || y0 >= y1) return;
  viewport_ = Rect{Clamp(x0, 0, kWidth - 1), Clamp(y0, 0, kHeight - 1),
                   Clamp(x1, 0, kWidth - 1), Clamp(y1, 0, kHeight - 1)};
  viewport_on_ = true;
}

void Screen::MarkDirty(int x0, int y0, int x1, int y1) {
  dirty_.x0 = std::min(dirty_.x0, x0);
  dirty_.y0 = std::min(dirty_.y0, y0);
  dirty_.x1 = std::max(dirty_.x1, x1);
  dirty_.y1 = std::max(dirty_.y1, y1);
}

void Screen::Set(int x, int y, std::uint8_t c) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  std::uint8_t& p = pixels_[static_cast<std::size_t>(y) * kWidth + x];
  if (p != c) {
    p = c;
    ++changes_;
    MarkDirty(x, y, x, y);
  }
}

void Screen::Plot(int x, int y) {
  int sx = x + viewport_.x0, sy = y + viewport_.y0;
  if (!viewport_on_ || !viewport_.Contains(sx, sy)) return;
  auto c = static_cast<std::uint8_t>(color_);
  if (write_mode_ == WriteMode::kXor) c = static_cast<std::uint8_t>(At(sx, sy) ^ c);
  Set(sx, sy, c);
}

void Screen::PlotFill(int x, int y) {
  int sx = x + viewport_.x0, sy = y + viewport_.y0;
  if (!viewport_on_ || !viewport_.Contains(sx, sy)) return;
  bool on = (fill_rows_[sy & 7] >> (7 - (sx & 7))) & 1;
  Set(sx, sy, on ? static_cast<std::uint8_t>(fill_color_) : 0);
}

void Screen::FillSpan(int y, int x0, int x1) {
  if (x0 > x1) std::swap(x0, x1);
  x0 = std::max(x0, -viewport_.x0);
  x1 = std::min(x1, kWidth - viewport_.x0);
  for (int x = x0; x <= x1; ++x) PlotFill(x, y);
}

void Screen::ThickPlot(int x, int y, bool steep) {
  Plot(x, y);
  if (thickness_ < 3) return;
  if (steep) {
    Plot(x - 1, y);
    Plot(x + 1, y);
  } else {
    Plot(x, y - 1);
    Plot(x, y + 1);
  }
}

void Screen::Pixel(int x, int y) {
  WriteMode saved = write_mode_;
  write_mode_ = WriteMode::kCopy;
  Plot(x, y);
  write_mode_ = saved;
}

void Screen::Line(int x0, int y0, int x1, int y1) {
  x0 = Tame(x0), y0 = Tame(y0), x1 = Tame(x1), y1 = Tame(y1);
  // A line that starts or ends far outside is first cut to the viewport
  // (with a pixel of margin for thick lines); its pattern keeps its phase.
  const Rect reach{-viewport_.x0 - 2, -viewport_.y0 - 2, kWidth - viewport_.x0 + 1,
                   kHeight - viewport_.y0 + 1};
  int phase = 0;
  if (!reach.Contains(x0, y0) || !reach.Contains(x1, y1)) {
    double t0 = 0, t1 = 1;
    const double fx = x1 - x0, fy = y1 - y0;
    auto clip = [&](double p, double q) {
      if (p == 0) return q >= 0;
      double r = q / p;
      if (p < 0) t0 = std::max(t0, r);
      else t1 = std::min(t1, r);
      return t0 <= t1;
    };
    if (!clip(-fx, x0 - reach.x0) || !clip(fx, reach.x1 - x0) || !clip(-fy, y0 - reach.y0) ||
        !clip(fy, reach.y1 - y0))
      return;
    phase = static_cast<int>(std::lround(t0 * std::max(std::abs(fx), std::abs(fy))));
    int nx0 = static_cast<int>(std::lround(x0 + t0 * fx)), ny0 = static_cast<int>(std::lround(y0 + t0 * fy));
    int nx1 = static_cast<int>(std::lround(x0 + t1 * fx)), ny1 = static_cast<int>(std::lround(y0 + t1 * fy));
    x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
  }
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  const bool steep = -dy > dx;
  int err = dx + dy, bit = 15 - phase % 16;
  for (int x = x0, y = y0;;) {
    if ((line_pattern_ >> bit) & 1) ThickPlot(x, y, steep);
    bit = (bit + 15) % 16;
    if (x == x1 && y == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += sx; }
    if (e2 <= dx) { err += dx; y += sy; }
  }
}

void Screen::Rectangle(int x0, int y0, int x1, int y1) {
  Line(x0, y0, x1, y0);
  Line(x1, y0, x1, y1);
  Line(x1, y1, x0, y1);
  Line(x0, y1, x0, y0);
}

void Screen::Bar(int x0, int y0, int x1, int y1) {
  if (y0 > y1) std::swap(y0, y1);
  y0 = std::max(Tame(y0), -viewport_.y0 - 1);
  y1 = std::min(Tame(y1), kHeight - viewport_.y0);
  for (int y = y0; y <= y1; ++y) FillSpan(y, Tame(x0), Tame(x1));
}

void Screen::EllipsePoints(int cx, int cy, int rx, int ry, int start, int end) {
  rx = Clamp(rx, 0, 2 * kWidth);
  ry = Clamp(ry, 0, 2 * kWidth);
  cx = Tame(cx), cy = Tame(cy);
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

void Screen::OvalArc(int cx, int cy, int start, int end, int rx, int ry) {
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

void Screen::Arc(int cx, int cy, int start, int end, int r) {
  OvalArc(cx, cy, start, end, r, static_cast<int>(std::lround(r * kAspect)));
}

void Screen::Circle(int cx, int cy, int r) { Arc(cx, cy, 0, 360, r); }

void Screen::FillSector(int cx, int cy, int rx, int ry, int start, int end) {
  rx = Clamp(rx, 0, 2 * kWidth);
  ry = Clamp(ry, 0, 2 * kWidth);
  cx = Tame(cx), cy = Tame(cy);
  const bool full = OnArc(-1, start, end) && end - start >= 360;
  for (int dy = -ry; dy <= ry; ++dy) {
    int y = cy + dy;
    if (y + viewport_.y0 < 0 || y + viewport_.y0 >= kHeight) continue;
    double t = ry == 0 ? 0 : double(dy) / ry;
    int half = static_cast<int>(std::floor(rx * std::sqrt(std::max(0.0, 1 - t * t))));
    const int lo = std::max(-half, -viewport_.x0 - cx), hi = std::min(half, kWidth - viewport_.x0 - cx);
    for (int dx = lo; dx <= hi; ++dx) {
      if (full || OnArc(AngleOf(dx, dy, rx, ry), start, end)) PlotFill(cx + dx, y);
    }
  }
}

void Screen::FilledOval(int cx, int cy, int rx, int ry) {
  FillSector(cx, cy, rx, ry, 0, 360);
  OvalArc(cx, cy, 0, 360, rx, ry);
}

void Screen::OvalPieSlice(int cx, int cy, int start, int end, int rx, int ry) {
  FillSector(cx, cy, rx, ry, start, end);
  OvalArc(cx, cy, start, end, rx, ry);
  std::uint16_t saved = line_pattern_;
  line_pattern_ = 0xFFFF;
  auto [sx, sy] = ArcPoint(cx, cy, rx, ry, start);
  auto [ex, ey] = ArcPoint(cx, cy, rx, ry, end);
  Line(cx, cy, sx, sy);
  Line(cx, cy, ex, ey);
  line_pattern_ = saved;
}

void Screen::PieSlice(int cx, int cy, int start, int end, int r) {
  OvalPieSlice(cx, cy, start, end, r, static_cast<int>(std::lround(r * kAspect)));
}

void Screen::Bezier(const std::array<std::pair<int, int>, 4>& p, int segments) {
  segments = Clamp(segments, 1, 1000);
  int px = p[0].first, py = p[0].second;
  for (int i = 1; i <= segments; ++i) {
    double t = double(i) / segments, u = 1 - t;
    double x = u * u * u * p[0].first + 3 * u * u * t * p[1].first +
               3 * u * t * t * p[2].first + t * t * t * p[3].first;
    double y = u * u * u * p[0].second + 3 * u * u * t * p[1].second +
               3 * u * t * t * p[2].second + t * t * t * p[3].second;
    int nx = static_cast<int>(std::lround(x)), ny = static_cast<int>(std::lround(y));
    Line(px, py, nx, ny);
    px = nx, py = ny;
  }
}

void Screen::Polygon(const std::vector<std::pair<int, int>>& pts, bool closed) {
  for (std::size_t i = 0; i + 1 < pts.size(); ++i)
    Line(pts[i].first, pts[i].second, pts[i + 1].first, pts[i + 1].second);
  if (closed && pts.size() > 2)
    Line(pts.back().first, pts.back().second, pts[0].first, pts[0].second);
}

void Screen::FillPolygon(const std::vector<std::pair<int, int>>& pts) {
  if (pts.size() < 2) return;
  int ymin = kFar, ymax = -kFar;
  for (auto [x, y] : pts) ymin = std::min(ymin, Tame(y)), ymax = std::max(ymax, Tame(y));
  ymin = std::max(ymin, -viewport_.y0);
  ymax = std::min(ymax, kHeight - viewport_.y0);
  std::vector<double> xs;
  for (int y = ymin; y <= ymax; ++y) {
    xs.clear();
    const double yc = y + 0.5;  // sample each row at its centre: even-odd rule
    for (std::size_t i = 0; i < pts.size(); ++i) {
      auto [ax, ay] = pts[i];
      auto [bx, by] = pts[(i + 1) % pts.size()];
      ax = Tame(ax), ay = Tame(ay), bx = Tame(bx), by = Tame(by);
      if ((ay <= yc) == (by <= yc)) continue;
      xs.push_back(ax + (yc - ay) * double(bx - ax) / double(by - ay));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
      FillSpan(y, static_cast<int>(std::ceil(xs[i] - 0.5)),
               static_cast<int>(std::floor(xs[i + 1] - 0.5)));
  }
  Polygon(pts, true);
}

void Screen::FloodFill(int x, int y, int border) {
  int sx = x + viewport_.x0, sy = y + viewport_.y0;
  if (!viewport_on_ || !viewport_.Contains(sx, sy) || At(sx, sy) == (border & 15)) return;
  // Find the whole region first, then paint it, so a pattern that uses the
  // border colour cannot leak or loop.
  std::vector<bool> seen(pixels_.size(), false);
  std::vector<std::pair<int, int>> region;
  std::deque<std::pair<int, int>> todo{{sx, sy}};
  seen[static_cast<std::size_t>(sy) * kWidth + sx] = true;
  while (!todo.empty()) {
    auto [px, py] = todo.front();
    todo.pop_front();
    region.emplace_back(px, py);
    const std::pair<int, int> next[4] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
    for (auto [nx, ny] : next) {
      if (!viewport_.Contains(nx, ny)) continue;
      std::size_t i = static_cast<std::size_t>(ny) * kWidth + nx;
      if (seen[i] || pixels_[i] == (border & 15)) continue;
      seen[i] = true;
      todo.emplace_back(nx, ny);
    }
  }
  for (auto [px, py] : region) PlotFill(px - viewport_.x0, py - viewport_.y0);
}

void Screen::DrawGlyph(int x, int y, unsigned char c) {
  const int n = font_size_;
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      if (!((kFont[c][row] >> (7 - col)) & 1)) continue;
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
          if (direction_ == 0) Plot(x + col * n + j, y + row * n + i);
          else Plot(x + row * n + i, y - col * n - j);  // turned to read upwards
        }
      }
    }
  }
}

void Screen::Text(std::string_view text) {
  const int advance = 8 * font_size_;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Text only moves right (or up): past the edge nothing more shows, and
    // the drawing position goes on to where the text ends.
    if (direction_ == 0 ? cur_x_ + viewport_.x0 >= kWidth : cur_y_ + viewport_.y0 < 0) {
      long rest = static_cast<long>(text.size() - i) * advance;
      if (direction_ == 0) cur_x_ = static_cast<int>(std::min<long>(kFar, cur_x_ + rest));
      else cur_y_ = static_cast<int>(std::max<long>(-kFar, cur_y_ - rest));
      return;
    }
    DrawGlyph(cur_x_, cur_y_, static_cast<unsigned char>(text[i]));
    if (direction_ == 0) cur_x_ += advance;
    else cur_y_ -= advance;
  }
}

void Screen::TextAt(int x, int y, std::string_view text) {
  MoveTo(Tame(x), Tame(y));
  Text(text);
}

void Screen::EraseView() {
  if (!viewport_on_) return;
  for (int y = viewport_.y0; y <= viewport_.y1; ++y)
    for (int x = viewport_.x0; x <= viewport_.x1; ++x) Set(x, y, 0);
}

void Screen::GetImage(int x0, int y0, int x1, int y1) {
  x1 = std::min(x1, kWidth - 1);
  y1 = std::min(y1, kHeight - 1);
  if (x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1) return;
  clipboard_.w = x1 - x0 + 1;
  clipboard_.h = y1 - y0 + 1;
  clipboard_.pixels.resize(static_cast<std::size_t>(clipboard_.w) * clipboard_.h);
  for (int y = 0; y < clipboard_.h; ++y)
    std::copy_n(&pixels_[static_cast<std::size_t>(y0 + y) * kWidth + x0], clipboard_.w,
                &clipboard_.pixels[static_cast<std::size_t>(y) * clipboard_.w]);
}

void Screen::PutImage(int x, int y, PasteMode mode) {
  if (clipboard_.w == 0 || x < 0 || y < 0 || x + clipboard_.w > kWidth) return;
  const int w = clipboard_.w;
  for (int r = 0; r < clipboard_.h && y + r < kHeight; ++r) {
    const std::uint8_t* src = &clipboard_.pixels[static_cast<std::size_t>(r) * w];
    std::uint8_t* dst = &pixels_[static_cast<std::size_t>(y + r) * kWidth + x];
    if (mode == PasteMode::kCopy) {
      // A row at a time: the crawl moves its whole band with every character.
      if (std::equal(src, src + w, dst)) continue;
      for (int c = 0; c < w; ++c) changes_ += dst[c] != src[c];
      std::copy_n(src, w, dst);
      MarkDirty(x, y + r, x + w - 1, y + r);
      continue;
    }
    for (int c = 0; c < w; ++c) {
      std::uint8_t out = dst[c];
      switch (mode) {
        case PasteMode::kXor: out ^= src[c]; break;
        case PasteMode::kOr: out |= src[c]; break;
        case PasteMode::kAnd: out &= src[c]; break;
        default: out = static_cast<std::uint8_t>(~src[c] & 15); break;
      }
      Set(x + c, y + r, out);
    }
  }
}

void Screen::CopyRegion(int x0, int y0, int x1, int y1, int dest_y) {
  x0 = x0 / 8 * 8;
  x1 = (x1 + 7) / 8 * 8;
  x1 = std::min(x1, kWidth - 1);
  if (x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1 || y1 >= kHeight || dest_y == y0) return;
  const int h = y1 - y0 + 1;
  if (dest_y < 0 || dest_y + h > kHeight) return;
  std::vector<std::uint8_t> rows;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) rows.push_back(At(x, y));
  std::size_t i = 0;
  for (int y = 0; y < h; ++y)
    for (int x = x0; x <= x1; ++x) Set(x, dest_y + y, rows[i++]);
}

void Screen::SetTextWindow(int x0, int y0, int x1, int y1, bool wrap, int size) {
  (void)size;  // other text sizes are drawn with the 8 x 8 cells
  if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
    tty_.on = false;
    return;
  }
  x1 = Clamp(x1, 0, 79), y1 = Clamp(y1, 0, 42);
  if (x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1) return;
  bool same = tty_.on && tty_.x0 == x0 && tty_.y0 == y0 && tty_.x1 == x1 && tty_.y1 == y1;
  tty_.x0 = x0, tty_.y0 = y0, tty_.x1 = x1, tty_.y1 = y1;
  tty_.wrap = wrap;
  tty_.on = true;
  if (!same) tty_.col = tty_.row = 0;
}

void Screen::EraseTextWindow() {
  if (!tty_.on) return;
  for (int y = tty_.y0 * 8; y < (tty_.y1 + 1) * 8; ++y)
    for (int x = tty_.x0 * 8; x < (tty_.x1 + 1) * 8; ++x) Set(x, y, 0);
  tty_.col = tty_.row = 0;
}

void Screen::GotoXY(int x, int y) {
  if (!tty_.on) return;
  tty_.col = Clamp(x, 0, tty_.x1 - tty_.x0);
  tty_.row = Clamp(y, 0, tty_.y1 - tty_.y0);
}

void Screen::EraseToEndOfLine() {
  if (!tty_.on) return;
  for (int c = tty_.col; c <= tty_.x1 - tty_.x0; ++c) TtyCell(c, tty_.row, ' ');
}

void Screen::TtyCell(int col, int row, unsigned char c) {
  const int x0 = (tty_.x0 + col) * 8, y0 = (tty_.y0 + row) * 8;
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) Set(x0 + k, y0 + r, ((kFont[c][r] >> (7 - k)) & 1) ? 7 : 0);
}

void Screen::TtyScroll() {
  const int x0 = tty_.x0 * 8, x1 = (tty_.x1 + 1) * 8 - 1;
  for (int y = tty_.y0 * 8; y < tty_.y1 * 8; ++y)
    for (int x = x0; x <= x1; ++x) Set(x, y, At(x, y + 8));
  for (int y = tty_.y1 * 8; y < (tty_.y1 + 1) * 8; ++y)
    for (int x = x0; x <= x1; ++x) Set(x, y, 0);
}

void Screen::TtyText(std::string_view bytes) {
  if (!tty_.on) return;
  const int cols = tty_.x1 - tty_.x0 + 1, rows = tty_.y1 - tty_.y0 + 1;
  bool escape = false;
  for (unsigned char c : bytes) {
    if (escape) {  // ANSI sequences are passed over: ESC [ ... letter
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) escape = false;
      continue;
    }
    switch (c) {
      case 0x1B: escape = true; continue;
      case '\r': tty_.col = 0; continue;
      case '\f': EraseTextWindow(); continue;
      case '\b': tty_.col = std::max(0, tty_.col - 1); continue;
      case '\a': case 0: continue;
      case '\n': break;
      default:
        if (tty_.col >= cols) {
          if (!tty_.wrap) continue;
          tty_.col = 0;
          if (++tty_.row >= rows) { TtyScroll(); tty_.row = rows - 1; }
        }
        TtyCell(tty_.col++, tty_.row, c);
        continue;
    }
    if (++tty_.row >= rows) {
      if (tty_.wrap) TtyScroll();
      tty_.row = rows - 1;
    }
  }
}

}  // namespace glidebar::player
