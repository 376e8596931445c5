// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/raster/image.h"

#include <algorithm>

namespace glidebar::player {

// Copies rectangles of colour numbers out of the screen and pastes them back, row by row, since an
// image packs its rows at its own width while the screen's lie kWidth apart. This overload starts
// from an empty image, which is what it returns when the other rejects the rectangle.
Image CopyFromScreen(const Screen& screen, int x0, int y0, int x1, int y1) {
  Image image;
  CopyFromScreen(screen, x0, y0, x1, y1, &image);
  return image;
}

void CopyFromScreen(const Screen& screen, int x0, int y0, int x1, int y1, Image* image) {
  x1 = std::min(x1, kWidth - 1);
  y1 = std::min(y1, kHeight - 1);
  // Tested after the cut, so a start past the right or bottom edge also shows up here as x0 > x1
  // or y0 > y1.
  if (x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1) return;
  image->width = x1 - x0 + 1;
  image->height = y1 - y0 + 1;
  image->pixels.resize(static_cast<std::size_t>(image->width) * image->height);
  for (int y = 0; y < image->height; ++y)
    std::copy_n(&screen.pixels()[static_cast<std::size_t>(y0 + y) * kWidth + x0], image->width,
                &image->pixels[static_cast<std::size_t>(y) * image->width]);
}

void Paste(Screen& screen, const Image& image, int x, int y, PasteMode mode, const Rect& clip) {
  const int w = image.width;
  if (image.empty() || x < 0 || y < 0 || x >= kWidth || y >= kHeight || w > kWidth - x) return;
  const int c0 = std::max(x, clip.x0), c1 = std::min(x + w - 1, clip.x1);
  // Rows need the cut to kHeight; columns do not, as the width test above already keeps x + w
  // within kWidth.
  const int r0 = std::max(y, clip.y0), r1 = std::min({y + image.height - 1, clip.y1, kHeight - 1});
  if (c0 > c1) return;
  // kCopy also falls through to kNotSource here, but the loop never uses `how` for it.
  const Screen::Combine how = mode == PasteMode::kXor   ? Screen::Combine::kXor
                              : mode == PasteMode::kOr  ? Screen::Combine::kOr
                              : mode == PasteMode::kAnd ? Screen::Combine::kAnd
                                                        : Screen::Combine::kNotSource;
  for (int sy = r0; sy <= r1; ++sy) {
    // With x = 10 and clip.x0 = 14, c0 - x skips the first 4 pixels of each image row.
    const std::uint8_t* src = &image.pixels[static_cast<std::size_t>(sy - y) * w + (c0 - x)];
    // A row at a time: the crawl moves its whole band with every character.
    if (mode == PasteMode::kCopy) screen.SetRow(sy, c0, c1, src);
    else screen.CombineRow(sy, c0, c1, src, how);
  }
}

}  // namespace glidebar::player
