// SPDX-License-Identifier: GPL-3.0-or-later
// Kitty and iTerm2 images of the grid's pixels, compressed: a RIPscrip
// picture is mostly runs of one colour, so the zlib data of a kitty image
// and the PNG of an iTerm2 one are a few per cent of its pixels, which is
// what keeps a slow link from being flooded. Each image is placed at the
// cursor on exactly its cells, at its own size (the terminal scales
// nothing), and leaves the cursor where it was (kitty) or below the image
// (iTerm2, which the layout leaves room for).
#ifndef GLIDEBAR_PLAYER_TERM_IMAGES_H_
#define GLIDEBAR_PLAYER_TERM_IMAGES_H_

#include <cstdint>
#include <string>

namespace glidebar::player {

// Appends a kitty graphics command that shows `width` × `height` pixels,
// red, green and blue from `rgb` (rows `stride` bytes apart), on `cols` ×
// `rows` cells from the cursor, as image `id` (replacing any image of that
// id), with no answer asked for; in chunks of 4096 base64 bytes.
void EncodeKitty(const std::uint8_t* rgb, int width, int height, int stride, int cols, int rows, unsigned id,
                 std::string* out);

// Appends an iTerm2 inline image (OSC 1337, a PNG) of the same pixels on
// `cols` × `rows` cells from the cursor.
void EncodeIterm(const std::uint8_t* rgb, int width, int height, int stride, int cols, int rows, std::string* out);

// `bytes` in base64, with padding.
std::string Base64(const std::string& bytes);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TERM_IMAGES_H_
