// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/window/layout.h"

#include <gtest/gtest.h>

namespace glidebar::player {
namespace {

// Checks the layout arithmetic in both directions: FitWindowLayout from a window's size to scale
// and corner, then ScreenPixel from a window pixel back to the screen. The second test sets its
// layout by hand, so it doesn't depend on the fitting.
TEST(LayoutTest, TheLargestWholeScaleThatFitsInTheMiddle) {
  struct Case {
    int width, height;
    bool aspect;
    int scale, x, y;
  };
  // At 1279 wide, scale 2 would need 1280, so the scale stays 1 and x is (1279 - 640) / 2 = 319,
  // rounded down. In 320 x 200 the margins come out negative and are held at 0.
  const Case kCases[] = {
      {640, 350, false, 1, 0, 0},     {1279, 700, false, 1, 319, 175},
      {1280, 700, false, 2, 0, 0},    {1920, 1080, false, 3, 0, 15},
      {1920, 1080, true, 2, 320, 60}, {1920, 1440, true, 3, 0, 0},
      {320, 200, false, 1, 0, 0},     {100000, 100000, false, kMostWindowScale, 44880, 47200},
  };
  for (const Case& c : kCases) {
    const WindowLayout l = FitWindowLayout(c.width, c.height, c.aspect);
    EXPECT_EQ(l.geometry.scale, c.scale) << c.width << "x" << c.height;
    EXPECT_EQ(l.x, c.x) << c.width << "x" << c.height;
    EXPECT_EQ(l.y, c.y) << c.width << "x" << c.height;
  }
}

// Every picture row leads back to the screen row it shows, and the corners
// and the black border to no pixel.
TEST(LayoutTest, WindowPixelsLeadBackToTheirScreenPixel) {
  for (bool aspect : {false, true}) {
    for (int scale : {1, 2, 3}) {
      WindowLayout l;
      l.geometry = Geometry{scale, aspect};
      // Unequal, nonzero margins, so that a swapped or forgotten offset shows.
      l.x = 7, l.y = 5;
      for (int y = 0; y < kHeight; ++y) {
        for (int row = l.geometry.FirstRow(y); row < l.geometry.FirstRow(y + 1); ++row) {
          // The last window pixel of column 639: at scale 3 that is 1919, and 1919 / 3 still gives
          // 639.
          ASSERT_EQ(l.ScreenPixel(l.x + 639 * scale + scale - 1, l.y + row), std::make_pair(639, y))
              << "scale " << scale << " aspect " << aspect << " row " << row;
        }
      }
      EXPECT_EQ(l.ScreenPixel(l.x, l.y), std::make_pair(0, 0));
      EXPECT_EQ(l.ScreenPixel(l.x - 1, l.y), std::make_pair(-1, -1));
      EXPECT_EQ(l.ScreenPixel(l.x, l.y - 1), std::make_pair(-1, -1));
      EXPECT_EQ(l.ScreenPixel(l.x + l.geometry.width(), l.y), std::make_pair(-1, -1));
      EXPECT_EQ(l.ScreenPixel(l.x, l.y + l.geometry.height()), std::make_pair(-1, -1));
    }
  }
}

}  // namespace
}  // namespace glidebar::player
