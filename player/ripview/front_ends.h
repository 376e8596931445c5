// SPDX-License-Identifier: GPL-3.0-or-later
// Where ripview shows the play: the window when a graphical display is
// there (X11's DISPLAY or WAYLAND_DISPLAY names one, and it answers), else
// the terminal; or the one the command line forces. A display that is
// named but does not answer counts as none: never a window that shows
// nothing in its place.
#ifndef GLIDEBAR_PLAYER_RIPVIEW_FRONT_ENDS_H_
#define GLIDEBAR_PLAYER_RIPVIEW_FRONT_ENDS_H_

#include <memory>
#include <string>

#include "player/ripview/options.h"
#include "player/view/display.h"

namespace glidebar::player {

struct OpenedDisplay {
  std::unique_ptr<Display> display;  // nullptr when there is none
  bool terminal = false;             // the play takes the terminal: words for it wait until it is given back
  int fps = 0;                       // the pictures a second the display takes
};

// Opens the display `options` ask for. Without one, `error` is the one
// line that says why (naming ripplay, which needs neither).
OpenedDisplay OpenDisplay(const ViewOptions& options, std::string* error);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RIPVIEW_FRONT_ENDS_H_
