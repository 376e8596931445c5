// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/live_buttons.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "player/view/host_command.h"

namespace glidebar::player {
namespace {

ButtonCanvas CanvasOf(Terminal& t) { return {t.raster(), t.graphics_text(), t.clipboard(), t.icons()}; }

}  // namespace

// Rect edges are inclusive, hence the cut to kWidth - 1 and kHeight - 1. Colour 1 becomes 14, and
// 14 becomes 1 again.
void InvertRect(Screen& screen, const Rect& r) {
  const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, kWidth - 1);
  const int y0 = std::max(r.y0, 0), y1 = std::min(r.y1, kHeight - 1);
  // A rectangle off the top or bottom needs no test here: y0 > y1 makes the loop run no times.
  if (x0 > x1) return;
  std::array<std::uint8_t, kWidth> row;
  for (int y = y0; y <= y1; ++y) {
    const std::uint8_t* from = screen.Row(y);
    for (int x = x0; x <= x1; ++x) row[static_cast<std::size_t>(x - x0)] = from[x] ^ 15;
    screen.SetRow(y, x0, x1, row.data());
  }
}

// The sides start at y0 + 2 and stop before y1, so no corner is inverted twice, which would
// restore it. For 0..4 by 0..4 the top and bottom take x = 0, 2, 4 and the sides only y = 2. The
// y1 > y0 and x1 > x0 tests do the same for a rectangle one pixel high or wide.
void DrawFocus(Screen& screen, const Rect& r) {
  const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, kWidth - 1);
  const int y0 = std::max(r.y0, 0), y1 = std::min(r.y1, kHeight - 1);
  if (x0 > x1 || y0 > y1) return;
  for (int x = x0; x <= x1; x += 2) {
    screen.Set(x, y0, screen.At(x, y0) ^ 15);
    if (y1 > y0) screen.Set(x, y1, screen.At(x, y1) ^ 15);
  }
  for (int y = y0 + 2; y < y1; y += 2) {
    screen.Set(x0, y, screen.At(x0, y) ^ 15);
    if (x1 > x0) screen.Set(x1, y, screen.At(x1, y) ^ 15);
  }
}

void ShowWithFocus(Display& display, const Screen& screen, const Rect& changed, const std::optional<Rect>& focus) {
  if (!focus) {
    // Only `changed` is shown here, so a caller whose focus has just gone must pass the whole
    // screen, or the old frame stays on the display.
    display.Show(screen, changed);
    return;
  }
  Screen shown = screen;
  DrawFocus(shown, *focus);
  display.Show(shown, Rect{});
}

bool LiveButtons::Press(int x, int y) {
  // This drops the Tab focus too, even when the press hits no region.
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
  const int index = held_;
  // ShowDown reads held_, so it must run before Forget sets that to -1; `index` keeps the region
  // for the click.
  ShowDown(false);
  Forget();
  if (!terminal_.buttons().mouse_regions()[static_cast<std::size_t>(index)].rect.Contains(x, y)) return std::nullopt;
  return Click(index);
}

std::optional<std::string> LiveButtons::Key(int key) {
  // One click at a time: the button the mouse holds is its own until released.
  if (held_ >= 0) return std::nullopt;
  const Buttons& buttons = terminal_.buttons();
  const std::size_t count = buttons.mouse_regions().size();
  if (key == '\t' && tab_fields_ && count > 0) {
    // With three regions Tab goes 0, 1, 2, 0; a focus whose region has gone starts again at 0.
    focus_ = focus() ? (focus_ + 1) % static_cast<int>(count) : 0;
    focus_rect_ = buttons.mouse_regions()[static_cast<std::size_t>(focus_)].rect;
    return "";
  }
  // Tested before hot_keys_, so Enter still clicks the focused region with hot keys off.
  if (key == '\r' && focus()) return Click(focus_);
  if (!hot_keys_) return std::nullopt;
  int index = buttons.RegionForKey(key);
  if (index < 0 && key < 128 && std::isalpha(key)) {
    const int other = std::islower(key) ? std::toupper(key) : std::tolower(key);
    index = buttons.RegionForKey(other);
  }
  if (index < 0) return std::nullopt;
  return Click(index);
}

std::optional<Rect> LiveButtons::focus() const {
  const std::vector<MouseRegion>& regions = terminal_.buttons().mouse_regions();
  if (focus_ < 0 || static_cast<std::size_t>(focus_) >= regions.size()) return std::nullopt;
  // The list may have changed since Tab, so the index alone is not enough: the rectangle there
  // must still match the one stored.
  if (!(regions[static_cast<std::size_t>(focus_)].rect == focus_rect_)) return std::nullopt;
  return focus_rect_;
}

void LiveButtons::ShowDown(bool down) {
  // InvertRect toggles, so a second call for the same state would undo the first.
  if (down == shown_down_) return;
  shown_down_ = down;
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
  // Selection changes first, so the command built below sees the new state.
  buttons.Click(canvas, static_cast<std::size_t>(index));
  const MouseRegion& region = buttons.mouse_regions()[static_cast<std::size_t>(index)];
  // A check box's definition holds what every check box of its template
  // selected now defines.
  std::string command = region.check_box && DefinedSlot(region.command) >= 0
                            ? CheckBoxDefinition(buttons.mouse_regions(), static_cast<std::size_t>(index))
                            : region.command;
  // The reset comes before the command is sent, and forgets the regions.
  if (region.reset) terminal_.Reset();
  return command;
}

}  // namespace glidebar::player
