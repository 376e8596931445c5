// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/text/stroke_font.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "player/text/font_library.h"
#include "player/text/hershey_fonts.h"
#include "player/text/test_chr.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using testing::BuildChr;
using testing::ChrGlyph;
using testing::ChrOp;
using testing::kChrDataSizeAt;
using testing::kChrHeaderSizeAt;
using testing::kChrOffsets;
using testing::kChrStrokeHeader;
using testing::PutU16;

// 'A' (65): a move, two lines, a scan mark, a line with negative
// coordinates; 'B' shares A's strokes; 'C' has none.
std::string ThreeGlyphs() {
  return BuildChr(
      'A',
      {{9, {{'M', 0, 0}, {'D', 4, 20}, {'D', 8, 0}, {'S', 3, 3}, {'M', -2, -5}, {'D', 63, -64}}}, {7, {}, 0}, {5, {}}},
      22, -6, "ABCD");
}

TEST(StrokeFontTest, ReadsMovesDrawsWidthsAndHeights) {
  std::string reason;
  std::optional<StrokeFont> font = StrokeFont::Parse(ThreeGlyphs(), &reason);
  ASSERT_TRUE(font) << reason;
  // Six operations give five points: the scan mark at (3, 3) is skipped and leaves no trace. 63
  // and -64 are the extremes of a seven-bit coordinate.
  const std::vector<StrokePoint> a = {{0, 0, false}, {4, 20, true}, {8, 0, true}, {-2, -5, false}, {63, -64, true}};
  EXPECT_EQ(std::vector<StrokePoint>(font->Strokes('A').begin(), font->Strokes('A').end()), a);
  EXPECT_EQ(std::vector<StrokePoint>(font->Strokes('B').begin(), font->Strokes('B').end()), a);
  EXPECT_TRUE(font->Strokes('C').empty());
  EXPECT_EQ(font->Width('A'), 9);
  EXPECT_EQ(font->Width('B'), 7);
  EXPECT_EQ(font->Width('C'), 5);
  EXPECT_TRUE(font->Has('C'));
  // '@' and 'D' are the codes just outside the font's 'A' to 'C', and '\xFF' is the table's last
  // entry.
  for (unsigned char c : {'@', 'D', ' ', '\xFF'}) {
    EXPECT_FALSE(font->Has(c)) << int(c);
    EXPECT_EQ(font->Width(c), 0) << int(c);
    EXPECT_TRUE(font->Strokes(c).empty()) << int(c);
  }
  EXPECT_EQ(font->top(), 22);
  EXPECT_EQ(font->baseline(), 0);
  EXPECT_EQ(font->bottom(), -6);
  EXPECT_EQ(font->name(), "ABCD");
}

TEST(StrokeFontTest, RefusesBrokenFilesWithTheReason) {
  const std::string good = ThreeGlyphs();
  const std::size_t a_strokes = kChrOffsets + 3 * 3;  // after three offsets and three widths
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", [](std::string& f) { f.clear(); }, "signature"},
      {"other signature", [](std::string& f) { f[1] = 'X'; }, "signature"},
      {"no end of description", [](std::string& f) { f = f.substr(0, 4) + std::string(300, 'x') + f.substr(10); },
       "description"},
      {"cut in the file header", [](std::string& f) { f.resize(kChrHeaderSizeAt + 4); }, "truncated"},
      {"header size inside the header", [](std::string& f) { PutU16(f, kChrHeaderSizeAt, 12); }, "header size"},
      {"cut in the stroke data", [](std::string& f) { f.resize(f.size() - 1); }, "truncated"},
      {"data size past the end", [](std::string& f) { PutU16(f, kChrDataSizeAt, 0xFFFF); }, "truncated"},
      {"no stroke header", [](std::string& f) { f[kChrStrokeHeader] = '-'; }, "stroke header"},
      {"no characters", [](std::string& f) { PutU16(f, kChrStrokeHeader + 1, 0); }, "characters"},
      {"characters past 255", [](std::string& f) { f[kChrStrokeHeader + 4] = '\xFE'; }, "characters"},
      {"stroke data over the tables", [](std::string& f) { PutU16(f, kChrStrokeHeader + 5, 20); }, "overlaps"},
      {"stroke data past the end", [](std::string& f) { PutU16(f, kChrStrokeHeader + 5, 0x7000); }, "overlaps"},
      {"character offset past the end", [](std::string& f) { PutU16(f, kChrOffsets + 2, 0x7000); }, "run past"},
      {"strokes without an end mark",
       [](std::string& f) {
         // C's empty list is the last one: its end mark becomes a move.
         f[f.size() - 2] = '\x80';
       },
       "run past"},
      {"data size short of the strokes",
       [=](std::string& f) { PutU16(f, kChrDataSizeAt, static_cast<unsigned>(a_strokes + 4 - kChrStrokeHeader)); },
       "run past"},
  };
  for (const Case& c : cases) {
    std::string file = good;
    c.damage(file);
    std::string reason;
    EXPECT_FALSE(StrokeFont::Parse(file, &reason)) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
  }
}

// A character of `points` points: `first` (drawn from the origin), a move
// to (from, 0), then lines to (to, 0) and back.
ChrGlyph Strokes(int points, int from, int to, std::vector<ChrOp> first = {}) {
  // `points` counts the operations in `first` and the move too. Strokes(33, -32, 32) is thus one
  // move and 32 lines of 64 units, 2,048 in all.
  ChrGlyph g{3, std::move(first)};
  g.ops.push_back({'M', from, 0});
  // Even steps go to `to` and odd ones back to `from`, so after the move each line has the full
  // length between them.
  for (int i = 0; static_cast<int>(g.ops.size()) < points; ++i) g.ops.push_back({'D', i % 2 ? from : to, 0});
  return g;
}

TEST(StrokeFontTest, RefusesCharactersHeavierThanAFontsCanBe) {
  // Lines 40 across and 30 up: 40 units each by their longer side (50 by
  // their length, 70 by both sides).
  auto diagonals = [](int lines) {
    // Odd lines go out to (40, 30) and even ones return to the origin. 50 lines make 2,000 units
    // and pass, though their true length of 2,500 would not; 52 make 2,080 and are refused.
    ChrGlyph g{3, {{'M', 0, 0}}};
    for (int i = 1; i <= lines; ++i) g.ops.push_back({'D', i % 2 ? 40 : 0, i % 2 ? 30 : 0});
    return g;
  };
  ChrGlyph moves{3, {}};
  // Jumps between opposite corners of the grid, exactly kMostPoints of them. If moves counted as
  // ink, this would be far over kMostInk.
  for (int i = 0; i < kMostPoints; ++i) moves.ops.push_back({'M', i % 2 ? 63 : -64, i % 2 ? 63 : -64});
  struct Case {
    const char* name;
    ChrGlyph glyph;
    const char* reason;  // "" when the font is read
  };
  // Each limit is tried at its exact value and just beyond it. The points cases use lines of one
  // unit, so their ink stays near 511 and only the point count can refuse them. The case drawn
  // from the origin adds a single unit to a full 2,048, which shows that the pen starts at (0, 0).
  const Case kCases[] = {
      {"as many points as may be", Strokes(kMostPoints, 0, 1), ""},
      {"a point more", Strokes(kMostPoints + 1, 0, 1), "513 points of strokes"},
      // 32 lines of 64 units: 2,048.
      {"strokes as long as may be", Strokes(33, -32, 32), ""},
      {"a line more", Strokes(34, -32, 32), "2112 units long"},
      {"a first line drawn from the origin", Strokes(34, -32, 32, {{'D', 1, 0}}), "2049 units long"},
      {"moves draw nothing", moves, ""},
      {"a line counts its longer side", diagonals(50), ""},
      {"every line counts", diagonals(52), "2080 units long"},
  };
  for (const Case& c : kCases) {
    // The character is 'B', after an 'A' of a few strokes.
    const std::string file = BuildChr('A', {{5, {{'M', 0, 0}, {'D', 4, 20}}}, c.glyph}, 22, -6);
    std::string reason;
    const std::optional<StrokeFont> font = StrokeFont::Parse(file, &reason);
    if (*c.reason == '\0') {
      EXPECT_TRUE(font) << c.name << ": " << reason;
    } else {
      EXPECT_FALSE(font) << c.name;
      // 66 is 'B': the reason must name the heavy character, not the light 'A' before it. As B's
      // points follow A's in the shared array, this also checks that only its own are weighed.
      EXPECT_NE(reason.find("character 66 has "), std::string::npos) << c.name << ": " << reason;
      EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }
  }
}

// A font heavier than any real one (a character of 32,000 points that
// moves the pen on by nothing, so that a line of it is drawn over and over
// in one place, 23 ms a character) is refused in a run, which says why and
// draws the text with the built-in font: 1 MB of it plays in a moment.
TEST(StrokeFontTest, AFontTooHeavyToDrawIsRefusedInARun) {
  glidebar::testing::TempDir dir;
  ChrGlyph heavy{0, {{'M', -64, -64}}};
  for (int i = 1; i < 32000; ++i) heavy.ops.push_back({'D', i % 2 ? 63 : -64, -64 + i % 128});
  glidebar::testing::WriteFile(dir / "TRIP.CHR", BuildChr('A', {heavy}, 40, -8));
  std::string script = "!|Y01000A00\r\n";
  while (script.size() < (1 << 20)) script += "!|@0A0A" + std::string(70, 'A') + "\r\n";
  glidebar::testing::WriteFile(dir / "heavy.rip", script);
  glidebar::testing::ToolOptions o;
  o.cwd = dir.path();
  const auto start = std::chrono::steady_clock::now();
  const auto r = testing::RunRipplay({"--no-gif", "--fonts", ".", "heavy.rip"}, o);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("TRIP.CHR refused (character 65 has 32000 points of strokes, more than the 512"),
            std::string::npos)
      << r.err;
  EXPECT_LT(seconds, 20);
}

// ThreeGlyphs ends with its font data, so even a cut of one byte leaves less than the header
// declares.
TEST(StrokeFontTest, EveryCutOfAFileIsRefusedAndNoneIsReadPastItsEnd) {
  const std::string good = ThreeGlyphs();
  // The whole file must parse first, or the refusals below would prove nothing. The null reason
  // checks that callers may leave it out.
  ASSERT_TRUE(StrokeFont::Parse(good, nullptr));
  for (std::size_t n = 0; n < good.size(); ++n) {
    // A copy of exactly n bytes, so a read past them is caught by the
    // sanitizers.
    const std::string cut = good.substr(0, n);
    EXPECT_FALSE(StrokeFont::Parse(cut, nullptr)) << n << " bytes";
  }
}

TEST(StrokeFontTest, ReadsTheInstalledFontsOfTheCorpus) {
  const std::string corpus = testing::CorpusDir();
  // The corpus is optional, so its absence skips the test rather than failing it.
  if (corpus.empty()) GTEST_SKIP() << "no corpus beside the project";
  for (int font = 1; font <= kStrokeFonts; ++font) {
    const std::string path = FindInFolder(corpus + "/fonts", StrokeFontFile(font));
    // Stops here when a font is missing, before an empty path is read.
    ASSERT_FALSE(path.empty()) << StrokeFontFile(font);
    std::string reason;
    std::optional<StrokeFont> parsed = StrokeFont::Parse(glidebar::testing::ReadFile(path), &reason);
    ASSERT_TRUE(parsed) << path << ": " << reason;
    // The name inside the file must match its file name, so a font filed under another's name is
    // caught.
    EXPECT_EQ(parsed->name() + ".CHR", StrokeFontFile(font));
    EXPECT_FALSE(parsed->Strokes('A').empty()) << path;
    EXPECT_GT(parsed->Width('A'), 0) << path;
  }
}

TEST(HersheyFontTest, EveryBuiltInFontDrawsThePrintableCharacters) {
  for (int font = 1; font <= kStrokeFonts; ++font) {
    const StrokeFont& f = HersheyFont(font);
    // HersheyFont clamps its number, so a table with too few designs would hand back its last font
    // again; comparing names shows that each number reaches its own design.
    EXPECT_EQ(f.name() + ".CHR", StrokeFontFile(font));
    EXPECT_GT(f.top(), 0) << font;
    EXPECT_LT(f.bottom(), 0) << font;
    EXPECT_GT(f.Width(' '), 0) << font;
    for (int c = '!'; c <= '~'; ++c) {
      // An assertion, so the first blank glyph ends the test; the measuring of 'H' below therefore
      // has points to work on.
      ASSERT_FALSE(f.Strokes(static_cast<unsigned char>(c)).empty()) << font << " " << char(c);
      EXPECT_GT(f.Width(static_cast<unsigned char>(c)), 0) << font << " " << char(c);
    }
    // A capital stands on the baseline and reaches about the font's top.
    int low = 99, high = -99;
    for (const StrokePoint& p : f.Strokes('H')) low = std::min(low, p.y), high = std::max(high, p.y);
    EXPECT_EQ(low, 0) << font;
    // Three quarters of the top, in whole numbers: for a top of 22, 'H' must reach between 16 and
    // 22. Together with the low point at 0, this catches a design scaled wrongly or shifted off
    // its baseline.
    EXPECT_GE(high, f.top() * 3 / 4) << font;
    EXPECT_LE(high, f.top()) << font;
  }
}

}  // namespace
}  // namespace glidebar::player
