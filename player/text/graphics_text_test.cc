// SPDX-License-Identifier: GPL-3.0-or-later
// Graphics text as scripts draw it: `|Y`, `|@`, `|T` and the text blocks
// `|1T`, `|1t`, `|1E`, with a stroked font of the test's own making.
#include "player/text/graphics_text.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "player/rip/terminal.h"
#include "player/text/bitmap_font.h"
#include "player/text/test_chr.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;
using testing::BuildChr;
using testing::ChrGlyph;

using Pixels = std::set<std::pair<int, int>>;

// The test font, 10 units above the baseline and 2 below:
//   'L' a capital L: up the left side 10, along the baseline 6; advance 8
//   'N' strokes left of and below the origin: (-3, 0) to (0, 0), and
//       (0, -4) to (0, -9); advance 5
//   ' ' no strokes; advance 4
std::string TestFont() {
  std::map<char, ChrGlyph> glyphs = {
      {' ', {4, {}}},
      {'L', {8, {{'M', 0, 10}, {'D', 0, 0}, {'D', 6, 0}}}},
      {'N', {5, {{'M', -3, 0}, {'D', 0, 0}, {'M', 0, -4}, {'D', 0, -9}}}},
  };
  std::vector<ChrGlyph> list;
  for (char c = ' '; c <= 'N'; ++c) list.push_back(glyphs.count(c) ? glyphs[c] : ChrGlyph{});
  return BuildChr(' ', list, 10, -2, "TRIP");
}

// The scale of sizes 1 to 10, as a fraction.
constexpr int kNum[] = {0, 3, 2, 3, 1, 4, 5, 2, 5, 3, 4};
constexpr int kDen[] = {1, 5, 3, 4, 1, 3, 3, 1, 2, 1, 1};
int Scaled(int units, int size) { return units * kNum[size] / kDen[size]; }

std::string B36(int v, int width) {
  std::string s(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i, v /= 36)
    s[static_cast<std::size_t>(i)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36];
  return s;
}

// A terminal whose font 1 is the test font.
class Rig {
 public:
  Rig() {
    WriteFile(dir_ / "trip.chr", TestFont());
    TerminalOptions options;
    options.fonts_dir = dir_.path();
    options.warn = [this](std::string_view, const std::string& w) { warnings_.push_back(w); };
    terminal_ = std::make_unique<Terminal>(options);
  }
  Terminal& terminal() { return *terminal_; }
  void Run(const std::string& commands) { terminal_->Line("!" + commands); }
  Pixels Lit() const {
    Pixels lit;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (terminal_->screen().At(x, y) != 0) lit.insert({x, y});
    return lit;
  }
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  TempDir dir_;
  std::vector<std::string> warnings_;
  std::unique_ptr<Terminal> terminal_;
};

void AddRow(Pixels& p, int y, int x0, int x1) {
  for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) p.insert({x, y});
}
void AddColumn(Pixels& p, int x, int y0, int y1) {
  for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) p.insert({x, y});
}

TEST(GraphicsTextTest, StrokesScaleWithTheSizeFromTheCellTop) {
  for (int size = 1; size <= 10; ++size) {
    Rig rig;
    rig.Run("|Y0100" + B36(size, 2) + "00|@2S1EL");  // at (100, 50)
    // The baseline lies the cell's height (12 units) below the point.
    const int base = 50 + Scaled(12, size);
    Pixels expected;
    AddColumn(expected, 100, base - Scaled(10, size), base);
    AddRow(expected, base, 100, 100 + Scaled(6, size));
    EXPECT_EQ(rig.Lit(), expected) << "size " << size;
    EXPECT_EQ(rig.terminal().raster().x(), 100 + Scaled(8, size)) << "size " << size;
    EXPECT_EQ(rig.terminal().raster().y(), 50) << "size " << size;
    EXPECT_EQ(rig.terminal().graphics_text().Height(), Scaled(12, size)) << "size " << size;
  }
}

TEST(GraphicsTextTest, ScaledCoordinatesAreTruncatedTowardZero) {
  Rig rig;
  rig.Run("|Y01000100|@2S1EN");  // size 1: three fifths
  const int base = 50 + 7;       // 12 * 3 / 5 = 7.2
  Pixels expected;
  AddRow(expected, base, 100 - 1, 100);          // -3 * 3 / 5 = -1.8
  AddColumn(expected, 100, base + 2, base + 5);  // -4 and -9 give -2.4, -5.4
  EXPECT_EQ(rig.Lit(), expected);
}

TEST(GraphicsTextTest, CharactersAdvanceTruncatedAndTheTextByItsWholeWidth) {
  Rig rig;
  // Size 1: each L advances 8 * 3 / 5 = 4.8 -> 4; "LL" is 16 * 3 / 5 = 9.6
  // -> 9 wide, so the next text starts 9 on.
  rig.Run("|Y01000100|@2S1ELL|TL");
  EXPECT_EQ(rig.terminal().graphics_text().Width("LL"), 9);
  const int top = 50 + 7 - 6;  // 10 * 3 / 5 = 6 above the baseline
  std::set<int> columns;
  for (const auto& [x, y] : rig.Lit())
    if (y == top) columns.insert(x);
  EXPECT_EQ(columns, (std::set<int>{100, 104, 109}));
  EXPECT_EQ(rig.terminal().raster().x(), 109 + 4);
}

TEST(GraphicsTextTest, VerticalTextReadsUpwardsFromItsWidthBelowThePoint) {
  Rig rig;
  rig.Run("|Y01010400|@2S1EL");  // size 4: the font's own units
  // Turned a quarter turn: the origin is the cell's height right of the
  // point and the text's width (8) below it.
  const int ox = 100 + 12, oy = 50 + 8;
  Pixels expected;
  AddRow(expected, oy, ox - 10, ox);    // the L's upright, lying down
  AddColumn(expected, ox, oy - 6, oy);  // its foot, standing up
  EXPECT_EQ(rig.Lit(), expected);
  EXPECT_EQ(rig.terminal().raster().x(), 100);  // the point stays
  EXPECT_EQ(rig.terminal().raster().y(), 50);

  // However long the text, it ends at the point: its last L is the same.
  Rig long_text;
  long_text.Run("|Y01010400|@2S1E" + std::string(300000, 'L'));
  Pixels top;
  for (const auto& [x, y] : long_text.Lit())
    if (y <= oy) top.insert({x, y});
  EXPECT_EQ(top, expected);
}

TEST(GraphicsTextTest, StrokesAreSolidAndThinInTheDrawingColourAndWriteMode) {
  Rig rig;
  rig.Run("|c0C|=01000003|Y01000400|@2S1EL");  // dashed, thick
  Pixels expected;
  AddColumn(expected, 100, 52, 62);
  AddRow(expected, 62, 100, 106);
  ASSERT_EQ(rig.Lit(), expected);
  for (const auto& [x, y] : expected) EXPECT_EQ(rig.terminal().screen().At(x, y), 12) << x << "," << y;
  // In XOR mode the same text again takes it away, but for the corner,
  // where two strokes met.
  rig.Run("|W01|@2S1EL");
  EXPECT_EQ(rig.Lit(), (Pixels{{100, 62}}));
}

TEST(GraphicsTextTest, TheBitmapFontStandsLeftOfThePointWhenTurned) {
  Rig rig;
  rig.Run("|Y00010200|@2S1EAB");  // 8 x 8 font, turned, size 2
  // Two cells of 16: x from 84 to 99, y from 50 up to 81, A at the bottom.
  const Pixels lit = rig.Lit();
  ASSERT_FALSE(lit.empty());
  int a_bits = 0, b_bits = 0;
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      a_bits += (Glyph8x8('A')[row] >> (7 - col)) & 1;
      b_bits += (Glyph8x8('B')[row] >> (7 - col)) & 1;
    }
  int in_a = 0, in_b = 0;
  for (const auto& [x, y] : lit) {
    EXPECT_TRUE(x >= 84 && x <= 99 && y >= 50 && y <= 81) << x << "," << y;
    (y >= 66 ? in_a : in_b)++;
  }
  EXPECT_EQ(in_a, 4 * a_bits);
  EXPECT_EQ(in_b, 4 * b_bits);
  EXPECT_EQ(rig.terminal().graphics_text().Width("AB"), 32);
  EXPECT_EQ(rig.terminal().graphics_text().Height(), 16);
}

// Upright 8 x 8 text draws a character only when its whole cell lies in
// the viewport: one column or row past an edge and it is left out, though
// its ink alone would fit ('A' leaves its cell's last column blank).
TEST(GraphicsTextTest, BitmapCharactersCutByAnEdgeAreLeftOut) {
  struct Shown {
    char c;
    int x, y, size;
  };
  struct Case {
    const char* name;
    const char* script;
    std::vector<Shown> shown;
  };
  const Case cases[] = {
      {"a cell up to the right edge", "|@HK0AA", {{'A', 632, 10, 1}}},
      {"a cell a column past it", "|@HL0AA", {}},
      {"the characters before it still show", "|@HG0AAB", {{'A', 628, 10, 1}}},
      {"a cell up to the bottom", "|@2S9IA", {{'A', 100, 342, 1}}},
      {"a cell a row past it", "|@2S9JA", {}},
      {"the viewport's edge, not the screen's", "|v00002R2R|@2K0AA|@2L14A", {{'A', 92, 10, 1}}},
      {"a doubled cell", "|Y00000200|@HA0AA|@HE1EA", {{'A', 622, 10, 2}}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Run(c.script);
    Pixels want;
    for (const Shown& s : c.shown)
      for (int row = 0; row < 8 * s.size; ++row)
        for (int col = 0; col < 8 * s.size; ++col)
          if ((Glyph8x8(s.c)[row / s.size] >> (7 - col / s.size)) & 1) want.insert({s.x + col, s.y + row});
    EXPECT_EQ(rig.Lit(), want) << c.name;
  }
  // Turned text is cut at the edge pixel by pixel: a cell from x -4 to 3.
  Rig rig;
  rig.Run("|Y00010100|@042SA");
  const Pixels lit = rig.Lit();
  EXPECT_FALSE(lit.empty());
  for (const auto& [x, y] : lit) EXPECT_LE(x, 3);
}

TEST(GraphicsTextTest, OutOfRangeStylesTakeTheNearestSizeAndTheBitmapFont) {
  struct Case {
    const char* style;
    int font, size;
  };
  const Case cases[] = {{"|Y01000000", 1, 1}, {"|Y01000Z00", 1, 10}, {"|Y0B000200", 11, 2}, {"|Y0Z000200", 35, 2}};
  for (const Case& c : cases) {
    Rig rig;
    rig.Run(c.style);
    GraphicsText& text = rig.terminal().graphics_text();
    EXPECT_EQ(text.font(), c.font) << c.style;
    EXPECT_EQ(text.size(), c.size) << c.style;
    const bool stroked = c.font >= 1 && c.font <= 10;
    EXPECT_EQ(text.Width("L"), stroked ? Scaled(8, c.size) : 8 * c.size) << c.style;
  }
}

TEST(GraphicsTextTest, WithoutFontFilesTheBuiltInFontsDrawAndTheTerminalKeepsTheirNames) {
  TempDir empty;
  std::vector<std::string> warnings;
  TerminalOptions options;
  options.fonts_dir = empty.path();
  options.warn = [&](std::string_view, const std::string& w) { warnings.push_back(w); };
  Terminal terminal(options);
  terminal.Line("!|Y01000400|@0A0AHello|Y08000400|@0A2AWorld|Y01000400|@0A4AAgain");
  int lit = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) lit += terminal.screen().At(x, y) != 0;
  EXPECT_GT(lit, 100);
  EXPECT_EQ(terminal.missing_fonts(), (std::vector<std::string>{"TRIP.CHR", "LCOM.CHR"}));
  EXPECT_EQ(terminal.font_folders(), std::vector<std::string>{empty.path()});
  EXPECT_TRUE(warnings.empty());
}

TEST(TextBlockTest, LinesFlowDownTheBlockAndOnesPastItsBottomAreDropped) {
  Rig rig;
  // A block from (10, 20) to (60, 50), turned text asked for: lines are
  // 12 high and horizontal whatever the direction.
  rig.Run("|Y01010400|1T0A0K1O1E00|1t0L|1t0L|1t0L|1E");
  Pixels expected;
  for (int base : {32, 44}) {
    AddColumn(expected, 10, base - 10, base);
    AddRow(expected, base, 10, 16);
  }
  EXPECT_EQ(rig.Lit(), expected);
}

TEST(TextBlockTest, JustifiedLinesMeetBothSides) {
  struct Case {
    const char* line;
    std::set<int> columns;  // where the L's uprights stand
  };
  const Case cases[] = {
      {"|1t0L L", {10, 22}},           // left only
      {"|1t1L L", {10, 53}},           // 31 spare pixels in one gap: ends at 61
      {"|1t1L L L", {10, 32, 53}},     // 19 spare: 10 and 9
      {"|1t1L", {10}},                 // one word stays left
      {"|1t1  L  L  ", {10 + 8, 53}},  // indent kept, the end's spaces not counted
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Run(std::string("|Y01000400|1T0A0K1O1E00") + c.line + "|1E");  // 10 to 60
    std::set<int> columns;
    for (const auto& [x, y] : rig.Lit())
      if (y == 22) columns.insert(x);
    EXPECT_EQ(columns, c.columns) << c.line;
  }
}

TEST(TextBlockTest, LinesOutsideABlockShowNothing) {
  Rig rig;
  rig.Run("|Y01000400|1t0L|1T0A0K1O1E00|1E|1t1L");
  EXPECT_TRUE(rig.Lit().empty());
}

}  // namespace
}  // namespace glidebar::player
