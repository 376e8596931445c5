// SPDX-License-Identifier: GPL-3.0-or-later
// Sixel images of the grid's pixels, with their exact colours.
//
// A RIPscrip screen has 16 colours, and at a whole scale so does its
// picture: each colour gets a register of its own (at most 256, as most
// terminals with sixel have, or as many as the terminal says it has), and
// a pixel's colour goes out as exactly as sixel's percentages allow. Only
// a picture made smaller, whose pixels average several colours, can have
// more: then the first colours seen keep registers of their own and the
// rest go to the nearest of a cube of levels (6 × 6 × 6 of 256 registers,
// fewer of fewer). Unset pixels of the last band are left as they were
// (P2 = 1), so an image may be as tall as any number of rows.
#ifndef GLIDEBAR_PLAYER_TERM_SIXEL_H_
#define GLIDEBAR_PLAYER_TERM_SIXEL_H_

#include <cstdint>
#include <string>

namespace glidebar::player {

// Appends one sixel image (DCS ... ST) of `width` × `height` pixels, red,
// green and blue from `rgb`, rows `stride` bytes apart, in no more than
// `registers` colour registers (2 to 256; outside, the nearest of those).
void EncodeSixel(const std::uint8_t* rgb, int width, int height, int stride, std::string* out, int registers = 256);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TERM_SIXEL_H_
