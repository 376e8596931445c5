// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's operations against a plain model of them (a copy of the
// pixels, changed row by row): long random sequences of fills, moves and
// row writes, biased to repeat work on areas just filled, where the screen
// takes shortcuts. After every operation the pixels, the changed rectangle
// and whether the change count moved must agree. And the union of
// rectangles, empty ones among them.
#include "player/raster/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace glidebar::player {
namespace {

class Model {
 public:
  Model() : pixels_(static_cast<std::size_t>(kWidth) * kHeight, 0) {}
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  const Rect& dirty() const { return dirty_; }
  bool changed() const { return changed_; }
  void Start() { changed_ = false; }
  void ClearDirty() { dirty_ = Rect::None(); }

  // Pixels x0..x1 of row y from `src` (as they are before any of them is
  // written); the row's run counts in the changed rectangle when any of it
  // changes.
  void Row(int y, int x0, int x1, const std::uint8_t* src) {
    // x1 is inclusive, hence the + 1.
    std::vector<std::uint8_t> from(src, src + (x1 - x0 + 1));
    bool differs = false;
    for (int x = x0; x <= x1; ++x) {
      // Must come before the write below, which would make the two equal.
      differs = differs || At(x, y) != from[static_cast<std::size_t>(x - x0)];
      At(x, y) = from[static_cast<std::size_t>(x - x0)];
    }
    if (differs) Mark(x0, y, x1, y);
  }
  void Pixel(int x, int y, std::uint8_t c) {
    if (At(x, y) == c) return;
    At(x, y) = c;
    Mark(x, y, x, y);
  }
  std::uint8_t& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * kWidth + x]; }

 private:
  void Mark(int x0, int y0, int x1, int y1) {
    changed_ = true;
    dirty_ = Rect{std::min(dirty_.x0, x0), std::min(dirty_.y0, y0), std::max(dirty_.x1, x1), std::max(dirty_.y1, y1)};
  }
  std::vector<std::uint8_t> pixels_;
  Rect dirty_ = Rect::None();
  bool changed_ = false;
};

TEST(ScreenTest, OperationsDoWhatAPlainModelDoes) {
  std::mt19937 random(99);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Screen screen;
  Model model;
  std::vector<Tile> tiles;
  for (int c = 0; c < 4; ++c) tiles.push_back(Tile::Solid(static_cast<std::uint8_t>(c)));
  tiles.push_back(Tile({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, 3));
  tiles.push_back(Tile({0xFF, 0, 0, 0, 0xFF, 0, 0, 0}, 1));
  // Rectangles that recur, and ones beside, inside or just past the last
  // one, so fills and moves meet the ones before.
  const std::vector<Rect> areas = {Rect{},
                                   {0, 0, kWidth - 1, 343},
                                   {0, 8, kWidth - 1, 343},
                                   {0, 336, kWidth - 1, 343},
                                   {16, 14, 327, 181},
                                   {16, 28, 327, 195},
                                   {100, 0, 139, 349},
                                   {0, 0, 63, 7}};
  Rect recent = areas[0];
  auto clip = [](Rect r) {
    r = Rect{std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, kWidth - 1), std::min(r.y1, kHeight - 1)};
    return r.Empty() ? Rect{0, 0, 0, 0} : r;
  };
  auto random_rect = [&] {
    const int w = recent.x1 - recent.x0 + 1, h = recent.y1 - recent.y0 + 1;
    switch (below(6)) {
      case 0: recent = areas[static_cast<std::size_t>(below(static_cast<int>(areas.size())))]; break;
      case 1: recent = clip(Rect{recent.x1 + 1 + below(2), recent.y0, recent.x1 + w, recent.y1}); break;
      case 2: recent = clip(Rect{recent.x0, recent.y1 + 1 + below(2), recent.x1, recent.y1 + h}); break;
      case 3: recent = clip(Rect{recent.x0 + below(w), recent.y0 + below(h), recent.x1, recent.y1}); break;
      case 4: break;
      default: {
        const int x0 = below(kWidth), y0 = below(kHeight);
        recent = Rect{x0, y0, x0 + below(kWidth - x0), y0 + below(kHeight - y0)};
      }
    }
    return recent;
  };
  std::size_t tile_index = 0;
  Rect last_fill = areas[0];
  std::string last;
  for (int step = 0; step < 6000; ++step) {
    std::uint64_t before = screen.changes();
    model.Start();
    if (below(50) == 0) {
      screen.ClearDirty();
      model.ClearDirty();
    }
    const int op = below(11);
    if (below(3) == 0) tile_index = static_cast<std::size_t>(below(static_cast<int>(tiles.size())));
    const Tile& tile = tiles[tile_index];
    if (op <= 2) {
      last = "FillRect";
      // Often the last fill again, after whatever came between.
      const Rect r = below(3) == 0 ? last_fill : random_rect();
      last_fill = r;
      screen.FillRect(r, tile);
      for (int y = r.y0; y <= r.y1; ++y) model.Row(y, r.x0, r.x1, tile.Row(y) + r.x0);
    } else if (op == 3) {
      last = "MoveRows";
      Rect r = random_rect();
      if (below(2)) r = Rect{r.x0 + below(3) - 1, 0, r.x1, kHeight - 1};  // rows of another height
      r = clip(r);
      const int rows = 1 + below(r.y1 - r.y0 + 1);
      const int from = r.y0 + below(r.y1 - r.y0 + 2 - rows), to = below(kHeight - rows + 1);
      std::vector<std::uint8_t> copy = model.pixels();
      screen.MoveRows(r.x0, r.x1, from, to, rows);
      for (int i = 0; i < rows; ++i)
        model.Row(to + i, r.x0, r.x1, &copy[static_cast<std::size_t>(from + i) * kWidth + r.x0]);
    } else if (op == 4) {
      last = "Set";
      const int x = below(kWidth), y = below(kHeight);
      const auto c = static_cast<std::uint8_t>(below(4));
      screen.Set(x, y, c);
      model.Pixel(x, y, c);
    } else if (op == 5) {
      last = "FillRow";
      const int y = below(kHeight), x0 = below(kWidth), x1 = x0 + below(kWidth - x0);
      const auto c = static_cast<std::uint8_t>(below(4));
      screen.FillRow(y, x0, x1, c);
      model.Row(y, x0, x1, Tile::Solid(c).Row(y) + x0);
    } else if (op == 6) {
      last = "SetRect";
      const int x0 = below(kWidth - 16), y0 = below(kHeight), w = below(2) ? 8 : 7, h = 1 + below(14);
      std::array<std::uint8_t, 16 * 14> block;
      for (auto& p : block) p = static_cast<std::uint8_t>(below(3));
      screen.SetRect(Rect{x0, y0, x0 + w - 1, y0 + h - 1}, block.data(), 16);
      for (int r = 0; r < h && y0 + r < kHeight; ++r)
        model.Row(y0 + r, x0, x0 + w - 1, &block[static_cast<std::size_t>(r) * 16]);
    } else if (op == 7) {
      last = "SetRuns";
      const int y = below(kHeight);
      std::vector<Screen::Run> runs;
      for (int x = below(40); x < kWidth; x += 2 + below(80)) {
        const int end = std::min(kWidth - 1, x + below(60));
        runs.push_back(Screen::Run{static_cast<std::int16_t>(x), static_cast<std::int16_t>(end)});
        x = end;
      }
      screen.SetRuns(y, runs.data(), static_cast<int>(runs.size()), tile.Row(y));
      for (const Screen::Run& run : runs) model.Row(y, run.x0, run.x1, tile.Row(y) + run.x0);
    } else if (op == 9) {
      last = "Plotter";
      // Pixels and runs, in copy and XOR, with the bookkeeping at the end.
      {
        Screen::Plotter plotter(screen);
        for (int k = below(6); k >= 0; --k) {
          const int y = below(kHeight), x0 = below(kWidth), x1 = x0 + below(std::min(80, kWidth - x0));
          const auto c = static_cast<std::uint8_t>(below(4));
          if (below(3) == 0) {
            plotter.Set(x0, y, c);
            model.Pixel(x0, y, c);
            continue;
          }
          const bool xor_c = below(3) == 0;
          plotter.SetRun(x0, x1, y, c, xor_c);
          for (int x = x0; x <= x1; ++x) model.Pixel(x, y, xor_c ? static_cast<std::uint8_t>(model.At(x, y) ^ c) : c);
        }
      }
    } else if (op == 8) {
      last = "Stamp";
      // One to four stamps side by side, some reaching past the right edge.
      const int width = 1 + below(16), rows = 1 + below(14), count = 1 + below(4);
      const int x =
          below(2) ? std::min(kWidth - 1, kWidth - count * width + below(4)) : below(kWidth - count * width + 1);
      const int y = below(kHeight);
      std::array<std::uint16_t, 4 * 14> bits;
      for (auto& b : bits) b = static_cast<std::uint16_t>(random());
      const auto ink = static_cast<std::uint8_t>(below(4));
      const int paper = below(2) ? -1 : below(4);
      screen.Stamp(std::max(x, 0), y, width, rows, bits.data(), ink, paper, count);
      for (int c = 0; c < count; ++c) {
        const int left = std::max(x, 0) + c * width;
        if (left >= kWidth) break;
        for (int r = 0; r < rows && y + r < kHeight; ++r) {
          std::vector<std::uint8_t> now;
          for (int k = 0; k < width && left + k < kWidth; ++k)
            now.push_back((bits[static_cast<std::size_t>(c * rows + r)] >> (15 - k)) & 1 ? ink
                          : paper < 0                                                    ? model.At(left + k, y + r)
                                      : static_cast<std::uint8_t>(paper));
          model.Row(y + r, left, left + static_cast<int>(now.size()) - 1, now.data());
        }
      }
    } else {
      last = "SetMasked";
      const int y = below(kHeight);
      std::array<std::uint64_t, kWidth / 64> mask{};
      for (auto& word : mask) word = below(3) == 0 ? ~std::uint64_t{0} : (std::uint64_t{random()} << 32 | random());
      // Half the time with the promise that the pixels the mask leaves out
      // between its first and last bit are of one colour and the others of
      // another, made true first.
      int walls = -1;
      if (below(2)) {
        walls = 3;
        auto bit = [&](int x) { return (mask[static_cast<std::size_t>(x / 64)] >> (x % 64)) & 1; };
        int lo = kWidth, hi = -1;
        for (int x = 0; x < kWidth; ++x)
          if (bit(x)) lo = std::min(lo, x), hi = x;
        for (int x = lo; x <= hi; ++x) {
          const std::uint8_t c = !bit(x) ? 3 : model.At(x, y) == 3 ? 2 : model.At(x, y);
          screen.Set(x, y, c);
          model.Pixel(x, y, c);
        }
        screen.ClearDirty();
        model.ClearDirty();
        model.Start();
        before = screen.changes();
      }
      screen.SetMasked(y, mask, tile.Row(y), walls);
      // Each run of mask bits counts whole when a pixel of it changes.
      auto bit = [&](int x) { return (mask[static_cast<std::size_t>(x / 64)] >> (x % 64)) & 1; };
      for (int x = 0; x < kWidth;) {
        if (!bit(x)) {
          ++x;
          continue;
        }
        const int start = x;
        while (x < kWidth && bit(x)) ++x;
        std::vector<std::uint8_t> run(tile.Row(y) + start, tile.Row(y) + x);
        model.Row(y, start, x - 1, run.data());
      }
    }
    ASSERT_EQ(screen.pixels(), model.pixels()) << "step " << step << ": " << last;
    const Rect& got = screen.dirty();
    const Rect& want = model.dirty();
    ASSERT_TRUE(got == want) << "step " << step << ": " << last << " changed " << got.x0 << "," << got.y0 << " to "
                             << got.x1 << "," << got.y1 << ", not " << want.x0 << "," << want.y0 << " to " << want.x1
                             << "," << want.y1;
    ASSERT_EQ(screen.changes() != before, model.changed()) << "step " << step << ": " << last;
  }
}

// Sequences where a shortcut taken wrongly would leave pixels unpainted:
// each ends with a fill that must paint, as the model says.
TEST(ScreenTest, FillsAfterMovesAndNearMissesPaint) {
  const Tile& white = Tile::Solid(15);
  const Tile& grey = Tile::Solid(7);
  struct Step {
    enum Kind { kFill, kMove, kPixel } kind;
    Rect r;  // the fill's rectangle; a move's columns (x0, x1) and rows (y0 from, y1 to)
    const Tile* tile;
    int rows;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"rows moved into a filled area",
       {{Step::kFill, {0, 100, kWidth - 1, 199}, &white, 0},
        {Step::kFill, {0, 0, kWidth - 1, 9}, &grey, 0},
        {Step::kMove, {0, 0, kWidth - 1, 150}, nullptr, 10},
        {Step::kFill, {0, 100, kWidth - 1, 199}, &white, 0}}},
      {"rows moved into part of a filled area's columns",
       {{Step::kFill, {0, 0, 99, 99}, &grey, 0},
        {Step::kFill, {0, 0, 99, 99}, &white, 0},
        {Step::kFill, {0, 200, 149, 209}, &grey, 0},
        {Step::kFill, {0, 0, 99, 99}, &white, 0},
        {Step::kMove, {50, 200, 149, 40}, nullptr, 10},
        {Step::kFill, {0, 0, 99, 99}, &white, 0}}},
      {"fills a column apart",
       {{Step::kFill, {0, 0, 99, 99}, &white, 0},
        {Step::kFill, {101, 0, 199, 99}, &white, 0},
        {Step::kFill, {0, 0, 199, 99}, &white, 0}}},
      {"fills a row apart",
       {{Step::kFill, {0, 0, 99, 99}, &white, 0},
        {Step::kFill, {0, 101, 99, 199}, &white, 0},
        {Step::kFill, {0, 0, 99, 199}, &white, 0}}},
      {"a blank window scrolled, then a pixel in it, then scrolled",
       {{Step::kFill, {0, 0, kWidth - 1, 343}, &grey, 0},
        {Step::kMove, {0, 8, kWidth - 1, 0}, nullptr, 336},
        {Step::kPixel, {5, 100, 5, 100}, &white, 0},
        {Step::kMove, {0, 8, kWidth - 1, 0}, nullptr, 336},
        {Step::kFill, {0, 336, kWidth - 1, 343}, &grey, 0},
        {Step::kFill, {0, 0, kWidth - 1, 343}, &grey, 0}}},
  };
  for (const Case& c : cases) {
    Screen screen;
    Model model;
    for (const Step& step : c.steps) {
      if (step.kind == Step::kFill) {
        screen.FillRect(step.r, *step.tile);
        for (int y = step.r.y0; y <= step.r.y1; ++y) model.Row(y, step.r.x0, step.r.x1, step.tile->Row(y) + step.r.x0);
      } else if (step.kind == Step::kMove) {
        const std::vector<std::uint8_t> copy = model.pixels();
        screen.MoveRows(step.r.x0, step.r.x1, step.r.y0, step.r.y1, step.rows);
        for (int i = 0; i < step.rows; ++i)
          model.Row(step.r.y1 + i, step.r.x0, step.r.x1,
                    &copy[static_cast<std::size_t>(step.r.y0 + i) * kWidth + step.r.x0]);
      } else {
        screen.Set(step.r.x0, step.r.y0, 15);
        model.Pixel(step.r.x0, step.r.y0, 15);
      }
      ASSERT_EQ(screen.pixels(), model.pixels()) << c.name;
    }
  }
}

// An empty rectangle adds nothing, whichever side it is on and wherever
// its corners are (a plain min and max of {0, 0, -1, -1} would reach the
// corner of the screen).
TEST(RectTest, UnionOfRectanglesEmptyOnesAddNothing) {
  struct Case {
    Rect a, b, want;
  };
  const Rect r{10, 20, 30, 40};
  const Case kCases[] = {
      {Rect::None(), r, r},
      {r, Rect::None(), r},
      {Rect{0, 0, -1, -1}, r, r},
      {r, Rect{639, 349, 0, 0}, r},
      {r, Rect{25, 5, 50, 45}, Rect{10, 5, 50, 45}},
      {r, Rect{100, 200, 100, 200}, Rect{10, 20, 100, 200}},
      {r, Rect{12, 22, 14, 24}, r},
      {r, Rect{}, Rect{}},
  };
  for (const Case& c : kCases) {
    const Rect got = c.a.Union(c.b);
    EXPECT_EQ(got, c.want) << got.x0 << "," << got.y0 << " to " << got.x1 << "," << got.y1;
  }
  EXPECT_TRUE(Rect::None().Empty());
  EXPECT_TRUE(Rect::None().Union(Rect::None()).Empty());
}

}  // namespace
}  // namespace glidebar::player
