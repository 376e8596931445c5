// SPDX-License-Identifier: GPL-3.0-or-later
// RIP icon files (.ICN): images in the layout of the BGI's getimage buffer.
//
// A 4-byte header holds the width less one and the height less one, each a
// little-endian 16-bit number. Each scan line follows as four bit planes,
// plane 3 (the colour's bit 3) first, each plane padded to whole bytes with
// the leftmost pixel in a byte's top bit. Bytes after the last scan line
// (the files carry one or two) are not used.
#ifndef GLIDEBAR_PLAYER_ICONS_ICN_H_
#define GLIDEBAR_PLAYER_ICONS_ICN_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "player/raster/image.h"

namespace glidebar::player {

// The bytes an icon of `width` x `height` pixels takes without the bytes
// after its last line.
std::size_t IcnSize(int width, int height);

// The image in `bytes`; nothing, with the reason in *why, when the bytes
// are too short for the header or for the scan lines it announces, or the
// image is wider or taller than the screen (no paste could show it whole,
// and a larger header is more likely a file of another kind).
std::optional<Image> ReadIcn(std::string_view bytes, std::string* why);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_ICONS_ICN_H_
