// SPDX-License-Identifier: GPL-3.0-or-later
// A question on the status line: the line typed and its editing keys, the
// ways of declining, a secret never shown, the answer's bound.
#include "player/view/prompt.h"

#include <gtest/gtest.h>

#include "player/view/host_keys.h"
#include "player/view/test_display.h"

namespace glidebar::player {
namespace {

using testing::FakeClock;
using testing::ScriptedDisplay;

// Each character of `keys` a key event (its byte, so 0x82 is CP437's é).
std::vector<ScriptedDisplay::At> Keys(const std::string& keys) {
  std::vector<ScriptedDisplay::At> events;
  for (std::size_t i = 0; i < keys.size(); ++i)
    events.push_back(ScriptedDisplay::Key(static_cast<double>(i), static_cast<unsigned char>(keys[i])));
  return events;
}

TEST(PromptTest, TheLineTypedOrNothing) {
  const struct {
    const char* what;
    std::string keys;
    bool secret;
    std::optional<std::string> answer;
  } kCases[] = {
      {"a word", "yes\r", false, "yes"},
      {"Backspace and DEL take back", "yex\bs!\x7f\r", false, "yes"},
      {"Ctrl-U starts again", "no\x15yes\r", false, "yes"},
      {"code page 437 in, UTF-8 out, taken back whole", "\x82\b\x82t\x82\r", true, "\xc3\xa9t\xc3\xa9"},
      {"an empty line", "\r", true, ""},
      {"Esc declines", "ye\x1b", false, std::nullopt},
      {"Ctrl-C declines", "ye\x03", false, std::nullopt},
      {"Ctrl-] declines", std::string("ye") + static_cast<char>(kHangUpKey), true, std::nullopt},
      {"closing the display declines", "yes", false, std::nullopt},
      {"the bound", std::string(kAnswerLimit + 9, 'a') + "\r", true, std::string(kAnswerLimit, 'a')},
  };
  for (const auto& c : kCases) {
    FakeClock clock;
    ScriptedDisplay display(clock, Keys(c.keys));
    EXPECT_EQ(AskOnDisplay(display, "Q? ", c.secret), c.answer) << c.what;
    ASSERT_FALSE(display.statuses.empty()) << c.what;
    for (const std::string& status : display.statuses) {
      EXPECT_EQ(status.rfind("Q? ", 0), 0u) << c.what;
      if (c.secret) {
        EXPECT_EQ(status, "Q? ") << c.what << ": a secret shown";
      }
    }
  }
}

TEST(PromptTest, WhatIsTypedIsShownAsItIsTyped) {
  FakeClock clock;
  ScriptedDisplay display(clock, Keys("y\x82\b\r"));
  EXPECT_EQ(AskOnDisplay(display, "Q? ", false), "y");
  EXPECT_EQ(display.statuses, (std::vector<std::string>{"Q? ", "Q? y", "Q? y\xc3\xa9", "Q? y"}));
}

}  // namespace
}  // namespace glidebar::player
