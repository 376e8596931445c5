// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's own menu in a call, opened by the local command key
// (Ctrl-], never sent to the board): hang up, the capture on and off (a
// file name asked for when the call has none), the line's speed, quit.
// Its first item is chosen when it opens, so Ctrl-] and Enter hang up.
// The menu is drawn over a copy of the screen: the call's own screen is
// never touched, and it is shown whole again when the menu closes.
#ifndef GLIDEBAR_PLAYER_VIEW_CALL_MENU_H_
#define GLIDEBAR_PLAYER_VIEW_CALL_MENU_H_

#include <string>
#include <vector>

#include "player/raster/screen.h"

namespace glidebar::player {

// The local command key, in the window and in the terminal alike.
inline constexpr int kMenuKey = 0x1D;

// The line speeds the menu steps through, in baud; 0 is as fast as the
// bytes arrive.
inline constexpr long kMenuSpeeds[] = {0, 300, 1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200};

// The speed after `baud` in kMenuSpeeds (`up`) or before it, stopping at
// either end; a speed between two steps goes to the nearer step that way.
long NextSpeed(long baud, bool up);

// What the menu tells of the call.
struct MenuState {
  bool capturing = false;
  std::string capture_file;  // "" while the call has no capture file
  long baud = 0;
};

class CallMenu {
 public:
  enum class Action { kNone, kClose, kHangUp, kCaptureOn, kCaptureOff, kCaptureTo, kSpeed, kQuit };
  struct Choice {
    Action action = Action::kNone;
    std::string file;  // kCaptureTo: the name typed, as UTF-8
    long baud = 0;     // kSpeed: the new speed
  };
  bool open() const { return open_; }
  // Opens the menu at its first item; closes it.
  void Open();
  void Close() { open_ = asking_ = false; }
  // A key (a display's key code) while the menu is open: an item's letter
  // chooses it, Up and Down move, Enter chooses the item marked, Left and
  // Right step the speed, Esc or Ctrl-] closes. While a file name is
  // asked, keys type it (at most kMostName bytes), Backspace takes one
  // back, Enter takes the name and Esc gives up the question. Every
  // action but kNone closes the menu, but the speed stepped by Left or
  // Right.
  Choice Key(int key, const MenuState& state);
  // The menu's lines as shown, the item marked first among them.
  std::vector<std::string> Lines(const MenuState& state) const;
  // The menu in one line of UTF-8, for the status line: its keys, or the
  // file name being typed.
  std::string StatusLine(const MenuState& state) const;
  int marked() const { return marked_; }
  bool asking() const { return asking_; }

  static constexpr std::size_t kMostName = 240;

 private:
  Choice Choose(int item, const MenuState& state);
  Choice Ask(int key);
  bool open_ = false;
  bool asking_ = false;
  int marked_ = 0;
  std::string name_;  // code page 437, as typed
};

// Draws `lines` (code page 437) in a box in the middle of `screen`, in the
// darkest and the brightest of its colours; line `marked` (-1 none) the
// other way round.
void DrawMenu(Screen& screen, const std::vector<std::string>& lines, int marked);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_CALL_MENU_H_
