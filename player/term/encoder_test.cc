// SPDX-License-Identifier: GPL-3.0-or-later
// What the encoders send, read back: the symbols and images a terminal
// would show add up to the picture, after a first frame and after changes
// sent alone, and the changes cost only what they change.
#include "player/term/encoder.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "player/term/test_vt.h"

namespace glidebar::player {
namespace {

using testing::Vt;
using testing::VtImage;

const std::vector<std::string> kTrueColor = {"TERM=xterm-256color", "COLORTERM=truecolor"};

// A blue screen with a red and a yellow bar, a white frame and a band of
// fine dots: flat areas, edges off the cells' grid, and detail.
Picture Scene(int variant = 0) {
  Picture p;
  for (int i = 0; i < 16; ++i)
    p.colors[static_cast<std::size_t>(i)] = MasterColor(kDefaultPalette[static_cast<std::size_t>(i)]);
  auto fill = [&](int x0, int y0, int x1, int y1, std::uint8_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) p.pixels[static_cast<std::size_t>(y) * kWidth + x] = c;
  };
  fill(0, 0, 639, 349, 1);
  fill(37 + variant * 50, 41, 301, 203, 4);
  fill(350, 97, 603, 297, 14);
  fill(5, 5, 634, 6, 15);
  fill(5, 343, 634, 344, 15);
  std::mt19937 rng(static_cast<unsigned>(3 + variant));
  for (int y = 230; y < 330; ++y)
    for (int x = 20; x < 330; ++x)
      if (rng() % 3 == 0) p.pixels[static_cast<std::size_t>(y) * kWidth + x] = 15;
  return p;
}

// The grid's pixels of the picture's cells, as a tightly packed image.
std::vector<std::uint8_t> GridPixels(const PixelGrid& g, int x0, int y0, int w, int h) {
  std::vector<std::uint8_t> out;
  for (int y = y0; y < y0 + h; ++y) {
    const std::uint8_t* row = g.rgb() + static_cast<std::size_t>(y) * g.stride() + static_cast<std::size_t>(x0) * 3;
    out.insert(out.end(), row, row + static_cast<std::size_t>(w) * 3);
  }
  return out;
}

std::vector<std::uint8_t> Shown(const Vt& vt, const Layout& l) {
  return testing::SymbolPicture(vt, l.col0, l.row0, l.cols, l.rows);
}

// The mean colour of each cell of 8 × 8 pixels: what a symbol must keep,
// where the detail inside a cell is more than two colours can show.
std::vector<std::uint8_t> CellMeans(const std::vector<std::uint8_t>& rgb, const Layout& l) {
  std::vector<std::uint8_t> means;
  const int w = l.cols * 8;
  for (int r = 0; r < l.rows; ++r) {
    for (int c = 0; c < l.cols; ++c) {
      for (int k = 0; k < 3; ++k) {
        int sum = 0;
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) sum += rgb[(static_cast<std::size_t>(r * 8 + y) * w + c * 8 + x) * 3 + k];
        means.push_back(static_cast<std::uint8_t>(sum / 64));
      }
    }
  }
  return means;
}

TEST(SymbolEncoder, TheSymbolsAddUpToThePicture) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    double most;  // the mean difference of cells' colours, per channel, the colours allow
  };
  const Case kCases[] = {
      {"direct colour", kTrueColor, 2},
      {"256 colours", {"TERM=xterm"}, 8},
      {"the Linux console", {"TERM=linux"}, 12},
  };
  for (const Case& c : kCases) {
    const TermDescription term(c.env);
    const Layout l = FitPicture({100, 30, 0, 0}, false, false);
    PixelGrid grid(l);
    grid.Draw(Scene(), grid.All());
    auto encoder = Encoder::Make(TermProtocol::kSymbols, term, l);
    std::string out;
    encoder->Encode(grid, grid.All(), &out);
    Vt vt(l.term_cols, l.term_rows, term.env().linux_console);
    vt.Feed(out);
    const auto shown = CellMeans(Shown(vt, l), l);
    const double near = testing::MeanDifference(shown, CellMeans(GridPixels(grid, 0, 0, l.grid_w(), l.grid_h()), l));
    EXPECT_LT(near, c.most) << c.name;

    // The check tells pictures apart: another scene is far from this one.
    PixelGrid other(l);
    other.Draw(Scene(3), other.All());
    const double far = testing::MeanDifference(shown, CellMeans(GridPixels(other, 0, 0, l.grid_w(), l.grid_h()), l));
    EXPECT_GT(far, c.most + 5) << c.name;
  }
}

TEST(SymbolEncoder, ChangesSentAloneLeaveWhatAWholeFrameWould) {
  const TermDescription term(kTrueColor);
  const Layout l = FitPicture({120, 40, 0, 0}, false, false);
  PixelGrid grid(l);
  Picture p = Scene();
  grid.Draw(p, grid.All());
  auto encoder = Encoder::Make(TermProtocol::kSymbols, term, l);
  Vt vt(l.term_cols, l.term_rows);
  std::string first;
  encoder->Encode(grid, grid.All(), &first);
  vt.Feed(first);

  struct Step {
    const char* name;
    Rect drawn;        // where the picture changes
    Rect told;         // the rectangle the display is given
    std::size_t most;  // bytes the change may cost
  };
  const Step kSteps[] = {
      {"one pixel, the whole screen told", {320, 10, 320, 10}, {0, 0, 639, 349}, 80},
      {"a small box", {400, 300, 430, 320}, {400, 300, 430, 320}, 2000},
      {"a band, as a crawl moves", {0, 150, 639, 165}, {0, 150, 639, 165}, 40000},
  };
  for (const Step& s : kSteps) {
    for (int y = s.drawn.y0; y <= s.drawn.y1; ++y)
      for (int x = s.drawn.x0; x <= s.drawn.x1; ++x)
        p.pixels[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint8_t>((x / 3 + y) % 16);
    const CellRect cells = grid.CellsOf(s.told);
    grid.Draw(p, cells);
    std::string out;
    encoder->Encode(grid, cells, &out);
    vt.Feed(out);
    EXPECT_LE(out.size(), s.most) << s.name;
    EXPECT_LT(out.size(), first.size()) << s.name;

    // A terminal that got only the changes shows what a fresh one shows.
    PixelGrid fresh(l);
    fresh.Draw(p, fresh.All());
    auto whole = Encoder::Make(TermProtocol::kSymbols, term, l);
    std::string all;
    whole->Encode(fresh, fresh.All(), &all);
    Vt want(l.term_cols, l.term_rows);
    want.Feed(all);
    EXPECT_EQ(Shown(vt, l), Shown(want, l)) << s.name;
  }

  // Nothing changed: nothing sent.
  std::string none;
  encoder->Encode(grid, grid.All(), &none);
  EXPECT_EQ(none, "");
  // Once the screen was cleared, everything goes again.
  encoder->Forget(&none);
  encoder->Encode(grid, grid.All(), &none);
  EXPECT_GT(none.size(), first.size() / 2);
}

// The cell an image was placed at, from the cursor move before it.
void Composite(const VtImage& image, const std::vector<std::uint8_t>& rgb, int w, int h, const Layout& l,
               std::vector<std::uint8_t>* canvas) {
  const int x0 = (image.col - l.col0) * l.cell_w, y0 = (image.row - l.row0) * l.cell_h;
  for (int y = 0; y < h && y0 + y < l.grid_h(); ++y)
    for (int x = 0; x < w && x0 + x < l.grid_w(); ++x)
      for (int k = 0; k < 3; ++k)
        (*canvas)[((static_cast<std::size_t>(y0 + y)) * l.grid_w() + x0 + x) * 3 + k] =
            rgb[(static_cast<std::size_t>(y) * w + x) * 3 + k];
}

// The largest difference of one channel between two images.
int Worst(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int worst = a.size() == b.size() ? 0 : 256;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    worst = std::max(worst, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
  return worst;
}

TEST(ImageEncoder, SixelDecodesToThePictureFirstAndAfterChanges) {
  if (std::system("command -v sixel2png >/dev/null") != 0) GTEST_SKIP() << "sixel2png (libsixel-bin) is missing";
  const TermDescription term(kTrueColor);
  // Cells 9 × 17: neither a multiple of the six rows of a sixel band.
  const Layout l = FitPicture({80, 25, 9, 17}, true, false, RowsBelowCells(TermProtocol::kSixel));
  ASSERT_EQ(l.pic_w, 640);
  PixelGrid grid(l);
  Picture p = Scene();
  grid.Draw(p, grid.All());
  auto encoder = Encoder::Make(TermProtocol::kSixel, term, l);
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(l.grid_w()) * l.grid_h() * 3, 0);

  const Rect kChanges[] = {{0, 0, 639, 349}, {100, 100, 140, 111}, {0, 340, 639, 349}};
  for (const Rect& change : kChanges) {
    for (int y = change.y0; y <= change.y1; ++y)
      for (int x = change.x0; x <= change.x1; ++x)
        p.pixels[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint8_t>((x + 2 * y) % 16);
    const CellRect cells = grid.CellsOf(change);
    grid.Draw(p, cells);
    std::string out;
    encoder->Encode(grid, cells, &out);
    Vt vt(l.term_cols, l.term_rows);
    vt.Feed(out);
    ASSERT_EQ(vt.images.size(), 1u);
    const VtImage& image = vt.images[0];
    EXPECT_EQ(image.col, l.col0 + cells.c0);
    EXPECT_EQ(image.row, l.row0 + cells.r0);
    int w, h;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(testing::DecodeSixel(image.data, &w, &h, &rgb));
    EXPECT_EQ(w, (cells.c1 - cells.c0 + 1) * l.cell_w);
    // Whole bands: at least the cells' rows, less than a band more, and
    // never past the spare row under the picture.
    EXPECT_GE(h, (cells.r1 - cells.r0 + 1) * l.cell_h);
    EXPECT_LT(h, (cells.r1 - cells.r0 + 1) * l.cell_h + 6);
    EXPECT_LE(image.row * l.cell_h + h, (l.row0 + l.rows + 1) * l.cell_h);
    Composite(image, rgb, w, h, l, &canvas);
    // Sixel colours are percentages: a channel may be off by 2.
    EXPECT_LE(Worst(canvas, GridPixels(grid, 0, 0, l.grid_w(), l.grid_h())), 2)
        << "after the change " << change.x0 << "," << change.y0;
  }
}

TEST(ImageEncoder, KittyImagesDecodeAndDoNotPileUp) {
  const TermDescription term(kTrueColor);
  const Layout l = FitPicture({80, 25, 8, 16}, true, false);
  PixelGrid grid(l);
  grid.Draw(Scene(), grid.All());
  auto encoder = Encoder::Make(TermProtocol::kKitty, term, l);
  std::string out;
  encoder->Encode(grid, grid.All(), &out);
  Vt vt(l.term_cols, l.term_rows);
  vt.Feed(out);
  ASSERT_EQ(vt.images.size(), 1u);
  int w, h;
  std::vector<std::uint8_t> rgb;
  std::map<std::string, std::string> keys;
  ASSERT_TRUE(testing::DecodeKitty(vt.images[0].data, &w, &h, &rgb, &keys));
  EXPECT_EQ(rgb, GridPixels(grid, 0, 0, l.grid_w(), l.grid_h()));
  EXPECT_EQ(keys["c"], std::to_string(l.cols));
  EXPECT_EQ(keys["r"], std::to_string(l.rows));
  EXPECT_EQ(keys["C"], "1") << "the cursor must stay, or the last row would scroll";
  EXPECT_LT(out.size(), rgb.size() / 10) << "the runs of a picture compress";

  // Small changes all over: the images alive (sent and not deleted) stay
  // bounded, and a change over them all deletes them all.
  std::map<std::string, int> alive;
  auto count = [&](const std::string& bytes) {
    Vt v(l.term_cols, l.term_rows);
    v.Feed(bytes);
    for (const VtImage& image : v.images) {
      std::map<std::string, std::string> k;
      const std::size_t i = image.data.find("i=");
      const std::string id = image.data.substr(i + 2, image.data.find_first_of(",;", i) - i - 2);
      if (image.data.find("a=d") != std::string::npos) {
        alive.erase(id);
      } else {
        ++alive[id];
      }
    }
  };
  count(out);
  for (int i = 0; i < 300; ++i) {
    const int x = (i * 37) % 600, y = (i * 53) % 330;
    std::string step;
    encoder->Encode(grid, grid.CellsOf({x, y, x + 3, y + 3}), &step);
    count(step);
    ASSERT_LE(alive.size(), 65u) << "after " << i << " changes";
  }
  std::string all;
  encoder->Encode(grid, grid.All(), &all);
  count(all);
  EXPECT_EQ(alive.size(), 1u);
}

TEST(ImageEncoder, ItermImageDecodesToThePicture) {
  const TermDescription term(kTrueColor);
  const Layout l = FitPicture({100, 30, 8, 16}, true, false, RowsBelowCells(TermProtocol::kIterm));
  PixelGrid grid(l);
  grid.Draw(Scene(), grid.All());
  auto encoder = Encoder::Make(TermProtocol::kIterm, term, l);
  std::string out;
  encoder->Encode(grid, grid.All(), &out);
  Vt vt(l.term_cols, l.term_rows);
  vt.Feed(out);
  ASSERT_EQ(vt.images.size(), 1u);
  EXPECT_EQ(vt.images[0].col, l.col0);
  EXPECT_EQ(vt.images[0].row, l.row0);
  EXPECT_NE(vt.images[0].data.find("width=" + std::to_string(l.cols) + ";height=" + std::to_string(l.rows)),
            std::string::npos);
  int w, h;
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(testing::DecodeIterm(vt.images[0].data, &w, &h, &rgb));
  EXPECT_EQ(rgb, GridPixels(grid, 0, 0, l.grid_w(), l.grid_h()));
  // Compressed: the picture's runs make a small image.
  EXPECT_LT(out.size(), rgb.size() / 10);
}

}  // namespace
}  // namespace glidebar::player
