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

// The 16 bits of `v` in the other order.
std::uint16_t Reversed(unsigned v) {
  std::uint16_t r = 0;
  for (int i = 0; i < 16; ++i) r = static_cast<std::uint16_t>(r | (((v >> i) & 1) << (15 - i)));
  return r;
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
  // Lines take the pattern's top bit first; the user's pattern gives its
  // first pixel in its lowest bit.
  line_pattern_ = style == 4 ? Reversed(user_pattern) : kLinePatterns[Clamp(style, 0, 3)];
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
  viewport_ = Rect{Clamp(x0, 0, kWidth - 1), Clamp(y0, 0, kHeight - 1), Clamp(x1, 0, kWidth - 1),
                   Clamp(y1, 0, kHeight - 1)};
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
  // Every line runs from its upper end down (a level line as given): that
  // fixes its pattern's phase and which pixel a tie picks.
  if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
  const bool steep = y1 - y0 > std::abs(x1 - x0);
  // Step i moves one pixel along the major axis; the minor axis steps when
  // the line's exact position is half a pixel or more past the last one.
  const std::int64_t major = steep ? y1 - y0 : std::abs(x1 - x0);
  const std::int64_t minor = steep ? std::abs(x1 - x0) : y1 - y0;
  const int major_step = steep ? 1 : (x0 < x1 ? 1 : -1);
  const int minor_step = steep ? (x0 < x1 ? 1 : -1) : 1;
  // Only the steps that can land in the viewport are walked (with a pixel
  // of margin for thick lines), so a far line costs what it shows; a line
  // with both ends in that margin is walked whole.
  const int vw = viewport_.x1 - viewport_.x0, vh = viewport_.y1 - viewport_.y0;
  auto near = [&](int x, int y) { return x >= -2 && x <= vw + 2 && y >= -2 && y <= vh + 2; };
  std::int64_t first = 0, last = major, k = 0;
  if (!near(x0, y0) || !near(x1, y1)) {
    double t0 = 0, t1 = 1;
    auto clip = [&](double p, double q) {
      if (p == 0) return q >= 0;
      double r = q / p;
      if (p < 0) t0 = std::max(t0, r);
      else t1 = std::min(t1, r);
      return t0 <= t1;
    };
    const double fx = x1 - x0, fy = y1 - y0;
    if (!clip(-fx, x0 + 2) || !clip(fx, vw + 2 - x0) || !clip(-fy, y0 + 2) || !clip(fy, vh + 2 - y0)) return;
    first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(t0 * major)) - 2);
    last = std::min<std::int64_t>(major, static_cast<std::int64_t>(std::ceil(t1 * major)) + 2);
    // The minor offset of step i is floor((2 * minor * i + major) / (2 * major)).
    k = major == 0 ? 0 : (2 * minor * first + major) / (2 * major);
  }
  std::int64_t err = 2 * minor * (first + 1) - major - 2 * major * k;
  Pen pen(*this);
  const std::uint16_t pattern = line_pattern_;
  const bool thick = thickness_ >= 3;
  // A solid thin line wholly in the viewport (a stroked character's, as a
  // rule) is walked by the pixels' places in memory, with no test a pixel.
  if (pattern == 0xFFFF && !thick && pen.Holds(x0, y0, x1, y1)) {
    const int along = steep ? kWidth : major_step, across = steep ? minor_step : kWidth;
    pen.Steps(x0, y0, major + 1, err, 2 * minor, 2 * major, along, across);
    return;
  }
  for (std::int64_t i = first; i <= last; ++i) {
    if ((pattern >> (15 - (i & 15))) & 1) {
      const int a = static_cast<int>(major_step * i), b = static_cast<int>(minor_step * k);
      const int px = steep ? x0 + b : x0 + a, py = steep ? y0 + a : y0 + b;
      if (thick) pen.Thick(px, py, steep);
      else pen.Plot(px, py);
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
