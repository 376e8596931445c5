// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/colors.h"

#include <gtest/gtest.h>

#include <vector>

namespace glidebar::player {
namespace {

// A colour number, the palette slot's master colour (or -1 for the
// default palette) and the bytes it must show as.
struct ColorCase {
  const char* name;
  std::uint8_t color;
  int master;
  std::uint8_t r, g, b;
};

TEST(ColorsTest, PixelsShowThroughThePalette) {
  // The master colours with a slot show how levels add up: 4 gives red 0xAA, 0x38 gives 0x55 in
  // all three channels, and 63, which is 0x38 + 7, gives 0xFF.
  const ColorCase cases[] = {
      {"black", 0, -1, 0x00, 0x00, 0x00},
      {"brown, not dark yellow", 6, -1, 0xAA, 0x55, 0x00},
      {"light blue", 9, -1, 0x55, 0x55, 0xFF},
      {"yellow", 14, -1, 0xFF, 0xFF, 0x55},
      {"white", 15, -1, 0xFF, 0xFF, 0xFF},
      {"slot 1 set to white", 1, 63, 0xFF, 0xFF, 0xFF},
      {"slot 15 set to dark red", 15, 4, 0xAA, 0x00, 0x00},
      {"slot 0 set to a master colour of low bits only", 0, 0x38, 0x55, 0x55, 0x55},
  };
  for (const ColorCase& c : cases) {
    Screen screen;
    if (c.master >= 0) screen.SetPalette(c.color, c.master);
    screen.Set(3, 2, c.color);
    std::uint8_t rgba[4] = {};
    // Corners are inclusive, so equal corners make a rectangle of one pixel, and four bytes hold
    // it.
    ToRgba(screen, Rect{3, 2, 3, 2}, rgba, 4);
    EXPECT_EQ(rgba[0], c.r) << c.name;
    EXPECT_EQ(rgba[1], c.g) << c.name;
    EXPECT_EQ(rgba[2], c.b) << c.name;
    EXPECT_EQ(rgba[3], 0xFF) << c.name;
    // The packed form is checked against the same literal bytes, which lets the next test use
    // PaletteArgb for its expected values.
    const std::uint32_t argb = PaletteArgb(screen)[c.color];
    EXPECT_EQ(argb, 0xFF000000u | c.r << 16 | c.g << 8 | c.b) << c.name;
  }
}

TEST(ColorsTest, ARectangleLandsAtItsStrideAndNothingElseIsWritten) {
  Screen screen;
  // The colour goes up by 1 to the right and by 3 downwards, so a shifted or transposed copy
  // shows. Pixel (637, 347) has 1678 % 16 = 14, its right neighbour 15, the one below it 1.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) screen.Set(x, y, static_cast<std::uint8_t>((x + 3 * y) % 16));
  const Rect r{637, 347, 639, 349};  // the corner: the last pixel of the screen included
  const int stride = 5 * 4;          // two pixels' room to spare on each row
  // The filler 0xEE is no level an EGA colour can have (00, 55, AA, FF), so a surviving filler
  // byte cannot be mistaken for a pixel.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(stride) * 3, 0xEE);
  ToRgba(screen, r, out.data(), stride);
  const auto argb = PaletteArgb(screen);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 5; ++col) {
      const std::uint8_t* p = &out[static_cast<std::size_t>(row * stride + col * 4)];
      if (col >= 3) {
        EXPECT_EQ(p[0], 0xEE) << "written past the rectangle at row " << row;
        continue;
      }
      const std::uint32_t want = argb[screen.At(r.x0 + col, r.y0 + row)];
      EXPECT_EQ(p[0], (want >> 16) & 0xFF) << row << "," << col;
      EXPECT_EQ(p[1], (want >> 8) & 0xFF) << row << "," << col;
      EXPECT_EQ(p[2], want & 0xFF) << row << "," << col;
    }
  }
}

}  // namespace
}  // namespace glidebar::player
