// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 437, the PC's character set that the bitmap fonts draw, as
// Unicode: for text that leaves the terminal (a script's metadata written
// to a terminal, a JSON file or a picture's text chunks). Every byte
// becomes the glyph the PC shows for it, the control codes too (1 is ☺,
// 13 is ♪, 27 is ←), so such text never carries a control character.
#ifndef GLIDEBAR_PLAYER_TEXT_CP437_H_
#define GLIDEBAR_PLAYER_TEXT_CP437_H_

#include <string>
#include <string_view>

namespace glidebar::player {

// The Unicode character the PC shows for `byte`: its code page 437 glyph;
// the blank glyph of 0 is a space.
char32_t Cp437ToUnicode(unsigned char byte);

// `bytes` in code page 437 as UTF-8, each byte its glyph.
std::string Cp437ToUtf8(std::string_view bytes);

// Appends character `c` to `out` in UTF-8.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TEXT_CP437_H_
