// SPDX-License-Identifier: GPL-3.0-or-later
// What a picture says about the script it shows, for galleries and image
// viewers to read back: the script's SAUCE record, when it has one, as
// keyword and text pairs (the PNG's text chunks), or as the lines of the
// GIF's comment.
#ifndef GLIDEBAR_PLAYER_PICTURE_METADATA_H_
#define GLIDEBAR_PLAYER_PICTURE_METADATA_H_

#include <string>
#include <vector>

#include "player/rip/sauce.h"

namespace glidebar::player {

struct PictureText {
  std::string keyword;  // a PNG text keyword: "Title", "Creation Time"
  std::string text;     // UTF-8; lines end in "\n"
};

// Title, Author, Group, Creation Time (CCYY-MM-DD) and Description (the
// comment lines) from `sauce`, each when the record has it, then Source:
// "RIPscrip 1.54", which every picture has. `sauce` may be null.
std::vector<PictureText> PictureTexts(const Sauce* sauce);

// The GIF's comment: "Keyword: text" a line, a Description's lines after
// a blank line.
std::string GifComment(const std::vector<PictureText>& texts);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_PICTURE_METADATA_H_
