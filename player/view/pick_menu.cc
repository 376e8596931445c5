// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/pick_menu.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string_view>

#include "player/text/bitmap_font.h"

namespace glidebar::player {
namespace {

// Lays out, draws and runs a menu that holds the caller until the user answers. The loop at the
// end draws the menu on a fresh copy of the picture, waits for one event and passes it on as a
// key, a point or a release. Those calls move the current entry and report whether the menu stays
// open. Drawing and mouse hits take their lines from the same rectangles, so what is lit is what
// is picked.
constexpr int kCell = 8, kRow = 14;
constexpr int kPad = 8;     // inside the box, left and right of the text
constexpr int kTitle = 20;  // the title bar's height
// At this width the box is 76 * 8 + 16 = 624 pixels, which still fits the 640 of the picture.
constexpr int kMostColumns = 76;
// The menu's colours as numbers of the default palette: a grey box with a
// white and dark grey bevel, a blue title and bar, red hot keys (yellow on
// the bar).
constexpr std::uint8_t kFace = 7, kLight = 15, kShade = 8, kInk = 0, kBar = 1, kBarInk = 15, kHot = 4, kBarHot = 14;

// The colour number of `palette` that shows nearest to what `wanted` shows
// in the default palette: the menu reads the same whatever palette the
// board has set.
std::uint8_t Nearest(const std::array<std::uint8_t, 16>& palette, std::uint8_t wanted) {
  const Rgb want = MasterColor(kDefaultPalette[wanted]);
  std::uint8_t best = wanted;
  int best_distance = 1 << 30;
  for (std::uint8_t i = 0; i < 16; ++i) {
    const Rgb c = MasterColor(palette[i]);
    const int dr = c.r - want.r, dg = c.g - want.g, db = c.b - want.b;
    const int distance = dr * dr + dg * dg + db * db;
    // Strictly less, so of two equal colours the lower number wins. With blue moved from slot 1 to
    // slot 9, asking for 1 gives 9.
    if (distance < best_distance) best = i, best_distance = distance;
  }
  return best;
}

void Fill(Screen& s, int x0, int y0, int x1, int y1, std::uint8_t c) { s.FillRect({x0, y0, x1, y1}, Tile::Solid(c)); }

// Draws `text` from (x, y), at most `columns` characters; characters
// [mark_begin, mark_end) in `mark_ink`.
void Text(Screen& s, int x, int y, std::string_view text, int columns, std::uint8_t ink, std::size_t mark_begin = 0,
          std::size_t mark_end = 0, std::uint8_t mark_ink = 0) {
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(columns));
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* glyph = Glyph8x14(static_cast<unsigned char>(text[i]));
    std::uint16_t bits[kRow];
    // The glyph's 8 pixels go in the high byte of a 16-bit row: 0x81 becomes 0x8100.
    for (int r = 0; r < kRow; ++r) bits[r] = static_cast<std::uint16_t>(glyph[r] << 8);
    const bool marked = i >= mark_begin && i < mark_end;
    s.Stamp(x + static_cast<int>(i) * kCell, y, kCell, kRow, bits, marked ? mark_ink : ink, -1);
  }
}

// Labels count two cells more than their text, for the blank cell DrawOn leaves on either side;
// the question has none. A longer text does not widen the box past the limit but is cut when
// drawn.
int Columns(const PickList& list) {
  std::size_t most = list.question.size();
  for (const PickEntry& e : list.entries) most = std::max(most, e.label.size() + 2);
  return static_cast<int>(std::min(most, static_cast<std::size_t>(kMostColumns)));
}

}  // namespace

// The corners are inclusive, hence the - 1. A 17-character question over three shorter entries
// gives 152 x 72 pixels, so x runs from 244 to 395 and y from 139 to 210.
PickMenu::PickMenu(const PickList& list) : list_(list) {
  const int width = Columns(list) * kCell + 2 * kPad;
  const int height = kTitle + 4 + static_cast<int>(list.entries.size()) * kRow + 6;
  frame_.x0 = (kWidth - width) / 2;
  frame_.y0 = (kHeight - height) / 2;
  frame_.x1 = frame_.x0 + width - 1;
  frame_.y1 = frame_.y0 + height - 1;
}

// Lines follow each other without a gap: in a box whose top is 139, entry 0 covers y 163 to 176
// and entry 1 starts at 177.
Rect PickMenu::EntryRect(std::size_t i) const {
  const int y = frame_.y0 + kTitle + 4 + static_cast<int>(i) * kRow;
  return {frame_.x0 + 3, y, frame_.x1 - 3, y + kRow - 1};
}

void PickMenu::DrawOn(Screen& s) const {
  // Looked up at each drawing, so the menu follows the palette the screen has now.
  const auto c = [&](std::uint8_t wanted) { return Nearest(s.palette(), wanted); };
  const std::uint8_t face = c(kFace), light = c(kLight), shade = c(kShade), ink = c(kInk), bar = c(kBar),
                     bar_ink = c(kBarInk), hot = c(kHot), bar_hot = c(kBarHot);
  const Rect& f = frame_;
  Fill(s, f.x0, f.y0, f.x1, f.y1, face);
  Fill(s, f.x0, f.y0, f.x1, f.y0 + 1, light);
  Fill(s, f.x0, f.y0, f.x0 + 1, f.y1, light);
  // Drawn after the light edges, so the dark ones win the corners where they meet.
  Fill(s, f.x0, f.y1 - 1, f.x1, f.y1, shade);
  Fill(s, f.x1 - 1, f.y0, f.x1, f.y1, shade);
  Fill(s, f.x0 + 3, f.y0 + 3, f.x1 - 3, f.y0 + kTitle, bar);
  // The constructor's width worked backwards: (152 - 16) / 8 = 17 columns.
  const int columns = (f.x1 - f.x0 + 1 - 2 * kPad) / kCell;
  Text(s, f.x0 + kPad, f.y0 + 5, list_.question, columns, bar_ink);
  for (std::size_t i = 0; i < list_.entries.size(); ++i) {
    const PickEntry& e = list_.entries[i];
    const Rect r = EntryRect(i);
    const bool on = i == current_;
    // The bar goes under the text, so it must be filled first.
    if (on) Fill(s, r.x0, r.y0, r.x1, r.y1, bar);
    Text(s, f.x0 + kPad + kCell, r.y0, e.label, columns - 2, on ? bar_ink : ink, e.mark_begin, e.mark_end,
         on ? bar_hot : hot);
  }
}

PickMenu::State PickMenu::Key(int key) {
  // Relies on the list having an entry; with none, the unsigned subtraction would wrap.
  const std::size_t last = list_.entries.size() - 1;
  switch (key) {
    case kKeyUp: current_ = current_ == 0 ? last : current_ - 1; return State::kOpen;
    case kKeyDown: current_ = current_ == last ? 0 : current_ + 1; return State::kOpen;
    case kKeyHome: current_ = 0; return State::kOpen;
    case kKeyEnd: current_ = last; return State::kOpen;
    case '\r':
    case '\n': return State::kChosen;
    case kKeyEscape: return list_.must_choose ? State::kOpen : State::kCancelled;
    default: break;
  }
  // Keys handled above never reach the hot keys, and codes outside one byte cannot match one.
  if (key < 0 || key > 255) return State::kOpen;
  // Only ASCII letters are folded; bytes from 128 up must match exactly.
  const auto fold = [](int c) { return c < 128 ? std::tolower(c) : c; };
  for (std::size_t i = 0; i < list_.entries.size(); ++i) {
    // A negative hotkey means the entry has none. If two entries share a key, the first is picked.
    if (list_.entries[i].hotkey >= 0 && fold(list_.entries[i].hotkey) == fold(key)) {
      current_ = i;
      return State::kChosen;
    }
  }
  return State::kOpen;
}

int PickMenu::EntryAt(int x, int y) const {
  for (std::size_t i = 0; i < list_.entries.size(); ++i)
    if (EntryRect(i).Contains(x, y)) return static_cast<int>(i);
  return -1;
}

// Off the entries, on the title or the border, the bar stays where it was.
void PickMenu::Point(int x, int y) {
  if (const int i = EntryAt(x, y); i >= 0) current_ = static_cast<std::size_t>(i);
}

// The place of the release alone decides: pressing on one entry and letting go on another picks
// the second, and letting go outside picks nothing.
PickMenu::State PickMenu::Release(int x, int y) {
  const int i = EntryAt(x, y);
  if (i < 0) return State::kOpen;
  current_ = static_cast<std::size_t>(i);
  return State::kChosen;
}

namespace {

// What the user's event does to the menu; `held` tells whether the mouse
// is down; kEnd for an event that ends the play or the call.
enum class Taken { kOpen, kChosen, kCancelled, kEnd };
Taken Take(PickMenu& menu, const ViewEvent& event, int end_key, bool* held) {
  PickMenu::State state = PickMenu::State::kOpen;
  switch (event.kind) {
    case ViewEvent::Kind::kQuit: return Taken::kEnd;
    case ViewEvent::Kind::kKey:
      // Tested before the menu sees the key, so it works even in a list that insists or has the
      // same hot key.
      if (event.key == end_key) return Taken::kEnd;
      state = menu.Key(event.key);
      break;
    case ViewEvent::Kind::kPress: *held = true, menu.Point(event.x, event.y); break;
    case ViewEvent::Kind::kMotion:
      // Without a button down, moving the mouse leaves the bar to the keys.
      if (*held) menu.Point(event.x, event.y);
      break;
    case ViewEvent::Kind::kRelease:
      *held = false;
      state = menu.Release(event.x, event.y);
      break;
    default: break;
  }
  if (state == PickMenu::State::kChosen) return Taken::kChosen;
  return state == PickMenu::State::kCancelled ? Taken::kCancelled : Taken::kOpen;
}

}  // namespace

PickAnswer AskPick(Display& display, const Screen& picture, const PickList& list, int end_key) {
  PickMenu menu(list);
  bool held = false;
  for (bool redraw = true;;) {
    if (redraw) {
      // A new copy each time, so the bar's old place needs no erasing.
      Screen shown = picture;
      menu.DrawOn(shown);
      display.Show(shown, Rect{});
    }
    const std::size_t before = menu.current();
    const ViewEvent event = display.Wait(std::numeric_limits<double>::infinity());
    const Taken taken = Take(menu, event, end_key, &held);
    // Leaves at once, without showing the picture again.
    if (taken == Taken::kEnd) return {PickAnswer::How::kAbandon};
    if (taken != Taken::kOpen) {
      display.Show(picture, Rect{});
      return taken == Taken::kChosen ? PickAnswer{PickAnswer::How::kChosen, menu.current()}
                                     : PickAnswer{PickAnswer::How::kNone};
    }
    // Keys and motion that leave the bar in place cost no redraw; a resize needs one even so.
    redraw = event.kind == ViewEvent::Kind::kResize || menu.current() != before;
  }
}

}  // namespace glidebar::player
