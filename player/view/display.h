// SPDX-License-Identifier: GPL-3.0-or-later
// Where ripview shows a play: the one seam between the live play, which
// knows nothing of windows or terminals, and the front ends that put the
// screen in front of the user (the SDL window, the terminal). A front end
// shows the screen it is given, shows one line of status, and reports what
// the user did; the live play decides what every key and click means.
#ifndef GLIDEBAR_PLAYER_VIEW_DISPLAY_H_
#define GLIDEBAR_PLAYER_VIEW_DISPLAY_H_

#include <poll.h>

#include <string>

#include "player/raster/screen.h"

namespace glidebar::player {

// What the user did, as the view sees it.
struct ViewEvent {
  // kReady: the descriptor the wait watched is ready.
  enum class Kind { kNone, kKey, kPress, kRelease, kMotion, kResize, kQuit, kReady };
  Kind kind = Kind::kNone;
  // kKey: a character code (Ctrl codes, 32..126, 128..255 as CP437) or one
  // of the kKey* codes below.
  int key = 0;
  // kPress, kRelease, kMotion: the screen pixel (0..639, 0..349) under the
  // pointer; -1, -1 when it is off the picture.
  int x = -1, y = -1;
  // kResize when the display comes back after the process was stopped
  // (Ctrl-Z) or sent to the background: the seconds it was away, which
  // are not play.
  double stopped = 0;
};

inline constexpr int kKeyEscape = 27;
// Keys without a character code.
inline constexpr int kKeyHome = 0x10000;
inline constexpr int kKeyEnd = 0x10001;
inline constexpr int kKeyUp = 0x10002;
inline constexpr int kKeyDown = 0x10003;
inline constexpr int kKeyLeft = 0x10004;
inline constexpr int kKeyRight = 0x10005;
inline constexpr int kKeyPageUp = 0x10006;
inline constexpr int kKeyPageDown = 0x10007;
inline constexpr int kKeyInsert = 0x10008;
inline constexpr int kKeyDelete = 0x10009;
// F1 is kKeyF1, F12 is kKeyF1 + 11.
inline constexpr int kKeyF1 = 0x10010;

// A descriptor a wait watches beside the user, so that a call wakes on its
// line as soon as the board's bytes come (with `read`), or as soon as the
// line takes more (with `write`); fd -1 watches nothing.
struct Watched {
  int fd = -1;
  bool read = true, write = false;
  // As poll() takes them.
  short events() const { return static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0)); }
};

class Display {
 public:
  virtual ~Display() = default;
  // Shows the screen as it stands; `changed` is the rectangle whose pixels
  // may differ from what was shown last (the whole screen the first time
  // and after a palette change; the display itself redraws all after a
  // resize).
  virtual void Show(const Screen& screen, const Rect& changed) = 0;
  // The one line that tells what is shown: the script and its title, the
  // play's state (playing, paused, speed), the last host command sent.
  virtual void SetStatus(const std::string& status) = 0;
  // Waits at most `seconds` (infinity: until something happens; 0: only
  // what is already there) for the user; Kind::kNone when the time ran
  // out. Blocks in the OS: no busy loop.
  ViewEvent Wait(double seconds) { return Wait(seconds, Watched{}); }
  // The same, and Kind::kReady as soon as `line` is ready, within a
  // millisecond of it; what the user did first comes first.
  virtual ViewEvent Wait(double seconds, const Watched& line) = 0;
  // `f`: full screen on and off, where the display has one.
  virtual void ToggleFullScreen() {}
  // Sounds the user's bell, where the display has one.
  virtual void Beep() {}
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_DISPLAY_H_
