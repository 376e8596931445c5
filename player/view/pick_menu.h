// SPDX-License-Identifier: GPL-3.0-or-later
// A pick list shown as a pop-up menu in the middle of the 640 x 350
// picture: the question in a title bar, one line for each entry in the
// 8 x 14 font, the entry the user is on in a bar of its own and each hot
// key's marked text in a colour of its own. The user picks with the entry's
// hot key, with the arrows and Enter, or with the mouse; Esc closes a list
// that does not insist. The menu is drawn on a copy of the picture, so the
// terminal's screen is as it was once the menu has gone.
#ifndef GLIDEBAR_PLAYER_VIEW_PICK_MENU_H_
#define GLIDEBAR_PLAYER_VIEW_PICK_MENU_H_

#include <cstddef>

#include "player/raster/screen.h"
#include "player/view/display.h"
#include "player/view/host_command.h"

namespace glidebar::player {

class PickMenu {
 public:
  enum class State { kOpen, kChosen, kCancelled };

  // `list` must outlive the menu and hold at least one entry.
  explicit PickMenu(const PickList& list);
  // Draws the menu over `screen`, in its colour numbers.
  void DrawOn(Screen& screen) const;
  // A key (a display's key code): a hot key (either case) picks its entry,
  // Up, Down, Home and End move the bar, Enter picks the entry under it,
  // Esc cancels unless the list insists; other keys are ignored.
  State Key(int key);
  // The mouse on (x, y) pressed or moved: the bar follows it over entries.
  void Point(int x, int y);
  // The mouse released on (x, y): an entry there is picked.
  State Release(int x, int y);
  std::size_t current() const { return current_; }
  // The menu's box, and entry i's line in it.
  const Rect& frame() const { return frame_; }
  Rect EntryRect(std::size_t i) const;

 private:
  int EntryAt(int x, int y) const;

  const PickList& list_;
  Rect frame_;
  std::size_t current_ = 0;
};

// Shows `list` over `picture` on `display` until the user answers: an
// entry, kNone (cancelled), or kAbandon when the user ends the play or
// the call (the window closed, or `end_key` typed). The picture is shown
// again as it stands afterwards.
PickAnswer AskPick(Display& display, const Screen& picture, const PickList& list, int end_key);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_PICK_MENU_H_
