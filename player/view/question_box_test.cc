// SPDX-License-Identifier: GPL-3.0-or-later
// A variable's question on the screen, answered by a script of keys: the
// offered answer edited, a blank answer refused where it must not be
// blank, Esc and a quit declining, the answer kept to its width, and the
// picture under the box as it was once the box closes.
#include "player/view/question_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/raster/raster.h"
#include "player/view/host_keys.h"
#include "player/view/test_display.h"

namespace glidebar::player {
namespace {

using testing::FakeClock;
using testing::ScriptedDisplay;

std::vector<ScriptedDisplay::At> Keys(const std::vector<int>& keys) {
  std::vector<ScriptedDisplay::At> events;
  for (std::size_t i = 0; i < keys.size(); ++i) events.push_back(ScriptedDisplay::Key(0.1 * (i + 1), keys[i]));
  return events;
}

TEST(PromptTest, KeysAnswerOrDecline) {
  const int kBackspace = 8, kEnter = '\r';
  const struct {
    const char* name;
    VariableQuestion question;
    std::vector<int> keys;
    std::optional<std::string> answer;
    bool quit = false;
  } kCases[] = {
      {"the offer taken", {"CITY", "Where?", "Paris", 20, true}, {kEnter}, "Paris"},
      {"edited", {"CITY", "", "Paris", 20, true}, {kBackspace, kBackspace, 'x', 0x7F, 'g', kEnter}, "Parg"},
      {"cut to its width", {"CITY", "", "", 3, true}, {'a', 'b', 'c', 'd', kEnter}, "abc"},
      {"code page 437", {"CITY", "", "", 9, true}, {0x82, kEnter}, "\x82"},
      {"declined", {"CITY", "", "Paris", 20, true}, {'x', kKeyEscape}, std::nullopt},
      {"blank refused", {"CITY", "", "", 20, false}, {kEnter, 'R', kEnter}, "R"},
      {"blank allowed", {"CITY", "", "P", 20, true}, {kBackspace, kEnter}, ""},
      {"other keys pass over", {"CITY", "", "", 20, true}, {kKeyUp, kKeyF1, 3, 'a', kEnter}, "a"},
      {"Ctrl-] quits", {"CITY", "", "P", 20, true}, {'a', kHangUpKey, kEnter}, std::nullopt, true},
  };
  for (const auto& c : kCases) {
    FakeClock clock;
    ScriptedDisplay display(clock, Keys(c.keys));
    Screen screen;
    Raster raster(screen);
    raster.SetColor(5);
    raster.Line(0, 175, 639, 175);  // through where the box stands
    const std::vector<std::uint8_t> before = screen.pixels();
    bool quit = false;
    EXPECT_EQ(AskOnScreen(display, screen, c.question, &quit), c.answer) << c.name;
    EXPECT_EQ(quit, c.quit) << c.name;
    EXPECT_EQ(screen.pixels(), before) << c.name << ": the box left the picture changed";
    EXPECT_EQ(display.shown, testing::RgbaOf(screen)) << c.name << ": the box still shown";
  }
}

// Each picture shown, kept whole.
class Recording : public ScriptedDisplay {
 public:
  using ScriptedDisplay::ScriptedDisplay;
  void Show(const Screen& screen, const Rect& changed) override {
    ScriptedDisplay::Show(screen, changed);
    frames.push_back(screen.pixels());
  }
  std::vector<std::vector<std::uint8_t>> frames;
};

TEST(PromptTest, TheQuestionShowsAndAQuitDeclines) {
  FakeClock clock;
  Recording display(clock, {});  // no key: the wait ends as a quit
  Screen screen;
  bool quit = false;
  EXPECT_EQ(AskOnScreen(display, screen, {"NAME", "Your name?", "Bob", 20, true}, &quit), std::nullopt);
  EXPECT_TRUE(quit);
  // While it was asked, a box of 23 x 5 cells stood in the middle: its
  // frame, the question in its first line, the white field in its third.
  ASSERT_GE(display.frames.size(), 1u);
  const std::vector<std::uint8_t>& asked = display.frames[0];
  const auto at = [&](int x, int y) { return asked[static_cast<std::size_t>(y) * kWidth + x]; };
  EXPECT_EQ(at(228, 155), 8);
  EXPECT_EQ(at(403, 178), 15);
  int ink = 0;
  for (int y = 163; y < 171; ++y)
    for (int x = 236; x < 236 + 80; ++x) ink += at(x, y) == 0;
  EXPECT_GT(ink, 40) << "no question drawn";
  EXPECT_EQ(display.frames.back(), std::vector<std::uint8_t>(screen.pixels().size(), 0)) << "the box not gone";
}

}  // namespace
}  // namespace glidebar::player
