// SPDX-License-Identifier: GPL-3.0-or-later
// A rectangle of colour numbers (an icon, the clipboard's contents) and the
// five ways RIP scripts paste one onto the screen. Coordinates are the
// screen's.
#ifndef GLIDEBAR_PLAYER_RASTER_IMAGE_H_
#define GLIDEBAR_PLAYER_RASTER_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/raster/screen.h"

namespace glidebar::player {

// COPY, XOR, OR, AND and NOT (the inverse of the image), numbered as the
// paste commands number them.
enum class PasteMode { kCopy, kXor, kOr, kAnd, kNot };

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // row by row, colour numbers 0 to 15

  bool empty() const { return width == 0 || height == 0; }
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The screen's pixels x0..x1, y0..y1, with x1 and y1 past the screen cut to
// it; an empty image when the rectangle starts off the screen or is empty.
Image CopyFromScreen(const Screen& screen, int x0, int y0, int x1, int y1);
// The same into `image`, keeping its storage; `image` stays as it was when
// the rectangle starts off the screen or is empty.
void CopyFromScreen(const Screen& screen, int x0, int y0, int x1, int y1, Image* image);

// Pastes `image` with its upper-left corner at (x, y), changing only the
// pixels inside `clip`. Nothing when the image is empty, (x, y) is off the
// screen or the image would reach past its right edge; rows past the
// bottom are cut.
void Paste(Screen& screen, const Image& image, int x, int y, PasteMode mode, const Rect& clip = Rect{});

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RASTER_IMAGE_H_
