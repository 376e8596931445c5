// SPDX-License-Identifier: GPL-3.0-or-later
// A play's warnings gathered: one line a kind, with the count of the rest.
#include "player/ripplay/warnings.h"

#include <gtest/gtest.h>

namespace glidebar::player {
namespace {

TEST(WarningTallyTest, OneLineAKindInTheOrderTheKindsCame) {
  WarningTally tally;
  EXPECT_TRUE(tally.Lines().empty());
  tally.Add("icon not found", "icon A.ICN not found");
  tally.Add("font refused", "font X.CHR refused");
  // These 1,234 differ in message but share the kind of A.ICN, whose warning came first and is not
  // counted, hence "1,234 more" and not 1,235.
  for (int i = 0; i < 1234; ++i) tally.Add("icon not found", "icon B" + std::to_string(i) + ".ICN not found");
  tally.Add("icon not read", "icon C.ICN not read");
  // Coming after a third kind, this still joins the second line, as a kind keeps the place of its
  // first warning.
  tally.Add("font refused", "font Y.CHR refused");
  EXPECT_EQ(tally.Lines(), (std::vector<std::string>{"icon A.ICN not found, and 1,234 more",
                                                     "font X.CHR refused, and 1 more", "icon C.ICN not read"}));
}

TEST(WarningTallyTest, CountsHaveCommasBetweenThousands) {
  // Three and six digits are the edges: a full leading group must not get a comma before it.
  const std::pair<unsigned long, const char*> kCases[] = {
      {0, "0"},          {7, "7"},           {999, "999"},          {1000, "1,000"},
      {43477, "43,477"}, {100000, "100,000"}, {1234567, "1,234,567"},
  };
  for (const auto& [n, text] : kCases) EXPECT_EQ(WithCommas(n), text) << n;
}

}  // namespace
}  // namespace glidebar::player
