// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ripview/front_ends.h"

#include <cstdlib>

#include "player/term/tty_display.h"
#include "player/window/window.h"

namespace glidebar::player {
namespace {

// Pictures a second, unless --fps says: a window takes many; a terminal,
// maybe at the end of a slow link, fewer.
constexpr int kWindowFps = 60;
constexpr int kTerminalFps = 25;

// A variable set to the empty string counts as unset, so DISPLAY="" alone does not make
// OpenDisplay try a window.
bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

std::unique_ptr<Display> OpenTheWindow(const ViewOptions& options, std::string* error, bool* no_display) {
  WindowOptions w;
  // Without a given scale the window gets 0, whatever geometry.scale holds.
  w.scale = options.scale_given ? options.geometry.scale : 0;
  w.aspect = options.geometry.aspect;
  return Window::Open(w, error, no_display);
}

std::unique_ptr<Display> OpenTheTerminal(const ViewOptions& options, int fps, std::string* error) {
  TermDisplayOptions t;
  // There is no default case: a protocol added to ViewProtocol needs its own line here, or
  // t.protocol keeps its initial value.
  switch (options.protocol) {
    case ViewProtocol::kAuto: t.protocol = TermProtocol::kAuto; break;
    case ViewProtocol::kKitty: t.protocol = TermProtocol::kKitty; break;
    case ViewProtocol::kIterm: t.protocol = TermProtocol::kIterm; break;
    case ViewProtocol::kSixel: t.protocol = TermProtocol::kSixel; break;
    case ViewProtocol::kSymbols: t.protocol = TermProtocol::kSymbols; break;
  }
  t.fps = fps;
  t.aspect = options.geometry.aspect;
  return OpenTerminalDisplay(t, error);
}

constexpr char kElsewhere[] = "; ripplay writes the play as a GIF and a PNG instead";

}  // namespace

// On failure the returned display is null and *error holds the reason; on success *error is left
// alone, even if a window failed first.
OpenedDisplay OpenDisplay(const ViewOptions& options, std::string* error) {
  OpenedDisplay opened;
  std::string window_error = "no graphical display (DISPLAY and WAYLAND_DISPLAY are unset)", terminal_error;
  // A display named that does not answer (a stale DISPLAY over ssh) counts
  // as none: the terminal, then, as without one.
  bool no_display = !Named("DISPLAY") && !Named("WAYLAND_DISPLAY");
  // An explicit kWindow is tried even with both variables unset; kAuto needs one of them.
  if (options.place == ViewPlace::kWindow || (options.place == ViewPlace::kAuto && !no_display)) {
    opened.display = OpenTheWindow(options, &window_error, &no_display);
    opened.fps = kWindowFps;
  }
  // Under kAuto any window failure leads here, whatever no_display says; that flag only picks the
  // wording below.
  if (!opened.display && options.place != ViewPlace::kWindow) {
    // The rate is settled before opening because the terminal display takes it as an option.
    opened.fps = options.fps_given ? options.fps : kTerminalFps;
    opened.display = OpenTheTerminal(options, opened.fps, &terminal_error);
    opened.terminal = true;
  }
  // This matters for a window: with --fps 30 the 60 set above becomes 30.
  if (options.fps_given) opened.fps = options.fps;
  if (opened.display) return opened;
  // A failed terminal attempt has already set this to true.
  opened.terminal = false;
  switch (options.place) {
    case ViewPlace::kWindow:
      *error = (no_display ? "nowhere to show the play: " : "cannot open a window: ") + window_error + kElsewhere;
      break;
    case ViewPlace::kTerminal: *error = "cannot show the play in the terminal: " + terminal_error + kElsewhere; break;
    // With no window tried, window_error still has its initial text, which names the unset
    // variables.
    case ViewPlace::kAuto:
      *error = no_display ? "nowhere to show the play: " + window_error + ", and " + terminal_error
                          : "cannot open a window (" + window_error + ") nor use the terminal (" + terminal_error + ")";
      *error += kElsewhere;
      break;
  }
  return opened;
}

}  // namespace glidebar::player
