// SPDX-License-Identifier: GPL-3.0-or-later
// A text variable's question put to the user on the screen: a box in the
// middle of the 640 x 350 picture with the host's question (or the
// variable's name) and a field holding the answer offered, edited with
// the keys (Backspace rubs out, Enter answers, Esc declines, Ctrl-]
// quits). What lay
// under the box is put back when it closes.
#ifndef GLIDEBAR_PLAYER_VIEW_QUESTION_BOX_H_
#define GLIDEBAR_PLAYER_VIEW_QUESTION_BOX_H_

#include <optional>
#include <string>

#include "player/raster/screen.h"
#include "player/view/display.h"
#include "player/view/text_variables.h"

namespace glidebar::player {

// Asks `question` on `screen` shown on `display`, until the user answers
// (the text, code page 437, at most question.width bytes; a blank answer
// only where it is allowed) or declines (nullopt). A quit (the window
// closed, or Ctrl-], the key that hangs up a call) declines and sets
// `*quit`. The question is said in the status line meanwhile; the caller
// shows its own again after.
std::optional<std::string> AskOnScreen(Display& display, Screen& screen, const VariableQuestion& question, bool* quit);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_QUESTION_BOX_H_
