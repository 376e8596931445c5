// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's bitmap fonts: the PC's code page 437 characters in cells
// 8 pixels wide and 8 or 14 rows high, the leftmost pixel of a row in its
// most significant bit. The 8 x 8 font serves the text window's 80 x 43 and
// 91 x 43 modes and graphics text in font 0; the 8 x 14 font the 25-row
// modes. Both come from one family of PC ROM fonts (see the tables' headers
// for their origin and licence).
#ifndef GLIDEBAR_PLAYER_TEXT_BITMAP_FONT_H_
#define GLIDEBAR_PLAYER_TEXT_BITMAP_FONT_H_

#include <cstdint>

namespace glidebar::player {

// The eight rows of character `c` in the 8 x 8 font, top row first.
const std::uint8_t* Glyph8x8(unsigned char c);
// The fourteen rows of character `c` in the 8 x 14 font, top row first.
const std::uint8_t* Glyph8x14(unsigned char c);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TEXT_BITMAP_FONT_H_
