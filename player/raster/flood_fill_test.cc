// SPDX-License-Identifier: GPL-3.0-or-later
// The flood fill against a fill done the plainest way, pixel by pixel, on
// screens of random walls, of blocks whose rows have the same walls for
// long stretches, and of serpentines that a search winds through row by
// row: the same pixels painted and the same changed rectangle, in
// viewports of every shape, with patterns that hold the border colour, and
// fill after fill on one screen (so a region found once is found again
// only when it may have changed, and walls worked out once are taken again
// only while the fills keep them).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "player/raster/raster.h"

namespace glidebar::player {
namespace {

struct Expected {
  std::vector<std::uint8_t> pixels;
  Rect dirty = Rect::None();
  std::vector<bool> region;
};

// The runs of the region `in` that the terminal paints: the seed's, and a
// run above or below one painted when it holds a pixel beside that run
// (but in the viewport's first and last columns) that does not already
// show what the tile lays there.
std::vector<bool> RunsTaken(const Screen& screen, const Rect& v, int sx, int sy, const std::vector<bool>& in,
                            const Tile& tile) {
  std::vector<bool> taken(in.size(), false);
  auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * kWidth + x; };
  std::vector<std::array<int, 3>> runs;  // row, first and last column
  auto take = [&](int x, int y) {
    if (!in[at(x, y)] || taken[at(x, y)]) return;
    int x0 = x, x1 = x;
    while (x0 > v.x0 && in[at(x0 - 1, y)]) --x0;
    while (x1 < v.x1 && in[at(x1 + 1, y)]) ++x1;
    for (int i = x0; i <= x1; ++i) taken[at(i, y)] = true;
    runs.push_back({y, x0, x1});
  };
  take(sx, sy);
  while (!runs.empty()) {
    const auto [y, x0, x1] = runs.back();
    runs.pop_back();
    for (const int n : {y - 1, y + 1})
      for (int x = std::max(x0, v.x0 + 1); x <= std::min(x1, v.x1 - 1) && n >= v.y0 && n <= v.y1; ++x)
        if (screen.At(x, n) != tile.Row(n)[x]) take(x, n);
  }
  return taken;
}

// A pixel joins the region from beside it in its row, or from above or
// below but for the viewport's first and last columns; of the region, the
// runs the terminal takes are painted.
Expected PlainFill(const Screen& screen, const Rect& v, int sx, int sy, std::uint8_t wall, const Tile& tile) {
  Expected out{screen.pixels()};
  out.region.assign(static_cast<std::size_t>(kWidth) * kHeight, false);
  std::vector<bool>& in = out.region;
  auto at = [&](int x, int y) { return screen.At(x, y); };
  if (!v.Contains(sx, sy) || at(sx, sy) == wall) return out;
  std::vector<std::pair<int, int>> todo{{sx, sy}};
  in[static_cast<std::size_t>(sy) * kWidth + sx] = true;
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    auto visit = [&](int nx, int ny) {
      if (!v.Contains(nx, ny) || at(nx, ny) == wall) return;
      const std::size_t i = static_cast<std::size_t>(ny) * kWidth + nx;
      if (in[i]) return;
      in[i] = true;
      todo.push_back({nx, ny});
    };
    visit(x - 1, y);
    visit(x + 1, y);
    if (x != v.x0 && x != v.x1) {
      visit(x, y - 1);
      visit(x, y + 1);
    }
  }
  in = RunsTaken(screen, v, sx, sy, in, tile);
  // Each run of the region that changes counts whole in the changed
  // rectangle.
  for (int y = v.y0; y <= v.y1; ++y) {
    for (int x = v.x0; x <= v.x1;) {
      if (!in[static_cast<std::size_t>(y) * kWidth + x]) {
        ++x;
        continue;
      }
      const int start = x;
      bool changed = false;
      for (; x <= v.x1 && in[static_cast<std::size_t>(y) * kWidth + x]; ++x) {
        const std::uint8_t c = tile.Row(y)[x];
        changed = changed || out.pixels[static_cast<std::size_t>(y) * kWidth + x] != c;
        out.pixels[static_cast<std::size_t>(y) * kWidth + x] = c;
      }
      if (!changed) continue;
      out.dirty = Rect{std::min(out.dirty.x0, start), std::min(out.dirty.y0, y), std::max(out.dirty.x1, x - 1),
                       std::max(out.dirty.y1, y)};
    }
  }
  return out;
}

TEST(FloodFillTest, PaintsWhatAPlainFillPaints) {
  std::mt19937 random(1234);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 48; ++round) {
    Screen screen;
    Raster raster(screen);
    // Walls of colour 15 (and some of 14) in blobs, lines and dots, over
    // pixels of colours 0 to 3; or, two rounds in three, in blocks and long
    // lines, so that many rows have the same walls.
    const bool blocks = round % 3 != 0;
    const int density = 1 + below(40);
    for (int y = 0; y < kHeight; ++y) {
      std::array<std::uint8_t, kWidth> row;
      for (std::uint8_t& p : row) {
        const int r = below(100);
        p = static_cast<std::uint8_t>(!blocks && r < density ? 15 : !blocks && r < density + 3 ? 14 : r % 4);
      }
      screen.SetRow(y, 0, kWidth - 1, row.data());
    }
    for (int k = blocks ? 1 + below(8) : 0; k > 0; --k) {
      const int x0 = below(kWidth), y0 = below(kHeight);
      const int x1 = std::min(kWidth - 1, x0 + below(120)), y1 = std::min(kHeight - 1, y0 + below(120));
      const bool outline = below(2) == 0;
      const std::uint8_t c = below(4) == 0 ? 14 : 15;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          if (!outline || y == y0 || y == y1 || x == x0 || x == x1) screen.Set(x, y, c);
      // and lines across the screen, which part it into regions
      for (int x = 0; x < kWidth && k % 2 == 0; ++x) screen.Set(x, y0, 15);
      for (int y = 0; y < kHeight && k % 3 == 0; ++y) screen.Set(x0, y, 15);
    }
    for (int k = below(6); k > 0; --k) {
      const int y = below(kHeight), x0 = below(kWidth), x1 = below(kWidth);
      for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) screen.Set(x, y, 15);
      const int x = below(kWidth), y0 = below(kHeight), y1 = below(kHeight);
      for (int yy = std::min(y0, y1); yy <= std::max(y0, y1); ++yy) screen.Set(x, yy, 15);
    }
    // A serpentine: walls a few pixels apart in a frame, each open at its
    // top or its bottom end in turn, so that a region winds through the
    // same rows again and again; the first fills and the one after a pixel
    // changed start in it.
    const bool serpentine = round % 6 == 5;
    const int step = 2 + below(3), top = below(40), bottom = kHeight - 1 - below(40);
    const int first = below(20), last = kWidth - 1 - below(40);
    if (serpentine) {
      for (int y = top; y <= bottom; ++y)
        for (int x = first; x <= last; ++x) screen.Set(x, y, static_cast<std::uint8_t>((x ^ y) & 3));
      for (int x = first; x <= last; ++x) screen.Set(x, top, 15), screen.Set(x, bottom, 15);
      for (int y = top; y <= bottom; ++y) screen.Set(first, y, 15), screen.Set(last, y, 15);
      for (int x = first + step; x < last; x += step) {
        const int gap = (x - first) / step % 2 == 0 ? top + 1 : bottom - 1;
        for (int y = top; y <= bottom; ++y)
          if (y != gap) screen.Set(x, y, 15);
      }
    }
    if (round % 4 == 0) {
      const int x0 = below(kWidth - 1), y0 = below(kHeight - 1);
      raster.SetViewport(x0, y0, x0 + 1 + below(kWidth - 1 - x0), y0 + 1 + below(kHeight - 1 - y0));
    } else if (round % 4 == 1) {
      // One to three columns wide: every column or all but one an edge.
      const int x0 = below(kWidth - 3);
      raster.SetViewport(x0, 0, x0 + below(3), kHeight - 1);
    }
    const Rect v = raster.viewport();
    std::vector<bool> last_region;
    // Seven fills that change the walls or the region between them, then
    // fills at random seeds, which keep the walls as they are.
    for (int fill = 0; fill < (blocks ? 16 : 9); ++fill) {
      // Fills again at the same seed (the region found before may be
      // taken again), after a pixel changed, with patterns holding the
      // border colour (after which the region is not the one found), and
      // with another border colour.
      int sx = below(v.x1 - v.x0 + 1), sy = below(v.y1 - v.y0 + 1);
      if (fill == 2 || fill == 4) sx = 3 % (v.x1 - v.x0 + 1), sy = 3 % (v.y1 - v.y0 + 1);
      if (serpentine && (fill == 0 || fill == 3) && v.Contains(first + 1, top + 1))
        sx = first + 1 - v.x0, sy = top + 1 - v.y0;
      // Later, a seed outside the last region, when a few tries find one.
      for (int tries = 0;
           fill > 6 && tries < 20 && last_region[static_cast<std::size_t>((sy + v.y0) * kWidth + sx + v.x0)]; ++tries)
        sx = below(v.x1 - v.x0 + 1), sy = below(v.y1 - v.y0 + 1);
      if (fill == 3) screen.Set(v.x0 + below(v.x1 - v.x0 + 1), v.y0 + below(v.y1 - v.y0 + 1), 15);
      if (fill == 5) {
        // A pixel of the last region that its pattern did not wall in.
        for (int i = 0; i < kWidth * kHeight; ++i)
          if (last_region[static_cast<std::size_t>(i)] && screen.pixels()[static_cast<std::size_t>(i)] != 15) {
            sx = i % kWidth - v.x0, sy = i / kWidth - v.y0;
            break;
          }
      }
      const std::uint8_t wall = fill == 6 ? 14 : 15;
      std::array<std::uint8_t, 8> rows;
      for (auto& row : rows) row = static_cast<std::uint8_t>(below(256));
      if (fill == 1) rows.fill(0xFF);
      raster.SetFillPattern(rows, fill == 4 ? wall : 4 + below(10));
      const Expected want = PlainFill(screen, v, sx + v.x0, sy + v.y0, wall, raster.fill());
      screen.ClearDirty();
      raster.FloodFill(sx, sy, wall);
      ASSERT_EQ(screen.pixels(), want.pixels) << "round " << round << " fill " << fill;
      last_region = want.region;
      const Rect& got = screen.dirty();
      EXPECT_TRUE(got == want.dirty) << "round " << round << " fill " << fill << ": changed " << got.x0 << "," << got.y0
                                     << " to " << got.x1 << "," << got.y1 << ", not " << want.dirty.x0 << ","
                                     << want.dirty.y0 << " to " << want.dirty.x1 << "," << want.dirty.y1;
    }
  }
}

// A fill starts no run in the row above or below from a pixel that already
// shows what it lays there: a line across a box in a solid fill's own
// colour, or on a pattern's solid row, stops it; a line of another colour,
// on a row the pattern lays only partly, or along the fill's way, is crossed.
TEST(FloodFillTest, StopsAtALineThatAlreadyLooksFilled) {
  struct Case {
    const char* name;
    int pattern;
    std::uint8_t line;
    bool vertical;
    int y;  // the line's row
    bool crossed;
  } const cases[] = {
      {"the fill's colour across", 1, 8, false, 150, false}, {"another colour across", 1, 12, false, 150, true},
      {"the fill's colour along", 1, 8, true, 0, true},      {"a hatch's solid row", 7, 8, false, 152, false},
      {"a hatch's open row", 7, 8, false, 153, true},        {"an interleave", 9, 8, false, 150, true},
  };
  for (const Case& c : cases) {
    Screen screen;
    Raster raster(screen);
    for (int y = 0; y < kHeight; ++y) screen.FillRow(y, 0, kWidth - 1, 15);
    for (int x = 100; x <= 400; ++x) screen.Set(x, 50, 7), screen.Set(x, 250, 7);
    for (int y = 50; y <= 250; ++y) screen.Set(100, y, 7), screen.Set(400, y, 7);
    if (c.vertical)
      for (int y = 51; y <= 249; ++y) screen.Set(250, y, c.line);
    else
      for (int x = 101; x <= 399; ++x) screen.Set(x, c.y, c.line);
    raster.SetFillStyle(c.pattern, 8);
    raster.FloodFill(200, 100, 7);
    EXPECT_EQ(screen.At(200, 100), raster.fill().Row(100)[200]) << c.name;
    EXPECT_EQ(screen.At(300, 200), c.crossed ? raster.fill().Row(200)[300] : 15) << c.name;
  }
}

}  // namespace
}  // namespace glidebar::player
