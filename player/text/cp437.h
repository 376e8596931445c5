// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 437, the PC's character set that the bitmap fonts draw, as
// Unicode: for text that leaves the terminal (a script's metadata written
// to a terminal, a JSON file or a picture's text chunks). Every byte
// becomes the glyph the PC shows for it, the control codes too (1 is ☺,
// 13 is ♪, 27 is ←), so such text never carries a control character.
// And back: the character a user types, as the byte the terminal takes.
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

// The byte whose glyph is `c` (the inverse of Cp437ToUnicode, a space
// being 32), or -1 when no byte shows it. A character that fonts draw as
// the same glyph as another is that glyph's byte too: β is 225, as ß.
int UnicodeToCp437(char32_t c);

// The byte of a character typed: ASCII as it is, the rest by the glyph of
// 128 to 255; -1 for the others. The glyphs of the control codes and of
// 127 give nothing, as a typed ♥ is not the Ctrl-C of byte 3.
int TypedCp437(char32_t c);

// Appends character `c` to `out` in UTF-8.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TEXT_CP437_H_
