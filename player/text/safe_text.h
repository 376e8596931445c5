// SPDX-License-Identifier: GPL-3.0-or-later
// Text from anyone (a script, its SAUCE record, a file name) made fit to
// print on a terminal: nothing in it a terminal would obey, so that
// printing a name or a host command can never set the title, write the
// clipboard, move the cursor or forge a line. Every message, warning,
// progress line, status line, title and host command the programs show
// goes through TerminalSafe; JSON and a picture's text chunks have
// escapings of their own.
#ifndef GLIDEBAR_PLAYER_TEXT_SAFE_TEXT_H_
#define GLIDEBAR_PLAYER_TEXT_SAFE_TEXT_H_

#include <string>
#include <string_view>

namespace glidebar::player {

// What NextCharacter gives for a byte that starts no well-formed UTF-8
// character.
constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The next character of UTF-8 `s` from `i` (which must be inside `s`),
// moving `i` past it; kNotUtf8, moving `i` past that byte alone, for a
// byte that starts no well-formed character (overlong forms, surrogates
// and code points past U+10FFFF included).
char32_t NextCharacter(std::string_view s, std::size_t& i);

// `text` with each byte a terminal could obey written as `\xHH` (two
// lower-case hex digits): the C0 controls but TAB (newline too), DEL,
// the C1 controls U+0080 to U+009F (both bytes of their UTF-8 form), and
// each byte of `text` that is not part of well-formed UTF-8. A backslash
// is written `\\`, so that the escaping can be undone. The result is
// well-formed UTF-8 with no control but TAB.
std::string TerminalSafe(std::string_view text);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TEXT_SAFE_TEXT_H_
