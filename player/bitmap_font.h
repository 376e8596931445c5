// The terminal's 8 x 8 bitmap font: eight rows of eight pixels a
// character, the leftmost pixel in the most significant bit.
#ifndef GLIDEBAR_PLAYER_BITMAP_FONT_H_
#define GLIDEBAR_PLAYER_BITMAP_FONT_H_

#include <cstdint>

namespace glidebar::player {

// The eight rows of character `c`, top row first.
const std::uint8_t* Glyph8x8(unsigned char c);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_BITMAP_FONT_H_
