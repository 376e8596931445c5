// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse and the keyboard on a terminal's mouse regions, as a RIPscrip
// terminal answers them: pressing on a field or a mouse button shows it
// pressed (where its flags say so) while the mouse is held on it, and
// releasing inside clicks it; a button's hot key clicks it at once. A
// click selects a radio button in its group or turns a check box over,
// resets the screen when the region says so, and sends the region's host
// command, which the caller passes on. Tab moves a focus from region to
// region in the order they came, and Enter clicks the region it is on.
#ifndef GLIDEBAR_PLAYER_VIEW_LIVE_BUTTONS_H_
#define GLIDEBAR_PLAYER_VIEW_LIVE_BUTTONS_H_

#include <optional>
#include <string>

#include "player/rip/terminal.h"
#include "player/view/display.h"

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
  // none has their own. Tab moves the focus on ("" sent), Enter clicks
  // the region with the focus, or else an Enter button. nullopt when no
  // region takes the key, and while the mouse holds a region down.
  std::optional<std::string> Key(int key);
  bool held() const { return held_ >= 0; }
  // Forgets a region held and the focus (the terminal was replaced or
  // reset).
  void Forget() { held_ = -1, shown_down_ = false, focus_ = -1; }
  // The rectangle of the region with the focus; nullopt for none (no Tab
  // yet, or the region has gone).
  std::optional<Rect> focus() const;
  // Hot keys (and the Enter button) on or off; on at first.
  void set_hot_keys(bool on) { hot_keys_ = on; }
  // Tab moves the focus, or goes to the host as any key; on at first.
  // Turned off, the focus is dropped.
  void set_tab_fields(bool on) { tab_fields_ = on, focus_ = on ? focus_ : -1; }

 private:
  // Shows region held_ pressed or not.
  void ShowDown(bool down);
  std::string Click(int index);

  Terminal& terminal_;
  int held_ = -1;
  bool shown_down_ = false;
  int focus_ = -1;
  Rect focus_rect_;  // tells the region with the focus from one that took its place
  bool hot_keys_ = true, tab_fields_ = true;
};

// Every pixel of `r` (cut to the screen) to its inverse colour, c XOR 15:
// twice leaves the screen as it was.
void InvertRect(Screen& screen, const Rect& r);

// The focus's frame around `r` on `screen`: every other pixel of its edge
// to its inverse colour.
void DrawFocus(Screen& screen, const Rect& r);

// Shows `screen` on `display` as Display::Show does, with the focus's
// frame drawn over a copy of it when there is a focus (the whole screen
// then counts as changed).
void ShowWithFocus(Display& display, const Screen& screen, const Rect& changed, const std::optional<Rect>& focus);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_LIVE_BUTTONS_H_
