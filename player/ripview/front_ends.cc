// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ripview/front_ends.h"

#include <cstdlib>

#include "player/window/window.h"

namespace glidebar::player {
namespace {

// Pictures a second, unless --fps says: a window takes many; a terminal,
// maybe at the end of a slow link, fewer.
constexpr int kWindowFps = 60;
constexpr int kTerminalFps = 25;

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

std::unique_ptr<Display> OpenTheWindow(const ViewOptions& options, std::string* error) {
  WindowOptions w;
  w.scale = options.scale_given ? options.geometry.scale : 0;
  w.aspect = options.geometry.aspect;
  return Window::Open(w, error);
}

// The terminal front end is a stage of its own, built where libchafa is.
std::unique_ptr<Display> OpenTheTerminal(const ViewOptions&, std::string* error) {
  *error = "ripview was built without its terminal front end";
  return nullptr;
}

constexpr char kElsewhere[] = "; ripplay writes the play as a GIF and a PNG instead";

}  // namespace

OpenedDisplay OpenDisplay(const ViewOptions& options, std::string* error) {
  OpenedDisplay opened;
  std::string window_error, terminal_error;
  const bool graphical = Named("DISPLAY") || Named("WAYLAND_DISPLAY");
  if (options.place == ViewPlace::kWindow || (options.place == ViewPlace::kAuto && graphical)) {
    opened.display = OpenTheWindow(options, &window_error);
    opened.fps = kWindowFps;
  }
  if (!opened.display && options.place != ViewPlace::kWindow) {
    opened.display = OpenTheTerminal(options, &terminal_error);
    opened.terminal = true;
    opened.fps = kTerminalFps;
  }
  if (options.fps_given) opened.fps = options.fps;
  if (opened.display) return opened;
  opened.terminal = false;
  switch (options.place) {
    case ViewPlace::kWindow: *error = "cannot open a window: " + window_error + kElsewhere; break;
    case ViewPlace::kTerminal: *error = "cannot show the play in the terminal: " + terminal_error + kElsewhere; break;
    case ViewPlace::kAuto:
      *error = graphical ? "cannot open a window (" + window_error + ") nor use the terminal (" + terminal_error + ")"
                         : "nowhere to show the play: no graphical display (DISPLAY and WAYLAND_DISPLAY are unset), "
                           "and " + terminal_error;
      *error += kElsewhere;
      break;
  }
  return opened;
}

}  // namespace glidebar::player
