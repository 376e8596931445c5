// SPDX-License-Identifier: GPL-3.0-or-later
// The screen as a PNG picture: a palette picture of the screen's 16
// colours at 8 bits a pixel, its rows the screen's colour numbers as they
// are (a scaled or stretched screen still has only those 16), with text
// chunks that say what it shows. 8 bits and not 4: tools that read only
// 8-bit PNGs must read it.
#ifndef GLIDEBAR_PLAYER_PICTURE_PNG_WRITER_H_
#define GLIDEBAR_PLAYER_PICTURE_PNG_WRITER_H_

#include <string>
#include <vector>

#include "player/files/output_file.h"
#include "player/picture/geometry.h"
#include "player/picture/metadata.h"
#include "player/raster/screen.h"

namespace glidebar::player {

// How the pixels are compressed: the row filters (libpng's PNG_FILTER_*
// bits), zlib's level and strategy.
struct PngCompression {
  int filters, level, strategy;
};
// What WritePng uses: chosen by size and time over the corpus (bench/png).
extern const PngCompression kPngCompression;

// Writes the screen as an 8-bit palette PNG of `geometry`'s size into `out`
// (for its owner to commit), each of `texts` in a text chunk before the
// pixels: a tEXt chunk when the text is Latin-1, else an iTXt chunk in
// UTF-8. False, with the reason in `error`, when it cannot.
bool WritePng(OutputFile& out, const Screen& screen, Geometry geometry, const std::vector<PictureText>& texts,
              std::string* error);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_PICTURE_PNG_WRITER_H_
