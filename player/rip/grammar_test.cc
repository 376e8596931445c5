// SPDX-License-Identifier: GPL-3.0-or-later
// Arguments read as their layouts lay them out: widths, the short last
// field, limits, the fields that may be missing, the text and the points.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "player/rip/grammar.h"

namespace glidebar::player {
namespace {

TEST(GrammarTest, ArgumentsReadAsTheirLayout) {
  struct Case {
    const char* name;
    Layout layout;
    std::string args;
    bool read;
    std::vector<long> values;  // the fields read, when read
    std::string text;
  };
  const Case kCases[] = {
      {"widths", {"a b:4 c:1"}, "0A00ZZ7", true, {10, 36 * 36 - 1, 7}, ""},
      {"a short last field takes the digits there", {"a b"}, "0AB", true, {10, 11}, ""},
      {"a short earlier field leaves nothing for the next", {"a b c"}, "0AB", false, {}, ""},
      {"a bad digit", {"a b"}, "0A-1", false, {}, ""},
      {"repeated fields", {"a*3 b:1"}, "0102035", true, {1, 2, 3, 5}, ""},
      {"a value at its limit", {"x mode<=4"}, "0004", true, {0, 4}, ""},
      {"a value past its limit drops the command", {"x mode<=4"}, "0005", false, {}, ""},
      {"the text after the fields", {"x y", Tail::kText}, "0102HELLO", true, {1, 2}, "HELLO"},
      {"text with no fields", {"", Tail::kText}, "|HELLO", true, {}, "|HELLO"},
      {"optional fields all there", {"a [b:1 c:1 d:5]", Tail::kText}, "0111ZZZZZGO", true, {1, 1, 1, 60466175}, "GO"},
      {"optional fields cut short keep those there", {"a [b:1 c:1 d:5]", Tail::kText}, "011", true, {1, 1}, ""},
      {"a bad optional field ends them", {"a [b:1 c:1 d:5]", Tail::kText}, "011-", true, {1, 1}, ""},
      {"a bad last optional field is passed over", {"a [b:1 c:1 d:2]", Tail::kText}, "0111X-GO", true, {1, 1, 1}, "GO"},
      {"a required field missing", {"a [b:1]"}, "", false, {}, ""},
  };
  for (const Case& c : kCases) {
    Arguments a;
    ASSERT_EQ(ReadArguments(c.layout, c.args, a), c.read) << c.name;
    if (!c.read) continue;
    EXPECT_EQ(std::vector<long>(a.v.begin(), a.v.begin() + a.count), c.values) << c.name;
    EXPECT_EQ(a.text, c.text) << c.name;
  }
}

TEST(GrammarTest, PointsFromTwoToTheLimit) {
  const Layout points{"", Tail::kPoints};
  struct Case {
    std::string args;
    std::vector<std::pair<int, int>> points;  // none when the command is dropped
  };
  const std::string kMost = "E8" + std::string(Layout::kMaxPoints * 4, '1');  // 512 points
  const Case kCases[] = {
      {"0201020304", {{1, 2}, {3, 4}}},
      {"020102035", {{1, 2}, {3, 5}}},
      {"0101020304", {}},
      {"03010203", {}},
      {kMost, std::vector<std::pair<int, int>>(Layout::kMaxPoints, {37, 37})},
      {"E9" + kMost.substr(2) + "1111", {}},
  };
  for (const Case& c : kCases) {
    Arguments a;
    std::vector<std::pair<int, int>> got = {{9, 9}};
    EXPECT_EQ(ReadArguments(points, c.args, a, &got), !c.points.empty()) << c.args.substr(0, 12);
    EXPECT_EQ(got, c.points) << c.args.substr(0, 12);
  }
}

// A letter means a command of its level: |B is a bar, |1B a button style.
TEST(GrammarTest, CommandsFoundByLevelAndLetter) {
  ASSERT_NE(LayoutOf("", 'B'), nullptr);
  ASSERT_NE(LayoutOf("1", 'B'), nullptr);
  EXPECT_EQ(LayoutOf("", 'B')->count, 4);
  EXPECT_EQ(LayoutOf("1", 'B')->count, 14);
  EXPECT_EQ(LayoutOf("1", 'W'), nullptr);  // writes a file, which no player does
  EXPECT_EQ(LayoutOf("2", 'B'), nullptr);
  EXPECT_EQ(LayoutOf("", '\xFF'), nullptr);
}

}  // namespace
}  // namespace glidebar::player
