// SPDX-License-Identifier: GPL-3.0-or-later
// Text made safe for a terminal: each hostile piece in its documented
// escaped form, the text around it and well-formed UTF-8 kept, and the
// escaping undone to the bytes it came from.
#include "player/text/safe_text.h"

#include <gtest/gtest.h>

#include <string>

#include "player/text/test_hostile.h"

namespace glidebar::player {
namespace {

// The escaping undone, as a program reading a host command would.
std::string Undo(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && s[i + 1] == '\\') {
      out += '\\', ++i;
    } else if (s[i] == '\\' && s[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16)), i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

TEST(TerminalSafeTest, EachControlShownInItsEscapedForm) {
  const struct {
    std::string in, out;
  } kCases[] = {
      {"plain ASCII, a tab\tand ~", "plain ASCII, a tab\tand ~"},
      {"caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80"},
      {"\x1b]52;c;UFdORUQ=\a", "\\x1b]52;c;UFdORUQ=\\x07"},
      {"\x1b]0;PWNED\a", "\\x1b]0;PWNED\\x07"},
      {"\x9b"
       "41m",
       "\\x9b41m"},
      {"\xc2\x9b"
       "41m",
       "\\xc2\\x9b41m"},
      {"\xc2\xa0", "\xc2\xa0"},  // the first character past C1
      {"\x1bPq\x1b\\", "\\x1bPq\\x1b\\\\"},
      {"x\nripplay: fake", "x\\x0aripplay: fake"},
      {"\xc3\x1b[41m", "\\xc3\\x1b[41m"},
      {"caf\xe9", "caf\\xe9"},
      {"a\x7f\rb", "a\\x7f\\x0db"},
      {std::string("\0z", 2), "\\x00z"},
      {"G^M", "G^M"},  // a script's own caret is its text
      {"C:\\ART", "C:\\\\ART"},
      {"\xe2\x94", "\\xe2\\x94"},                               // cut short
      {"\xc0\xaf \xed\xa0\x80", "\\xc0\\xaf \\xed\\xa0\\x80"},  // overlong, surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},             // past U+10FFFF
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TerminalSafe(c.in), c.out) << ::testing::PrintToString(c.in);
    EXPECT_EQ(Undo(TerminalSafe(c.in)), c.in);
  }
}

TEST(TerminalSafeTest, EveryHostileTextAndEveryByteComeOutInert) {
  for (const glidebar::testing::Hostile& h : glidebar::testing::HostileTexts()) {
    EXPECT_TRUE(glidebar::testing::Inert(TerminalSafe(h.text))) << h.what;
    EXPECT_FALSE(glidebar::testing::Inert(h.text)) << h.what << ": the check cannot tell";
  }
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_TRUE(glidebar::testing::Inert(TerminalSafe(one))) << b;
    EXPECT_EQ(Undo(TerminalSafe(one)), one) << b;
  }
}

}  // namespace
}  // namespace glidebar::player
