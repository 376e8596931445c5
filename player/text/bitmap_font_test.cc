// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmap fonts hold the PC's code page 437: box drawing and block
// characters where other code pages (850 among them) have letters.
#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "player/text/bitmap_font.h"
#include "tests/play.h"

namespace glidebar::player {
namespace {

struct Font {
  const char* name;
  const std::uint8_t* (*glyph)(unsigned char);
  int rows;
};
constexpr Font kFonts[] = {{"8x8", Glyph8x8, 8}, {"8x14", Glyph8x14, 14}};

int Ink(const std::uint8_t* g, int rows) {
  int n = 0;
  for (int r = 0; r < rows; ++r) n += static_cast<int>(std::bitset<8>(g[r]).count());
  return n;
}

TEST(BitmapFontTest, BlockCharacters) {
  for (const Font& f : kFonts) {
    const int half = f.rows / 2;
    for (int r = 0; r < f.rows; ++r) {
      SCOPED_TRACE(std::string(f.name) + " row " + std::to_string(r));
      EXPECT_EQ(f.glyph(0xDB)[r], 0xFF);                  // full block
      EXPECT_EQ(f.glyph(0xDC)[r], r >= half ? 0xFF : 0);  // lower half
      EXPECT_EQ(f.glyph(0xDF)[r], r < half ? 0xFF : 0);   // upper half
      EXPECT_EQ(f.glyph(0xDD)[r], 0xF0);                  // left half
      EXPECT_EQ(f.glyph(0xDE)[r], 0x0F);                  // right half
    }
    // The three shades: patterns of their own, neither empty nor full.
    for (unsigned char c = 0xB0; c <= 0xB2; ++c) {
      EXPECT_GT(Ink(f.glyph(c), f.rows), 0) << f.name << " " << int{c};
      EXPECT_LT(Ink(f.glyph(c), f.rows), 8 * f.rows) << f.name << " " << int{c};
      if (c > 0xB0) {
        EXPECT_NE(std::string(f.glyph(c), f.glyph(c) + f.rows), std::string(f.glyph(c - 1), f.glyph(c - 1) + f.rows))
            << f.name << " " << int{c};
      }
    }
  }
}

// Lines that run to the cell's edges, so boxes join: a vertical line in
// every row, horizontal lines across all eight columns.
TEST(BitmapFontTest, BoxDrawingJoinsAtTheEdges) {
  struct Case {
    unsigned char c;
    const char* name;
    bool vertical;  // a line through every row, the same in each
    int full_rows;  // rows set across the whole cell
  };
  const Case kCases[] = {
      {0xB3, "single vertical", true, 0},
      {0xC4, "single horizontal", false, 1},
      {0xC5, "single cross", true, 1},
      {0xBA, "double vertical", true, 0},
      {0xCD, "double horizontal", false, 2},
      {0xCE, "double cross", true, 0},
      {0xB5, "vertical single and left double", true, 0},
      {0xD1, "down single and horizontal double", false, 2},
      {0xD8, "vertical single and horizontal double", true, 2},
  };
  for (const Font& f : kFonts) {
    for (const Case& c : kCases) {
      const std::uint8_t* g = f.glyph(c.c);
      int full = 0;
      for (int r = 0; r < f.rows; ++r) full += g[r] == 0xFF;
      EXPECT_EQ(full, c.full_rows) << f.name << " " << c.name;
      if (c.vertical) {
        EXPECT_NE(g[0], 0) << f.name << " " << c.name;
        EXPECT_EQ(g[0], g[f.rows - 1]) << f.name << " " << c.name;
      }
    }
    // A corner: the top row is empty, the bottom row has the line down,
    // and a row runs to the right edge.
    const std::uint8_t* corner = f.glyph(0xDA);
    EXPECT_EQ(corner[0], 0) << f.name;
    EXPECT_NE(corner[f.rows - 1], 0) << f.name;
    bool to_right_edge = false;
    for (int r = 0; r < f.rows; ++r) to_right_edge |= (corner[r] & 1) && corner[r] != 0xFF;
    EXPECT_TRUE(to_right_edge) << f.name;
  }
}

// Glyphs as tools/measure_glyphs.py wrote them into tools/NAME: code -> eight
// rows of '#' and '.'.
std::map<int, std::vector<std::string>> MeasuredGlyphs(const std::string& name) {
  std::ifstream in(std::string(GLIDEBAR_SOURCE_DIR) + "/tools/" + name);
  std::map<int, std::vector<std::string>> glyphs;
  std::string line;
  int code = -1;
  while (std::getline(in, line)) {
    if (line.empty() || line.rfind("# ", 0) == 0) continue;
    if (code < 0 || glyphs[code].size() == 8) {
      code = std::stoi(line);
      continue;
    }
    glyphs[code].push_back(line);
  }
  return glyphs;
}

void ExpectInTable(const std::map<int, std::vector<std::string>>& glyphs, const char* source) {
  for (const auto& [code, rows] : glyphs) {
    ASSERT_EQ(rows.size(), 8u) << source << " " << code;
    const std::uint8_t* g = Glyph8x8(static_cast<unsigned char>(code));
    for (int r = 0; r < 8; ++r) {
      std::string drawn;
      for (int c = 0; c < 8; ++c) drawn += (g[r] >> (7 - c)) & 1 ? '#' : '.';
      EXPECT_EQ(drawn, rows[r]) << source << " character " << code << " row " << r;
    }
  }
}

// The 8 x 8 table is made from the packaged font with the terminal's own
// glyphs in place wherever its screenshots show one, and SyncTERM's for
// every other code a text command can hold: a table made again without
// them, or with glyphs that are not the files', fails here.
TEST(BitmapFontTest, TheTerminalsMeasuredGlyphsAreInTheTable) {
  const auto terminal = MeasuredGlyphs("font8x8_terminal.txt");
  ASSERT_GE(terminal.size(), 40u) << "tools/font8x8_terminal.txt is missing or short";
  ExpectInTable(terminal, "the terminal's");
}

TEST(BitmapFontTest, SyncTermsGlyphsFillTheRestOfTheTable) {
  const auto terminal = MeasuredGlyphs("font8x8_terminal.txt");
  auto syncterm = MeasuredGlyphs("font8x8_syncterm.txt");
  // All 256 codes but NUL, LF, CR, Ctrl-Z and ESC.
  ASSERT_EQ(syncterm.size(), 251u) << "tools/font8x8_syncterm.txt is missing or short";
  for (int code : {0, 10, 13, 26, 27}) EXPECT_EQ(syncterm.count(code), 0u) << code;
  // It is taken for the terminal's font because it agrees with every glyph
  // the screenshots show.
  for (const auto& [code, rows] : terminal) {
    EXPECT_EQ(syncterm[code], rows) << "SyncTERM's character " << code << " is not the terminal's";
    syncterm.erase(code);
  }
  ExpectInTable(syncterm, "SyncTERM's");
}

// Graphics text in font 0 and the text window draw from these glyphs.
TEST(BitmapFontTest, GraphicsTextAndTextWindowUseTheFont) {
  auto graphics = testing::Play("!|@0A0A\xDB\xDD\r\n");
  for (int y = 10; y < 18; ++y) {
    for (int x = 10; x < 26; ++x)
      EXPECT_EQ(graphics->screen.At(x, y), x < 22 ? 15 : 0) << "graphics text at " << x << "," << y;
  }
  auto window = testing::Play("!|w0000010112\r\n\xDC");
  for (int y = 0; y < 14; ++y) EXPECT_EQ(window->screen.At(3, y), y >= 7 ? 15 : 0) << "text window row " << y;
}

}  // namespace
}  // namespace glidebar::player
