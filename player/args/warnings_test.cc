// SPDX-License-Identifier: GPL-3.0-or-later
// A play's warnings gathered: one line a kind, with the count of the rest,
// a kind told once however often the script is played; the check for a
// RIP command; each missing font named once a run.
#include "player/args/warnings.h"

#include <gtest/gtest.h>

#include "player/text/font_library.h"

namespace glidebar::player {
namespace {

TEST(WarningTallyTest, OneLineAKindInTheOrderTheKindsCame) {
  WarningTally tally;
  EXPECT_TRUE(tally.Take().empty());
  tally.Add("icon not found", "icon A.ICN not found");
  tally.Add("font refused", "font X.CHR refused");
  for (int i = 0; i < 1234; ++i) tally.Add("icon not found", "icon B" + std::to_string(i) + ".ICN not found");
  tally.Add("icon not read", "icon C.ICN not read");
  tally.Add("font refused", "font Y.CHR refused");
  EXPECT_EQ(tally.Take(), (std::vector<std::string>{"icon A.ICN not found, and 1,234 more",
                                                    "font X.CHR refused, and 1 more", "icon C.ICN not read"}));
}

TEST(WarningTallyTest, AKindTakenIsNotToldAgain) {
  WarningTally tally;
  tally.Add("icon not found", "icon A.ICN not found");
  tally.Add("icon not found", "icon B.ICN not found");
  EXPECT_EQ(tally.Take(), (std::vector<std::string>{"icon A.ICN not found, and 1 more"}));
  // Played again from the start: the same kind, and a new one.
  tally.Add("icon not found", "icon A.ICN not found");
  tally.Add("SAUCE", "SAUCE record ignored");
  tally.Add("SAUCE", "SAUCE record ignored");
  EXPECT_EQ(tally.Take(), (std::vector<std::string>{"SAUCE record ignored, and 1 more"}));
  EXPECT_TRUE(tally.Take().empty());
}

TEST(NotRipscripWarningTest, ARipCommandAnywhereInTheStart) {
  const std::string kWarning = "not RIPscrip (no \"!|\" in its first 4 KiB); played as it is";
  const std::pair<std::string, std::string> kCases[] = {
      {"!|*", ""},
      {"text first\r\n!|c0F", ""},
      {"\x01|e", ""},
      {"\x02|e", ""},
      {"", kWarning},
      {"\x7f"
       "ELF\x02\x01",
       kWarning},
      {"!", kWarning},
      {"| !", kWarning},
  };
  for (const auto& [start, warning] : kCases) EXPECT_EQ(NotRipscripWarning(start), warning) << start;
}

TEST(FontsSaidTest, EachFontNamedOnceARun) {
  FontsSaid said({"fonts"});
  EXPECT_EQ(said.Warning({"TRIP.CHR", "SANS.CHR"}), MissingFontsWarning({"TRIP.CHR", "SANS.CHR"}, {"fonts"}));
  EXPECT_EQ(said.Warning({"SANS.CHR", "LCOM.CHR"}), MissingFontsWarning({"LCOM.CHR"}, {"fonts"}));
  EXPECT_EQ(said.Warning({"TRIP.CHR"}), "");
  EXPECT_EQ(said.Warning({}), "");
}

TEST(WarningTallyTest, CountsHaveCommasBetweenThousands) {
  const std::pair<unsigned long, const char*> kCases[] = {
      {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {43477, "43,477"}, {100000, "100,000"}, {1234567, "1,234,567"},
  };
  for (const auto& [n, text] : kCases) EXPECT_EQ(WithCommas(n), text) << n;
}

}  // namespace
}  // namespace glidebar::player
