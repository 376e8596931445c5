// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/live_buttons.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace glidebar::player {
namespace {

ButtonCanvas CanvasOf(Terminal& t) { return {t.raster(), t.graphics_text(), t.clipboard(), t.icons()}; }

}  // namespace

void InvertRect(Screen& screen, const Rect& r) {
  const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, kWidth - 1);
  const int y0 = std::max(r.y0, 0), y1 = std::min(r.y1, kHeight - 1);
  // An empty range of rows just skips the loop, but an empty range of columns would still reach
  // SetRow.
  if (x0 > x1) return;
  std::array<std::uint8_t, kWidth> row;
  for (int y = y0; y <= y1; ++y) {
    const std::uint8_t* from = screen.Row(y);
    // For colours 0 to 15 the result stays in range: 7 becomes 8, and 8 becomes 7 again.
    for (int x = x0; x <= x1; ++x) row[static_cast<std::size_t>(x - x0)] = from[x] ^ 15;
    screen.SetRow(y, x0, x1, row.data());
  }
}

bool LiveButtons::Press(int x, int y) {
  Forget();
  if (x < 0 || y < 0) return false;
  held_ = terminal_.buttons().RegionAt(x, y);
  if (held_ < 0) return false;
  ShowDown(true);
  return true;
}

void LiveButtons::Motion(int x, int y) {
  if (held_ < 0) return;
  ShowDown(terminal_.buttons().mouse_regions()[static_cast<std::size_t>(held_)].rect.Contains(x, y));
}

std::optional<std::string> LiveButtons::Release(int x, int y) {
  if (held_ < 0) return std::nullopt;
  // Kept aside because Forget clears held_, which ShowDown still needs; hence the order of these
  // three lines. The region is shown released even when the mouse has left it and no click
  // follows.
  const int index = held_;
  ShowDown(false);
  Forget();
  if (!terminal_.buttons().mouse_regions()[static_cast<std::size_t>(index)].rect.Contains(x, y)) return std::nullopt;
  return Click(index);
}

std::optional<std::string> LiveButtons::Key(int key) {
  // One click at a time: the button the mouse holds is its own until released.
  if (held_ >= 0) return std::nullopt;
  const Buttons& buttons = terminal_.buttons();
  int index = buttons.RegionForKey(key);
  // An exact match wins: 'A' tries a button on 'A' first, and only then one on 'a'. The limit of
  // 128 keeps CP437 codes and the kKey* codes away from isalpha.
  if (index < 0 && key < 128 && std::isalpha(key)) {
    const int other = std::islower(key) ? std::toupper(key) : std::tolower(key);
    index = buttons.RegionForKey(other);
  }
  if (index < 0) return std::nullopt;
  return Click(index);
}

void LiveButtons::ShowDown(bool down) {
  // Inverting is its own undo, so a second call with the same state would show the wrong picture.
  // This also makes repeated Motion calls cheap.
  if (down == shown_down_) return;
  shown_down_ = down;
  // Needs a region held: held_ is used as the index unchecked.
  const MouseRegion& region = terminal_.buttons().mouse_regions()[static_cast<std::size_t>(held_)];
  if (!region.invert) return;
  if (region.drawing) {
    ButtonCanvas canvas = CanvasOf(terminal_);
    // Released, a button shows as it stands: selected or not.
    terminal_.buttons().DrawAgain(canvas, static_cast<std::size_t>(held_), down || region.selected);
  } else {
    InvertRect(terminal_.screen(), region.rect);
  }
}

std::string LiveButtons::Click(int index) {
  ButtonCanvas canvas = CanvasOf(terminal_);
  Buttons& buttons = terminal_.buttons();
  buttons.Click(canvas, static_cast<std::size_t>(index));
  const MouseRegion& region = buttons.mouse_regions()[static_cast<std::size_t>(index)];
  // A copy, since `region` refers into the list that the reset empties.
  std::string command = region.command;
  // The reset comes before the command is sent, and forgets the regions.
  if (region.reset) terminal_.Reset();
  return command;
}

}  // namespace glidebar::player
