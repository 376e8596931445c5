// SPDX-License-Identifier: GPL-3.0-or-later
// Pastes in every mode against a paste done the plainest way, pixel by
// pixel: images of widths that end inside and on a group of eight pixels,
// at places and with clips that cut them, over a screen of random colours.
#include "player/raster/image.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace glidebar::player {
namespace {

std::uint8_t Plain(PasteMode mode, std::uint8_t under, std::uint8_t over) {
  switch (mode) {
    case PasteMode::kCopy: return over;
    case PasteMode::kXor: return under ^ over;
    case PasteMode::kOr: return under | over;
    case PasteMode::kAnd: return under & over;
    case PasteMode::kNot: return static_cast<std::uint8_t>(~over & 15);
  }
  return over;
}

Image RandomImage(std::mt19937& random, int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  for (int i = 0; i < width * height; ++i) image.pixels.push_back(static_cast<std::uint8_t>(random() % 16));
  return image;
}

TEST(PasteTest, EachModeSetsWhatAPixelByPixelPasteSets) {
  struct Case {
    int width, height, x, y;
    Rect clip;
  };
  const Case kCases[] = {
      {1, 1, 0, 0, Rect{}},
      {7, 3, 5, 9, Rect{}},                         // shorter than a group of eight
      {8, 2, 632, 348, Rect{}},                     // ends on the right edge, cut at the bottom
      {13, 40, 101, 20, Rect{}},                    // a group and a tail
      {640, 350, 0, 0, Rect{}},                     // the whole screen
      {77, 30, 300, 100, Rect{310, 90, 350, 115}},  // clipped on every side
  };
  std::mt19937 random(21);
  for (const Case& c : kCases) {
    const Image image = RandomImage(random, c.width, c.height);
    for (PasteMode mode : {PasteMode::kCopy, PasteMode::kXor, PasteMode::kOr, PasteMode::kAnd, PasteMode::kNot}) {
      Screen screen;
      std::vector<std::uint8_t> row(kWidth);
      for (int y = 0; y < kHeight; ++y) {
        for (std::uint8_t& p : row) p = static_cast<std::uint8_t>(random() % 16);
        screen.SetRow(y, 0, kWidth - 1, row.data());
      }
      std::vector<std::uint8_t> want = screen.pixels();
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
          const int sx = c.x + x, sy = c.y + y;
          if (sy >= kHeight || !c.clip.Contains(sx, sy)) continue;
          std::uint8_t& p = want[static_cast<std::size_t>(sy) * kWidth + sx];
          p = Plain(mode, p, image.At(x, y));
        }
      Paste(screen, image, c.x, c.y, mode, c.clip);
      EXPECT_EQ(screen.pixels(), want) << c.width << " x " << c.height << " at " << c.x << "," << c.y << " mode "
                                       << static_cast<int>(mode);
    }
  }
}

TEST(PasteTest, APasteThatLeavesEveryPixelAsItWasIsNoChange) {
  // Colour 5 pasted onto colour 5, OR with colour 0, AND with colour 15, XOR
  // with 0 and NOT of colour 10.
  struct Case {
    PasteMode mode;
    std::uint8_t image;
  };
  const Case kCases[] = {
      {PasteMode::kCopy, 5}, {PasteMode::kOr, 0}, {PasteMode::kAnd, 15}, {PasteMode::kXor, 0}, {PasteMode::kNot, 10}};
  for (const Case& c : kCases) {
    Screen screen;
    for (int y = 0; y < kHeight; ++y) screen.FillRow(y, 0, kWidth - 1, 5);
    screen.ClearDirty();
    const std::uint64_t before = screen.changes();
    Image image;
    image.width = 99;
    image.height = 20;
    image.pixels.assign(99 * 20, c.image);
    Paste(screen, image, 3, 4, c.mode);
    EXPECT_EQ(screen.changes(), before) << static_cast<int>(c.mode);
    EXPECT_TRUE(screen.dirty().Empty()) << static_cast<int>(c.mode);
    // One pixel that does change is a change.
    image.pixels[98] = static_cast<std::uint8_t>(c.image ^ 15);
    Paste(screen, image, 3, 4, c.mode);
    EXPECT_NE(screen.changes(), before) << static_cast<int>(c.mode);
    EXPECT_EQ(screen.At(101, 4), Plain(c.mode, 5, image.pixels[98])) << static_cast<int>(c.mode);
  }
}

}  // namespace
}  // namespace glidebar::player
