// SPDX-License-Identifier: GPL-3.0-or-later
// The pick list's menu: answered by keys and by the mouse, cancelled with
// Esc where the list allows, abandoned when the user ends the play; drawn
// over a copy, so the picture is shown again as it was.
#include "player/view/pick_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "player/view/test_display.h"

namespace glidebar::player {
namespace {

using testing::FakeClock;
using testing::ScriptedDisplay;

PickList Sex(bool must_choose) {
  PickList list = *ParsePickList("What is your sex?::m@_M_ale,f@_F_emale,x@Other");
  list.must_choose = must_choose;
  return list;
}

TEST(PickMenuTest, Keys) {
  using S = PickMenu::State;
  const struct {
    std::vector<int> keys;
    bool must_choose;
    S state;  // after the last key
    std::size_t current;
  } kCases[] = {
      {{'\r'}, false, S::kChosen, 0},
      {{kKeyDown, kKeyDown, '\r'}, false, S::kChosen, 2},
      {{kKeyUp}, false, S::kOpen, 2},  // round to the last
      {{kKeyEnd, kKeyDown}, false, S::kOpen, 0},
      {{kKeyEnd, kKeyHome, '\r'}, false, S::kChosen, 0},
      {{'f'}, false, S::kChosen, 1},
      {{'M'}, true, S::kChosen, 0},
      {{'o', 'z', kKeyF1}, false, S::kOpen, 0},  // "Other" has no hot key
      {{kKeyEscape}, false, S::kCancelled, 0},
      {{kKeyEscape}, true, S::kOpen, 0},
  };
  for (const auto& c : kCases) {
    const PickList list = Sex(c.must_choose);
    PickMenu menu(list);
    S state = S::kOpen;
    for (const int key : c.keys) state = menu.Key(key);
    EXPECT_EQ(state, c.state) << "keys from " << c.keys[0];
    EXPECT_EQ(menu.current(), c.current) << "keys from " << c.keys[0];
  }
}

TEST(PickMenuTest, MouseAndDrawing) {
  const PickList list = Sex(false);
  PickMenu menu(list);
  const Rect second = menu.EntryRect(1);
  EXPECT_TRUE(menu.frame().Contains(second));
  EXPECT_EQ(menu.Release(menu.frame().x0 - 5, second.y0), PickMenu::State::kOpen) << "outside";
  menu.Point(second.x0 + 4, second.y0 + 4);
  EXPECT_EQ(menu.current(), 1u);
  Screen screen;
  menu.DrawOn(screen);
  // The bar is under the entry the mouse is on, and on no other.
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(screen.At(menu.EntryRect(i).x0 + 1, menu.EntryRect(i).y0 + 1), i == 1 ? 1 : 7) << i;
  // A board's palette with blue moved from slot 1 to slot 9: the bar is
  // still blue.
  Screen swapped;
  swapped.SetPalette(1, 63);
  swapped.SetPalette(9, 1);
  menu.DrawOn(swapped);
  EXPECT_EQ(swapped.At(second.x0 + 1, second.y0 + 1), 9);
  EXPECT_EQ(menu.Release(second.x1 - 1, second.y1), PickMenu::State::kChosen);
  EXPECT_EQ(menu.current(), 1u);
}

TEST(PickMenuTest, AskedOnADisplay) {
  using K = ViewEvent::Kind;
  Screen picture;
  picture.FillRect({100, 100, 500, 300}, Tile::Solid(4));
  const std::vector<std::uint8_t> original = testing::RgbaOf(picture);
  const PickList list = Sex(true);
  const Rect female = PickMenu(list).EntryRect(1);
  const struct {
    const char* what;
    std::vector<ScriptedDisplay::At> events;
    PickAnswer::How how;
    std::size_t index;
  } kCases[] = {
      {"by key", {ScriptedDisplay::Key(1, kKeyEscape), ScriptedDisplay::Key(2, 'F')}, PickAnswer::How::kChosen, 1},
      {"by mouse",
       {ScriptedDisplay::Mouse(1, K::kPress, female.x0 + 2, female.y0 + 2),
        ScriptedDisplay::Mouse(2, K::kRelease, female.x0 + 3, female.y0 + 3)},
       PickAnswer::How::kChosen,
       1},
      {"the end key", {ScriptedDisplay::Key(1, 0x1D)}, PickAnswer::How::kAbandon, 0},
      {"the window closed", {}, PickAnswer::How::kAbandon, 0},
  };
  for (const auto& c : kCases) {
    FakeClock clock;
    ScriptedDisplay display(clock, c.events);
    const PickAnswer answer = AskPick(display, picture, list, 0x1D);
    EXPECT_EQ(answer.how, c.how) << c.what;
    if (c.how == PickAnswer::How::kChosen) {
      EXPECT_EQ(answer.index, c.index) << c.what;
      EXPECT_EQ(display.shown, original) << c.what << ": the picture is shown again as it was";
    } else {
      EXPECT_NE(display.shown, original) << c.what << ": the menu was shown";
    }
  }
}

}  // namespace
}  // namespace glidebar::player
