// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/call_menu.h"

#include <algorithm>
#include <iterator>

#include "player/text/bitmap_font.h"
#include "player/text/cp437.h"
#include "player/text/safe_text.h"
#include "player/view/display.h"

namespace glidebar::player {
namespace {

// The order is shared: kItemKeys is indexed by it, and marked_ doubles as the index of the line
// DrawMenu highlights, so the first lines from Lines() must follow it too.
enum Item { kHangUpItem, kCaptureItem, kSpeedItem, kQuitItem, kItems };
constexpr char kItemKeys[kItems] = {'h', 'c', 's', 'q'};
constexpr int kEnter = '\r', kBackspace = 8, kDel = 127;

std::string SpeedText(long baud) { return baud == 0 ? "as fast as it comes" : std::to_string(baud) + " baud"; }

// A file name as the menu's font draws it: what it has no glyph for as ?.
std::string Shown(const std::string& utf8) {
  std::string out;
  // The loop has no step of its own: NextCharacter moves i past the character it reads.
  for (std::size_t i = 0; i < utf8.size();) {
    const int c = TypedCp437(NextCharacter(utf8, i));
    out += c > 0 ? static_cast<char>(c) : '?';
  }
  return out;
}

// How bright colour number `c` of `screen` shows.
int Brightness(const Screen& screen, int c) {
  const Rgb rgb = MasterColor(screen.palette()[static_cast<std::size_t>(c)]);
  // Green weighs most and blue least, as the eye sees them; the sum serves only to compare
  // colours.
  return rgb.r * 3 + rgb.g * 6 + rgb.b;
}

void Fill(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t c) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) screen.Set(x, y, c);
}

// Paints whole 8 by 8 cells, paper as well as ink, with x and y the top left of the first; bit
// 0x80 of a row is its leftmost pixel.
void Text(Screen& screen, int x, int y, const std::string& text, std::uint8_t ink, std::uint8_t paper) {
  for (unsigned char ch : text) {
    const std::uint8_t* rows = Glyph8x8(ch);
    for (int r = 0; r < 8; ++r)
      for (int b = 0; b < 8; ++b) screen.Set(x + b, y + r, (rows[r] & (0x80 >> b)) ? ink : paper);
    x += 8;
  }
}

}  // namespace

// A speed off the list works too: from 5000, up gives 9600 and down gives 4800.
long NextSpeed(long baud, bool up) {
  if (up) {
    for (long s : kMenuSpeeds)
      if (s > baud) return s;
    // A speed at or above the last step comes back unchanged, never lowered; Choose takes that as
    // the sign to wrap.
    return std::max(baud, std::end(kMenuSpeeds)[-1]);
  }
  for (auto s = std::rbegin(kMenuSpeeds); s != std::rend(kMenuSpeeds); ++s)
    if (*s < baud) return *s;
  return 0;
}

void CallMenu::Open() {
  open_ = true;
  asking_ = false;
  marked_ = kHangUpItem;
  name_.clear();
}

CallMenu::Choice CallMenu::Key(int key, const MenuState& state) {
  if (!open_) return {};
  // This comes before the item keys, so that h or q in a file name is typed and not obeyed.
  if (asking_) return Ask(key);
  if (key == kKeyEscape || key == kMenuKey) {
    open_ = false;
    return {Action::kClose, "", 0};
  }
  if (key == kKeyUp || key == kKeyDown) {
    // Up adds kItems - 1 instead of taking 1 away, so the remainder is never negative: from item 0
    // it gives 3, and Down from 3 gives 0.
    marked_ = (marked_ + (key == kKeyUp ? kItems - 1 : 1)) % kItems;
    return {};
  }
  if ((key == kKeyLeft || key == kKeyRight) && marked_ == kSpeedItem)
    return {Action::kSpeed, "", NextSpeed(state.baud, key == kKeyRight)};
  if (key == kEnter) return Choose(marked_, state);
  for (int i = 0; i < kItems; ++i)
    if (key == kItemKeys[i] || key == kItemKeys[i] - 'a' + 'A') return Choose(i, state);
  return {};
}

CallMenu::Choice CallMenu::Choose(int item, const MenuState& state) {
  // An item chosen by its letter takes the mark too, so the mark is on the capture item if the
  // file question is given up.
  marked_ = item;
  switch (item) {
    case kSpeedItem: {
      // Up to the fastest, then round again from as fast as it comes.
      const long next = NextSpeed(state.baud, true);
      open_ = false;
      // From 115200 NextSpeed returns 115200 again, so the choice becomes 0.
      return {Action::kSpeed, "", next == state.baud ? 0 : next};
    }
    case kCaptureItem:
      // Without a file the menu stays open to ask for one, and no action is returned until Ask has
      // a name.
      if (state.capture_file.empty()) {
        asking_ = true;
        name_.clear();
        return {};
      }
      open_ = false;
      return {state.capturing ? Action::kCaptureOff : Action::kCaptureOn, "", 0};
    case kQuitItem: open_ = false; return {Action::kQuit, "", 0};
    // Hang up is the default, so an item added without its own case would end the call.
    default: open_ = false; return {Action::kHangUp, "", 0};
  }
}

CallMenu::Choice CallMenu::Ask(int key) {
  if (key == kKeyEscape || key == kMenuKey) {
    asking_ = false;
    return {};
  }
  if (key == kEnter) {
    asking_ = false;
    // Enter on an empty name only ends the question; the menu stays open.
    if (name_.empty()) return {};
    open_ = false;
    return {Action::kCaptureTo, Cp437ToUtf8(name_)};
  }
  if (key == kBackspace || key == kDel) {
    // One byte is one character in code page 437, so this never splits one.
    if (!name_.empty()) name_.pop_back();
  } else if (key >= 32 && key < 256 && key != kDel && name_.size() < kMostName) {
    name_ += static_cast<char>(key);
  }
  return {};
}

std::vector<std::string> CallMenu::Lines(const MenuState& state) const {
  if (asking_) return {"Capture the call to the file:", name_ + "_", "", "Enter starts, Esc goes back"};
  const std::string file = Shown(state.capture_file);
  const std::string capture = state.capture_file.empty() ? "Capture to a file..."
                              : state.capturing          ? "Capture: on, to " + file
                                                         : "Capture: off (" + file + ")";
  return {"H  Hang up",
          "C  " + capture,
          "S  Line speed: " + SpeedText(state.baud),
          "Q  Quit ripview",
          "",
          "Enter chooses, Esc goes back"};
}

std::string CallMenu::StatusLine(const MenuState& state) const {
  if (asking_) return "capture to: " + Cp437ToUtf8(name_) + "_ (Enter starts, Esc goes back)";
  // These words say what the key will do, not the present state as Lines does: while capturing, it
  // reads "capture off".
  const std::string capture = state.capture_file.empty() ? "capture to a file"
                              : state.capturing          ? "capture off"
                                                         : "capture on";
  return "menu: h hang up, c " + capture + ", s speed (" + SpeedText(state.baud) + "), q quit, Esc back";
}

void DrawMenu(Screen& screen, const std::vector<std::string>& lines, int marked) {
  int dark = 0, light = 0;
  for (int c = 1; c < 16; ++c) {
    if (Brightness(screen, c) < Brightness(screen, dark)) dark = c;
    if (Brightness(screen, c) > Brightness(screen, light)) light = c;
  }
  const auto ink = static_cast<std::uint8_t>(light), paper = static_cast<std::uint8_t>(dark);
  std::size_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, line.size());
  // With the two columns of margin added below, the box is at most kWidth - 16 pixels wide, which
  // leaves room for the frame; longer lines are cut.
  const int cols = static_cast<int>(std::min<std::size_t>(widest, kWidth / 8 - 4));
  const int w = (cols + 2) * 8, h = (static_cast<int>(lines.size()) + 2) * 8;
  const int x0 = (kWidth - w) / 2, y0 = (kHeight - h) / 2;
  // The larger ink box goes first; the paper box over it leaves a frame two pixels wide.
  Fill(screen, x0 - 2, y0 - 2, x0 + w + 1, y0 + h + 1, ink);
  Fill(screen, x0, y0, x0 + w - 1, y0 + h - 1, paper);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i].substr(0, static_cast<std::size_t>(cols));
    line.resize(static_cast<std::size_t>(cols), ' ');
    const bool mark = static_cast<int>(i) == marked;
    const int y = y0 + 8 + static_cast<int>(i) * 8;
    // The bar reaches four pixels past the text on each side and must be drawn before it.
    if (mark) Fill(screen, x0 + 4, y, x0 + w - 5, y + 7, ink);
    Text(screen, x0 + 8, y, line, mark ? paper : ink, mark ? ink : paper);
  }
}

}  // namespace glidebar::player
