// SPDX-License-Identifier: GPL-3.0-or-later
// The player's built-in stroked fonts: for each of `|Y` fonts 1 to 10, the
// Hershey design the BGI font descends from, scaled to the BGI font's
// heights and advances. They draw the text when a font's .CHR file is not
// installed. The glyphs cover the printable ASCII characters.
#ifndef GLIDEBAR_PLAYER_TEXT_HERSHEY_FONTS_H_
#define GLIDEBAR_PLAYER_TEXT_HERSHEY_FONTS_H_

#include "player/text/stroke_font.h"

namespace glidebar::player {

// The built-in font standing in for `|Y` font `font`, 1 to 10 (numbers
// outside are taken as the nearest).
const StrokeFont& HersheyFont(int font);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TEXT_HERSHEY_FONTS_H_
