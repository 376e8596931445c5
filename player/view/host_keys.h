// SPDX-License-Identifier: GPL-3.0-or-later
// What the keys and the buttons send a board: a key typed as an ANSI-BBS
// terminal sends it, and a host command with its control characters
// written as "^X" or "`X" turned into their bytes.
#ifndef GLIDEBAR_PLAYER_VIEW_HOST_KEYS_H_
#define GLIDEBAR_PLAYER_VIEW_HOST_KEYS_H_

#include <string>
#include <string_view>

namespace glidebar::player {

// The bytes a key (a display's key code) sends: a character as its code
// page 437 byte (Enter is CR, Backspace BS, DEL too: a terminal's
// Backspace sends it), the arrows, Home, End,
// Insert, Delete, Page Up, Page Down and F1 to F12 as an ANSI-BBS terminal
// sends them; "" for a key that sends nothing.
std::string KeyBytes(int key);

// A host command as it goes on the line: "^X" and "`X" are the control
// character of X ("^M" is CR, "^[" is ESC, "^@" is NUL), "^^" and "``"
// the caret and the backquote themselves; a caret or backquote before
// anything else, or at the end, is itself.
std::string HostCommandBytes(std::string_view command);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_HOST_KEYS_H_
