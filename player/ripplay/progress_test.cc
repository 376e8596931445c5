// SPDX-License-Identifier: GPL-3.0-or-later
// The progress bar's time left: right when the play's pace is even, and
// steady when it is not.
#include "player/ripplay/progress.h"

#include <gtest/gtest.h>

#include <cmath>

namespace glidebar::player {
namespace {

constexpr long kTotal = 1000000;
constexpr double kStep = 0.2;  // seconds between two looks, as on a terminal

TEST(TimeLeftTest, AnEvenPaceGivesTheTimeThatIsLeft) {
  TimeLeft left;
  // 100 s of play at an even pace.
  for (double t = kStep; t < 100; t += kStep) {
    const long done = std::lround(t / 100 * kTotal);
    const double says = left.Update(t, done, kTotal);
    if (t < 0.5) {
      EXPECT_LT(says, 0) << "told too soon, at " << t;
    } else {
      EXPECT_NEAR(says, 100 - t, 0.05) << "at " << t;
    }
  }
  EXPECT_EQ(left.Update(100.1, kTotal, kTotal), 0);
}

TEST(TimeLeftTest, NothingIsToldWithoutBytesOrATotal) {
  TimeLeft left;
  EXPECT_LT(left.Update(5, 0, kTotal), 0);
  EXPECT_LT(left.Update(5, 10, 0), 0);
}

// A script whose first part plays ten times faster than the rest: the
// bytes rush ahead, then crawl. The estimate neither jumps to nothing nor
// leaps up: it moves a little each look and ends near the truth.
TEST(TimeLeftTest, AnUnevenPaceMovesTheEstimateSteadily) {
  TimeLeft left;
  // 65 % of the bytes in the first 6.5 s, the rest in 35 s more.
  auto done_at = [](double t) {
    const double share = t < 6.5 ? t / 10 : 0.65 + (t - 6.5) / 100;
    return std::lround(std::min(share, 1.0) * kTotal);
  };
  double before = -1;
  for (double t = kStep; t < 41; t += kStep) {
    const double says = left.Update(t, done_at(t), kTotal);
    if (before >= 0 && says >= 0) {
      // A look a fifth of a second later moves it by seconds at most.
      EXPECT_LT(std::fabs(says - before), 2.5) << "at " << t << ": " << before << " then " << says;
    }
    before = says;
  }
  // By then the slow pace has long been learned: 41.5 s is the end.
  EXPECT_NEAR(left.Update(41, done_at(41), kTotal), 0.5, 1.5);
}

}  // namespace
}  // namespace glidebar::player
