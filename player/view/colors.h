// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's pixels in true colour, for the front ends that hand them to
// a window or a terminal: each pixel's colour number through the screen's
// palette into the EGA's 64 colours, as the PNG shows them.
#ifndef GLIDEBAR_PLAYER_VIEW_COLORS_H_
#define GLIDEBAR_PLAYER_VIEW_COLORS_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "player/raster/screen.h"

namespace glidebar::player {

// The sixteen colours the screen's palette shows, each as 0xAARRGGBB with
// alpha 0xFF (SDL's ARGB8888, and RGBA bytes on a little-endian machine
// read as 0xAABBGGRR: see ToRgba).
std::array<std::uint32_t, 16> PaletteArgb(const Screen& screen);

// Writes the pixels of `r` (on the screen) as R, G, B, A bytes, row after
// row, `stride` bytes apart, from `out` on: out's first byte is pixel
// (r.x0, r.y0). The layout libchafa and PNG readers take.
void ToRgba(const Screen& screen, const Rect& r, std::uint8_t* out, std::ptrdiff_t stride);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_COLORS_H_
