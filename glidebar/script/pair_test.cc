// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/script/pair.h"

#include <gtest/gtest.h>

namespace glidebar::script {
namespace {

// Undoes one digit of a pair; the comparison works because the ASCII digits sort before the
// capital letters.
int DigitValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

TEST(PairTest, KnownValues) {
  struct Case {
    float x;
    const char* pair;
  };
  // Ties depend on the slot, which is the remainder plus 1: 35.5 gives 36.5, which goes to the
  // even 36 and stays 0Z, while 35.51 gives 36.51, which goes to 37 and carries to 10.
  const Case kCases[] = {
      {10, "0A"},
      {35, "0Z"},
      {36, "10"},
      {200, "5K"},
      {190, "5A"},
      {210, "5U"},
      {620, "H8"},
      {610, "GY"},
      {80, "28"},
      {70, "1Y"},
      {0, "00"},
      {1295, "ZZ"},
      // Fractions round the remainder's slot half to even.
      {52.5f, "1H"},
      {42.5f, "17"},
      {62.5f, "1R"},
      {57.5f, "1L"},
      {55.5f, "1J"},
      {45.5f, "19"},
      {65.5f, "1T"},
      {35.5f, "0Z"},
      // A remainder past 35.5 carries into the first digit.
      {35.59f, "10"},
      {71.59f, "20"},
      {35.51f, "10"},
      // The magnitude of a negative value.
      {-200, "5K"},
      {-52.5f, "1H"},
  };
  for (const Case& c : kCases) EXPECT_EQ(PAIR(c.x), c.pair) << "PAIR(" << c.x << ")";
}

TEST(PairTest, EveryWholeValueIsItsBase36Form) {
  // Two base-36 digits end at 36 * 36 - 1 = 1295.
  for (int v = 0; v < 1296; ++v) {
    std::string p = PAIR(static_cast<float>(v));
    ASSERT_EQ(p.size(), 2u) << v;
    EXPECT_EQ(DigitValue(p[0]) * 36 + DigitValue(p[1]), v) << p;
  }
}

TEST(PairTest, FractionsGiveTwoDigitsOfANearbyWholeValue) {
  for (int tenths = 0; tenths < 6500; ++tenths) {
    float x = static_cast<float>(tenths) / 10.0f;
    std::string p = PAIR(x);
    ASSERT_EQ(p.size(), 2u) << x;
    int value = DigitValue(p[0]) * 36 + DigitValue(p[1]);
    // A tie lies exactly 0.5 away, as 52.5 does from 1H (53), so the bound must include 0.5.
    EXPECT_LE(std::abs(value - x), 0.5f) << x << " gave " << p;
  }
}

TEST(PairTest, RoundIndexTiesGoToEven) {
  // 17.5 and 22.5 are the slots of 52.5 and 57.5 in KnownValues, and 36.5 is the tie that must not
  // carry.
  const double kIn[] = {0.5, 1.5, 2.5, 17.5, 22.5, 36.5, 2.4999, 2.5001};
  const double kOut[] = {0, 2, 2, 18, 22, 36, 2, 3};
  for (std::size_t i = 0; i < std::size(kIn); ++i) EXPECT_EQ(RoundIndex(kIn[i]), kOut[i]) << kIn[i];
}

}  // namespace
}  // namespace glidebar::script
