/*
 * Returns a character's rows from a table of 256 glyphs, enough for every 8-bit code.
 */
#include "player/bitmap_font.h"

namespace glidebar::player {
namespace {

const std::uint8_t kFont[256][8] = {
#include "player/font8x8.inc"
};

}  // namespace

const std::uint8_t* Glyph8x8(unsigned char c) { return kFont[c]; }

}  // namespace glidebar::player
