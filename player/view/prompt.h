// SPDX-License-Identifier: GPL-3.0-or-later
// A question put to the user on the display's status line, answered by
// typing a line: what the call needs before it starts (whether to trust a
// board's key, a password). Works on every display, the window and the
// terminal alike, since it needs only the status line and the keys.
#ifndef GLIDEBAR_PLAYER_VIEW_PROMPT_H_
#define GLIDEBAR_PLAYER_VIEW_PROMPT_H_

#include <optional>
#include <string>

#include "player/view/display.h"

namespace glidebar::player {

// The longest answer taken, in characters; keys beyond it are ignored.
inline constexpr std::size_t kAnswerLimit = 256;

// Shows `question` in the status line and reads keys until Enter: the line
// typed (Backspace takes back a character, Ctrl-U the whole line), or
// nullopt when the user pressed Esc, Ctrl-C or Ctrl-] or closed the display.
// A `secret` answer is never shown, not even as stars, and is held in one
// buffer that is overwritten whenever a character is taken back; the
// caller wipes what is returned.
std::optional<std::string> AskOnDisplay(Display& display, const std::string& question, bool secret);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_PROMPT_H_
