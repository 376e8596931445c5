// SPDX-License-Identifier: GPL-3.0-or-later
// ripview inside the terminal: the display of the live play on the
// controlling terminal, in kitty, iTerm2 or sixel images where the
// terminal shows them and in block symbols elsewhere (term_session.h has
// how it goes about it).
#ifndef GLIDEBAR_PLAYER_TERM_TTY_DISPLAY_H_
#define GLIDEBAR_PLAYER_TERM_TTY_DISPLAY_H_

#include <memory>
#include <string>

#include "player/term/term_session.h"
#include "player/view/display.h"

namespace glidebar::player {

// Takes the controlling terminal (/dev/tty): alternate screen, cursor
// hidden, raw keys; everything restored when the display is destroyed and
// on every signal that ends the process. A display destroyed when the
// play ended by itself first sends its last picture whole (for a few
// seconds at most); one the user's key ended goes at once. nullptr, with
// the reason, when there is no terminal.
std::unique_ptr<Display> OpenTerminalDisplay(const TermDisplayOptions& options, std::string* error);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TERM_TTY_DISPLAY_H_
