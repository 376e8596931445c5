// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/text/bitmap_font.h"

namespace glidebar::player {
namespace {

const std::uint8_t kFont8x8[256][8] = {
#include "player/text/font8x8.inc"
};

const std::uint8_t kFont8x14[256][14] = {
#include "player/text/font8x14.inc"
};

}  // namespace

// An unsigned char cannot pass 255, so neither lookup needs a range check; the pointer leads into
// a static table that lasts throughout the program.
const std::uint8_t* Glyph8x8(unsigned char c) { return kFont8x8[c]; }
const std::uint8_t* Glyph8x14(unsigned char c) { return kFont8x14[c]; }

}  // namespace glidebar::player
