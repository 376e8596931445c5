// SPDX-License-Identifier: GPL-3.0-or-later
// The screen as a PNG picture, in the colours of its palette.
#ifndef GLIDEBAR_PLAYER_PICTURE_PNG_WRITER_H_
#define GLIDEBAR_PLAYER_PICTURE_PNG_WRITER_H_

#include <string>

#include "player/picture/geometry.h"
#include "player/files/output_file.h"
#include "player/raster/screen.h"

namespace glidebar::player {

// Writes the screen as an RGB PNG of `geometry`'s size into `out` (for its
// owner to commit); false, with the reason in `error`, when it cannot.
bool WritePng(OutputFile& out, const Screen& screen, Geometry geometry, std::string* error);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_PICTURE_PNG_WRITER_H_
