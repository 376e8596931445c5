// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace glidebar::player {
namespace {

// The predefined fill patterns, top row first, most significant bit left.
constexpr std::uint8_t kFillPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70}, {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B}, {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00}, {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
};

constexpr std::uint16_t kLinePatterns[4] = {0xFFFF, 0x3333, 0x1E3F, 0x1F1F};

// Clips the line from (x0, y0) to (x1, y1) to the box from (0, 0) to
// (w, h) as the terminal does, before the line is stepped: an end outside
// the box moves along the line onto the edge it lies beyond (the first end
// before the second; the left and right edges before the top and bottom),
// its other coordinate moved from where it was by its share of the run,
// truncated toward zero. False when the line misses the box.
bool ClipLine(std::int64_t& x0, std::int64_t& y0, std::int64_t& x1, std::int64_t& y1, int w, int h) {
  auto beyond = [w, h](std::int64_t x, std::int64_t y) {
    return (x < 0 ? 1 : 0) | (x > w ? 2 : 0) | (y < 0 ? 4 : 0) | (y > h ? 8 : 0);
  };
  int c0 = beyond(x0, y0), c1 = beyond(x1, y1);
  // Each pass puts an end on an edge, which leaves it beyond one edge at most.
  for (int pass = 0; pass < 8; ++pass) {
    if ((c0 | c1) == 0) return true;
    if ((c0 & c1) != 0) return false;
    const bool first = c0 != 0;
    std::int64_t &px = first ? x0 : x1, &py = first ? y0 : y1;
    const std::int64_t qx = first ? x1 : x0, qy = first ? y1 : y0;
    const int c = first ? c0 : c1;
    if (c & 3) {
      const std::int64_t edge = (c & 1) ? 0 : w;
      py += (qy - py) * (edge - px) / (qx - px);
      px = edge;
    } else {
      const std::int64_t edge = (c & 4) ? 0 : h;
      px += (qx - px) * (edge - py) / (qy - py);
      py = edge;
    }
    (first ? c0 : c1) = beyond(px, py);
  }
  return false;
}

}  // namespace

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

Raster::Raster(Screen& screen) : screen_(screen) { Reset(); }

void Raster::Reset() {
  color_ = 15;
  write_mode_ = WriteMode::kCopy;
  line_pattern_ = 0xFFFF;
  thickness_ = 1;
  SetFillStyle(1, 15);
  viewport_ = Rect{};
  viewport_on_ = true;
  cur_x_ = cur_y_ = 0;
}

void Raster::SetLineStyle(int style, unsigned user_pattern, int thickness) {
  // A user's pattern is laid from its least significant bit on; the table
  // holds the predefined ones already turned round, most significant first.
  std::uint16_t reversed = 0;
  for (int bit = 0; bit < 16; ++bit) reversed = static_cast<std::uint16_t>(reversed << 1 | ((user_pattern >> bit) & 1));
  line_pattern_ = style == 4 ? reversed : kLinePatterns[Clamp(style, 0, 3)];
  thickness_ = thickness >= 3 ? 3 : 1;
}

void Raster::SetFillStyle(int pattern, int color) {
  std::array<std::uint8_t, 8> rows;
  std::copy_n(kFillPatterns[Clamp(pattern, 0, 11)], 8, rows.begin());
  SetFillPattern(rows, color);
}

void Raster::SetFillPattern(const std::array<std::uint8_t, 8>& rows, int color) {
  fill_ = Tile(rows, static_cast<std::uint8_t>(color & 15));
}

void Raster::SetViewport(int x0, int y0, int x1, int y1) {
  if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
    viewport_on_ = false;
    return;
  }
  if (x0 >= x1 || y0 >= y1) return;
  viewport_ =
      Rect{Clamp(x0, 0, kWidth - 1), Clamp(y0, 0, kHeight - 1), Clamp(x1, 0, kWidth - 1), Clamp(y1, 0, kHeight - 1)};
  viewport_on_ = true;
}

void Raster::Plot(int x, int y) {
  int sx = x + viewport_.x0, sy = y + viewport_.y0;
  if (!viewport_on_ || !viewport_.Contains(sx, sy)) return;
  auto c = static_cast<std::uint8_t>(color_);
  if (write_mode_ == WriteMode::kXor) c = static_cast<std::uint8_t>(screen_.At(sx, sy) ^ c);
  screen_.Set(sx, sy, c);
}

void Raster::PlotFill(int x, int y) {
  int sx = x + viewport_.x0, sy = y + viewport_.y0;
  if (!viewport_on_ || !viewport_.Contains(sx, sy)) return;
  screen_.Set(sx, sy, fill_.Row(sy)[sx]);
}

void Raster::FillSpan(int y, int x0, int x1) {
  if (x0 > x1) std::swap(x0, x1);
  const int sy = Tame(y) + viewport_.y0;
  if (!viewport_on_ || sy < viewport_.y0 || sy > viewport_.y1) return;
  const int sx0 = std::max(Tame(x0) + viewport_.x0, viewport_.x0);
  const int sx1 = std::min(Tame(x1) + viewport_.x0, viewport_.x1);
  if (sx0 > sx1) return;
  screen_.SetRow(sy, sx0, sx1, fill_.Row(sy) + sx0);
}

void Raster::Pixel(int x, int y) {
  WriteMode saved = write_mode_;
  write_mode_ = WriteMode::kCopy;
  Plot(x, y);
  write_mode_ = saved;
}

void Raster::Line(int x0, int y0, int x1, int y1) {
  x0 = Tame(x0), y0 = Tame(y0), x1 = Tame(x1), y1 = Tame(y1);
  if (thickness_ < 3) {
    ThinLine(x0, y0, x1, y1);
    return;
  }
  // A thick line is three lines side by side across its major axis, each
  // clipped on its own, so where they cross the viewport's edge each one's
  // pixels follow its own clipped ends.
  const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
  for (int d = -1; d <= 1; ++d) {
    const int dx = steep ? d : 0, dy = steep ? 0 : d;
    ThinLine(x0 + dx, y0 + dy, x1 + dx, y1 + dy);
  }
}

void Raster::ThinLine(int x0, int y0, int x1, int y1) {
  if (!viewport_on_) return;
  std::int64_t ax = x0, ay = y0, bx = x1, by = y1;
  if (!ClipLine(ax, ay, bx, by, viewport_.x1 - viewport_.x0, viewport_.y1 - viewport_.y0)) return;
  // Every line runs from its upper end down (a level line as given): that
  // fixes its pattern's phase and which pixel a tie picks.
  if (ay > by) std::swap(ax, bx), std::swap(ay, by);
  const bool steep = by - ay > std::abs(bx - ax);
  // Step i moves one pixel along the major axis; the minor axis steps when
  // the line's exact position is half a pixel or more past the last one.
  const std::int64_t major = steep ? by - ay : std::abs(bx - ax);
  const std::int64_t minor = steep ? std::abs(bx - ax) : by - ay;
  const int major_step = steep ? 1 : (ax < bx ? 1 : -1);
  const int minor_step = steep ? (ax < bx ? 1 : -1) : 1;
  const int sx = static_cast<int>(ax), sy = static_cast<int>(ay);
  std::int64_t err = 2 * minor - major;
  Pen pen(*this);
  const std::uint16_t pattern = line_pattern_;
  // A solid line (a stroked character's, as a rule) is walked by the
  // pixels' places in memory, with no test a pixel.
  if (pattern == 0xFFFF && pen.Holds(sx, sy, static_cast<int>(bx), static_cast<int>(by))) {
    const int along = steep ? kWidth : major_step, across = steep ? minor_step : kWidth;
    pen.Steps(sx, sy, major + 1, err, 2 * minor, 2 * major, along, across);
    return;
  }
  for (std::int64_t i = 0, k = 0; i <= major; ++i) {
    if ((pattern >> (15 - (i & 15))) & 1) {
      const int a = static_cast<int>(major_step * i), b = static_cast<int>(minor_step * k);
      pen.Plot(steep ? sx + b : sx + a, steep ? sy + a : sy + b);
    }
    if (err >= 0) {
      ++k;
      err -= 2 * major;
    }
    err += 2 * minor;
  }
}

void Raster::Box(int x0, int y0, int x1, int y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  x0 = Tame(x0), y0 = Tame(y0), x1 = Tame(x1), y1 = Tame(y1);
  Pen pen(*this);
  for (int y = std::max(y0, -viewport_.y0 - 1); y <= std::min(y1, kHeight); ++y) pen.Run(x0, x1, y);
}

void Raster::Rectangle(int x0, int y0, int x1, int y1) {
  Line(x0, y0, x1, y0);
  Line(x1, y0, x1, y1);
  Line(x1, y1, x0, y1);
  Line(x0, y1, x0, y0);
}

void Raster::Bar(int x0, int y0, int x1, int y1) {
  if (!viewport_on_) return;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  const Rect& v = viewport_;
  screen_.FillRect(Rect{std::max(Tame(x0) + v.x0, v.x0), std::max(Tame(y0) + v.y0, v.y0),
                        std::min(Tame(x1) + v.x0, v.x1), std::min(Tame(y1) + v.y0, v.y1)},
                   fill_);
}

void Raster::EraseView() {
  if (viewport_on_) screen_.FillRect(viewport_, Tile::Solid(0));
}

void Raster::SolidLine(int x0, int y0, int x1, int y1) {
  const std::uint16_t pattern = line_pattern_;
  const int thickness = thickness_;
  line_pattern_ = 0xFFFF;
  thickness_ = 1;
  Line(x0, y0, x1, y1);
  line_pattern_ = pattern;
  thickness_ = thickness;
}

}  // namespace glidebar::player
