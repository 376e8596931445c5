// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse and the keyboard on a terminal's mouse regions, as a RIPscrip
// terminal answers them: pressing on a field or a mouse button shows it
// pressed (where its flags say so) while the mouse is held on it, and
// releasing inside clicks it; a button's hot key clicks it at once. A
// click selects a radio button in its group or turns a check box over,
// resets the screen when the region says so, and sends the region's host
// command, which the caller passes on.
#ifndef GLIDEBAR_PLAYER_VIEW_LIVE_BUTTONS_H_
#define GLIDEBAR_PLAYER_VIEW_LIVE_BUTTONS_H_

#include <optional>
#include <string>

#include "player/rip/terminal.h"

namespace glidebar::player {

class LiveButtons {
 public:
  // The terminal must keep its buttons' drawings (TerminalOptions::
  // live_buttons) for buttons to show pressed.
  explicit LiveButtons(Terminal& terminal) : terminal_(terminal) {}

  // The mouse pressed at screen pixel (x, y), -1 off the picture: true when
  // it holds a region down, until Release.
  bool Press(int x, int y);
  // The mouse moved while held: the region shows pressed only while the
  // mouse is on it.
  void Motion(int x, int y);
  // The mouse released at (x, y): the region is shown as it was and, when
  // (x, y) lies on it, clicked. The host command sent, or nullopt when no
  // region was clicked; a region without a command sends "".
  std::optional<std::string> Release(int x, int y);
  // A key (a character code): the host command of the mouse button whose
  // hot key it is, clicked; letters find a button of the other case when
  // none has their own. nullopt when no button takes the key, and while
  // the mouse holds a region down.
  std::optional<std::string> Key(int key);
  bool held() const { return held_ >= 0; }
  // Forgets a region held (the terminal was replaced or reset).
  void Forget() { held_ = -1, shown_down_ = false; }

 private:
  // Shows region held_ pressed or not.
  void ShowDown(bool down);
  std::string Click(int index);

  Terminal& terminal_;
  int held_ = -1;
  bool shown_down_ = false;
};

// Every pixel of `r` (cut to the screen) to its inverse colour, c XOR 15:
// twice leaves the screen as it was.
void InvertRect(Screen& screen, const Rect& r);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_LIVE_BUTTONS_H_
