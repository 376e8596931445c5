// SPDX-License-Identifier: GPL-3.0-or-later
// The screen as a PNG picture, in the colours of its palette, with text
// chunks that say what it shows.
#ifndef GLIDEBAR_PLAYER_PICTURE_PNG_WRITER_H_
#define GLIDEBAR_PLAYER_PICTURE_PNG_WRITER_H_

#include <string>

#include <vector>

#include "player/files/output_file.h"
#include "player/picture/geometry.h"
#include "player/picture/metadata.h"
#include "player/raster/screen.h"

namespace glidebar::player {

// Writes the screen as an RGB PNG of `geometry`'s size into `out` (for its
// owner to commit), each of `texts` in a text chunk before the pixels: a
// tEXt chunk when the text is Latin-1, else an iTXt chunk in UTF-8. False,
// with the reason in `error`, when it cannot.
bool WritePng(OutputFile& out, const Screen& screen, Geometry geometry, const std::vector<PictureText>& texts,
              std::string* error);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_PICTURE_PNG_WRITER_H_
