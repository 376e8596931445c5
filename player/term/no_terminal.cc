// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal display of a ripview built without libchafa: there is none
// to open.
#include "player/term/tty_display.h"

namespace glidebar::player {

std::unique_ptr<Display> OpenTerminalDisplay(const TermDisplayOptions&, std::string* error) {
  *error = "ripview was built without libchafa (libchafa-dev), so it has no terminal front end";
  return nullptr;
}

}  // namespace glidebar::player
