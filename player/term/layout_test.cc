// SPDX-License-Identifier: GPL-3.0-or-later
// The picture's place in the terminal and the grid the cells are drawn
// from: the fit for terminals of every shape, the way back from the mouse,
// the pixels at whole scales, and the cells a change reaches.
#include <gtest/gtest.h>

#include <random>

#include "player/term/grid.h"
#include "player/term/layout.h"

namespace glidebar::player {
namespace {

struct FitCase {
  const char* name;
  TermSize size;
  bool graphics, aspect;
  int spare;
  // What the layout must be: cells from (col0, row0), cols × rows; the
  // picture's pixels in the grid.
  int col0, row0, cols, rows, pic_w, pic_h;
};

TEST(FitPicture, TerminalsOfEveryShape) {
  const FitCase kCases[] = {
      // Symbols: cells twice as tall as wide unless the terminal says.
      {"80x24 symbols, as wide as it goes", {80, 24, 0, 0}, false, false, 0, 0, 0, 80, 22, 640, 176},
      {"a tall terminal: centred rows", {200, 70, 0, 0}, false, false, 0, 0, 7, 200, 55, 1600, 440},
      {"a wide terminal: centred columns", {300, 40, 0, 0}, false, false, 0, 78, 0, 143, 39, 1144, 312},
      {"cells of the terminal's own shape", {100, 30, 10, 30}, false, false, 0, 0, 5, 100, 18, 800, 144},
      {"4:3 symbols", {80, 24, 0, 0}, false, true, 0, 9, 0, 61, 23, 488, 184},
      // Images: whole multiples of 640 × 350 where they fit.
      {"80x24 of 10x20 pixels: scale 1", {80, 24, 10, 20}, true, false, 0, 8, 2, 64, 18, 640, 350},
      {"large: scale 3", {200, 60, 10, 20}, true, false, 1, 4, 2, 192, 53, 1920, 1050},
      {"the spare row can lower the scale", {128, 36, 10, 20}, true, false, 1, 32, 8, 64, 18, 640, 350},
      {"small: smaller than the screen", {40, 12, 8, 16}, true, false, 0, 0, 0, 40, 11, 320, 175},
      {"4:3 images", {160, 50, 10, 20}, true, true, 0, 16, 0, 128, 48, 1280, 960},
      {"no cell size said: the fallback", {100, 30, 0, 0}, true, false, 0, 18, 5, 64, 18, 640, 350},
      {"one cell", {1, 1, 0, 0}, false, false, 0, 0, 0, 1, 1, 8, 8},
      // Sizes past any terminal's: bounded, the picture no larger than it can use.
      {"10000 x 10000 cells: scale 4 at most", {10000, 10000, 10, 20}, true, false, 0, 1920, 2012, 256, 70, 2560, 1400},
      {"10000 x 10000 cells of symbols: 2 x 2 pixels a cell",
       {10000, 10000, 0, 0},
       false,
       false,
       0,
       1888,
       2003,
       320,
       88,
       2560,
       704},
      {"cells of 999999 pixels", {80, 24, 999999, 999999}, true, false, 0, 35, 8, 10, 6, 2560, 1400},
      {"cells 999999 pixels wide, 1 tall", {80, 24, 999999, 1}, false, false, 0, 39, 0, 1, 23, 8, 184},
  };
  for (const FitCase& c : kCases) {
    const Layout l = FitPicture(c.size, c.graphics, c.aspect, c.spare);
    EXPECT_EQ(l.col0, c.col0) << c.name;
    EXPECT_EQ(l.row0, c.row0) << c.name;
    EXPECT_EQ(l.cols, c.cols) << c.name;
    EXPECT_EQ(l.rows, c.rows) << c.name;
    EXPECT_EQ(l.pic_w, c.pic_w) << c.name;
    EXPECT_EQ(l.pic_h, c.pic_h) << c.name;
    // The picture stays clear of the status line and inside its cells.
    EXPECT_LE(l.col0 + l.cols, l.term_cols) << c.name;
    if (l.status_row >= 0) {
      EXPECT_LE(l.row0 + l.rows + c.spare, l.status_row) << c.name;
    }
    EXPECT_LE(l.pic_w, l.grid_w()) << c.name;
    EXPECT_LE(l.pic_h, l.grid_h()) << c.name;
    EXPECT_GT(l.pic_w, l.grid_w() - l.cell_w) << c.name << ": a column of cells left empty";
  }
}

TEST(FitPicture, MouseCellsAndPixelsToScreenPixels) {
  // Symbols, 80x24: 80 cells across 640 pixels, 22 rows for 350.
  const Layout sym = FitPicture({80, 24, 0, 0}, false, false);
  int x, y;
  ASSERT_TRUE(sym.CellToScreen(1, 1, &x, &y));
  EXPECT_EQ(x, 4);  // the middle of the first cell
  EXPECT_EQ(y, 7);
  ASSERT_TRUE(sym.CellToScreen(80, 22, &x, &y));
  EXPECT_EQ(x, 636);
  EXPECT_EQ(y, 342);
  EXPECT_FALSE(sym.CellToScreen(1, 23, &x, &y)) << "below the picture";
  EXPECT_FALSE(sym.CellToScreen(0, 1, &x, &y));

  // Images at scale 2, placed from cell (4, 2) of 10x20 pixels: pixel
  // reports name the screen pixel exactly.
  const Layout img = FitPicture({136, 40, 10, 20}, true, false, 1);
  ASSERT_EQ(img.pic_w, 1280);
  const int left = img.col0 * 10 + 1, top = img.row0 * 20 + 1;  // the mouse counts from 1
  ASSERT_TRUE(img.PixelToScreen(left, top, &x, &y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  ASSERT_TRUE(img.PixelToScreen(left + 1279, top + 699, &x, &y));
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 349);
  ASSERT_TRUE(img.PixelToScreen(left + 2 * 321, top + 2 * 123 + 1, &x, &y));
  EXPECT_EQ(x, 321);
  EXPECT_EQ(y, 123);
  EXPECT_FALSE(img.PixelToScreen(left + 1280, top, &x, &y)) << "right of the picture";
  EXPECT_FALSE(img.PixelToScreen(left - 1, top, &x, &y)) << "left of the picture";

  // 4:3: the 480 rows map back onto the screen's 350.
  const Layout tall = FitPicture({64, 25, 10, 20}, true, true);
  ASSERT_EQ(tall.pic_h, 480);
  ASSERT_TRUE(tall.PixelToScreen(tall.col0 * 10 + 1, tall.row0 * 20 + 480, &x, &y));
  EXPECT_EQ(y, 349);
}

Picture RandomPicture(std::mt19937& rng) {
  Picture p;
  for (std::uint8_t& px : p.pixels) px = static_cast<std::uint8_t>(rng() % 16);
  for (int i = 0; i < 16; ++i)
    p.colors[static_cast<std::size_t>(i)] = MasterColor(kDefaultPalette[static_cast<std::size_t>(i)]);
  return p;
}

std::vector<std::uint8_t> Grid(const Layout& l, const Picture& p) {
  PixelGrid g(l);
  g.Draw(p, g.All());
  return std::vector<std::uint8_t>(g.rgb(), g.rgb() + static_cast<std::size_t>(g.stride()) * l.grid_h());
}

TEST(PixelGrid, WholeScalesRepeatEachScreenPixel) {
  std::mt19937 rng(5);
  const Picture p = RandomPicture(rng);
  for (bool aspect : {false, true}) {
    const Layout l = FitPicture({256, 100, 5, 10}, true, aspect);  // scale 2
    ASSERT_EQ(l.pic_w, 1280);
    const std::vector<std::uint8_t> g = Grid(l, p);
    for (int gy = 0; gy < l.pic_h; gy += 7) {
      for (int gx = 0; gx < l.pic_w; gx += 3) {
        const int y = ScreenRowOf(gy / 2, aspect);
        const Rgb want = p.colors[p.pixels[static_cast<std::size_t>(y) * kWidth + gx / 2]];
        const std::uint8_t* got = &g[(static_cast<std::size_t>(gy) * l.grid_w() + gx) * 3];
        ASSERT_EQ(got[0], want.r) << gx << "," << gy << (aspect ? " 4:3" : "");
        ASSERT_EQ(got[1], want.g);
        ASSERT_EQ(got[2], want.b);
      }
    }
  }
}

TEST(PixelGrid, ShrunkPicturesAverageWhatTheyCover) {
  // Stripes of white and black one pixel wide average to grey, not to
  // whichever stripe a sample would hit.
  Picture p;
  for (int i = 0; i < 16; ++i)
    p.colors[static_cast<std::size_t>(i)] = MasterColor(kDefaultPalette[static_cast<std::size_t>(i)]);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) p.pixels[static_cast<std::size_t>(y) * kWidth + x] = x % 2 ? 15 : 0;
  const Layout l = FitPicture({40, 12, 8, 16}, true, false);  // half size
  ASSERT_EQ(l.pic_w, 320);
  const std::vector<std::uint8_t> g = Grid(l, p);
  for (int gx = 0; gx < l.pic_w; gx += 13) EXPECT_NEAR(g[static_cast<std::size_t>(gx) * 3], 128, 1) << gx;
}

TEST(PixelGrid, ChangesReachOnlyTheCellsNamed) {
  // For each layout and changed rectangle: every grid pixel a change
  // moves lies in CellsOf, and CellsOf is no more than the change's cells
  // and one more on each side.
  const Layout kLayouts[] = {
      FitPicture({80, 24, 0, 0}, false, false),    // symbols, shrunk rows
      FitPicture({213, 60, 0, 0}, false, true),    // symbols, grown, 4:3
      FitPicture({136, 40, 10, 20}, true, false),  // images, scale 2
      FitPicture({50, 15, 9, 18}, true, true),     // images, shrunk, 4:3
  };
  const Rect kChanges[] = {{0, 0, 0, 0},       {639, 349, 639, 349}, {100, 30, 107, 43},
                           {0, 200, 639, 213}, {317, 0, 317, 349},   {0, 0, 639, 349}};
  std::mt19937 rng(9);
  for (const Layout& l : kLayouts) {
    PixelGrid grid(l);
    for (const Rect& r : kChanges) {
      const Picture a = RandomPicture(rng);
      Picture b = a;
      for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
          b.pixels[static_cast<std::size_t>(y) * kWidth + x] =
              static_cast<std::uint8_t>((a.pixels[static_cast<std::size_t>(y) * kWidth + x] + 1) % 16);
      const std::vector<std::uint8_t> ga = Grid(l, a), gb = Grid(l, b);
      const CellRect cells = grid.CellsOf(r);
      for (int gy = 0; gy < l.grid_h(); ++gy) {
        for (int gx = 0; gx < l.grid_w(); ++gx) {
          const std::size_t i = (static_cast<std::size_t>(gy) * l.grid_w() + gx) * 3;
          if (ga[i] == gb[i] && ga[i + 1] == gb[i + 1] && ga[i + 2] == gb[i + 2]) continue;
          const int c = gx / l.cell_w, row = gy / l.cell_h;
          ASSERT_TRUE(c >= cells.c0 && c <= cells.c1 && row >= cells.r0 && row <= cells.r1)
              << "layout " << l.cols << "x" << l.rows << ": pixel " << gx << "," << gy << " changed outside "
              << cells.c0 << "," << cells.r0 << " to " << cells.c1 << "," << cells.r1;
        }
      }
      const double cells_per_x = static_cast<double>(l.cols) / kWidth;
      EXPECT_LE(cells.c1 - cells.c0 + 1, static_cast<int>((r.x1 - r.x0 + 1) * cells_per_x) + 3);
    }
  }
}

}  // namespace
}  // namespace glidebar::player
