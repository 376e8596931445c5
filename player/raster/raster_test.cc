// SPDX-License-Identifier: GPL-3.0-or-later
// The raster's pixel rules, each on a small hand-made script: the pixels a
// rule sets and the ones a near miss of it would set instead.
#include "player/raster/raster.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/play.h"

namespace glidebar::player {
namespace {

using testing::Play;

using testing::PixelCase;

// Each case's script is RIP commands without the leading "!" and line end.
void Check(const std::vector<PixelCase>& cases) {
  for (const PixelCase& c : cases) testing::ExpectPixels(Play("!" + c.script + "\r\n")->screen, c);
}

TEST(RasterTest, BezierPointsAreTruncated) {
  Check({
      // (0,0) to (10,1) with both pulls at (10,1), two segments: the middle
      // point (8.75, 0.875) is (8,0), so the first segment stays on row 0.
      {"truncated middle point", "|Z00000A010A010A0102", {{7, 0, 15}, {8, 0, 15}, {7, 1, 0}, {10, 1, 15}}},
      // An arch from (0,50) to (100,50) pulled up to row 0: with a count of
      // 0 it is still a curve, through (50,12) at its middle, not a chord.
      {"count 0 draws the curve", "|Z001E00002S002S1E00", {{0, 50, 15}, {50, 12, 15}, {50, 50, 0}, {100, 50, 15}}},
      // x pulled from 0 to 30, y from 1 to 28, three segments: the first
      // point is (7.78, 8) exactly, where working in floating point finds
      // 7.9999... for y and truncates it a row up, to (7,7).
      {"a point on a whole number stays on it",
       "|Z000100010U0S0U0S03",
       {{0, 1, 15}, {7, 8, 15}, {7, 7, 0}, {22, 21, 15}, {30, 28, 15}}},
      // A column at x 575 from row 125 up to 121, 100 segments: the weights
      // summed in floating point come to a hair under 1 at a point on row
      // 121, which truncates to column 574.
      {"points worked in floating point",
       "|c01|ZFZ3HFZ3HFZ3DFZ3D2S",
       {{575, 125, 1}, {574, 124, 1}, {574, 121, 1}, {574, 122, 0}, {575, 121, 1}}},
      // An S from (400,100) to (520,100), six segments: t summed five times
      // is a little under 5/6, so the fifth point is (499,77), not (500,77),
      // and the curve closes with a line from (519,99) to its end.
      {"t summed step by step",
       "|ZB42SC850DC0KEG2S06",
       {{499, 77, 15}, {500, 77, 0}, {502, 80, 15}, {503, 80, 0}, {519, 99, 15}, {520, 100, 15}}},
  });
}

TEST(RasterTest, BezierSegmentsAndEnds) {
  Check({
      // A thick curve straight up from (50,100) to (50,40): its ends are also
      // drawn as points of a thick line, which reach a pixel past them.
      {"thick steep curve's ends",
       "|=00000003|Z1E2S1E281E1O1E1401",
       {{49, 70, 15}, {51, 70, 15}, {50, 39, 15}, {50, 101, 15}, {50, 102, 0}, {49, 101, 0}, {50, 38, 0}}},
      // A level curve from (200,100) to (320,100) in the centre-line
      // pattern, four segments: each runs back from its right end, so the
      // pattern begins, three pixels off, at x 230, 260, 290 and 320.
      {"level segment's pattern",
       "|=02000001|Z5K2S6O2S7S2S8W2S04",
       {{200, 100, 15}, {204, 100, 15}, {205, 100, 0}, {208, 100, 15}, {228, 100, 0}, {229, 100, 0}, {230, 100, 15}}},
  });
}

TEST(RasterTest, FloodFillDoesNotPassThroughTheViewportsEdgeColumns) {
  Check({
      // A line across row 40 but for column 0: the fill above reaches column
      // 0 along its rows but does not go down through the gap.
      {"gap in the first column", "|L0114HR14|S0104|F0A0A0F", {{0, 39, 4}, {0, 40, 0}, {0, 41, 0}, {10, 60, 0}}},
      {"gap in the last column", "|L0014HQ14|S0104|F0A0A0F", {{639, 39, 4}, {639, 40, 0}, {10, 60, 0}}},
      {"gap inside passes", "|L00140914|L0B14HR14|S0104|F0A0A0F", {{10, 40, 4}, {10, 60, 4}, {0, 349, 4}}},
      // The same in a viewport from (10,10) to (100,100): its first column
      // is screen column 10; nothing outside the viewport changes.
      {"viewport's first column",
       "|v0A0A2S2S|L010K2I0K|S0104|F05050F",
       {{10, 29, 4}, {10, 30, 0}, {50, 60, 0}, {100, 29, 4}, {5, 5, 0}, {101, 20, 0}}},
  });
}

TEST(RasterTest, FloodFillFindsItsRegionBeforePainting) {
  // A checker pattern in the border colour itself, inside a white frame:
  // the region is painted once with the pattern and nothing leaks out.
  Check({
      {"pattern in the border colour",
       "|R0A0A1E1E|s2D4Q2D4Q2D4Q2D4Q0F|F0F0F0F",
       {{20, 20, 0}, {21, 20, 15}, {20, 21, 15}, {10, 30, 15}, {9, 30, 0}, {60, 60, 0}}},
      {"seed on the border does nothing", "|R0A0A1E1E|S0104|F0A0A0F", {{20, 20, 0}, {10, 10, 15}}},
  });
}

TEST(RasterTest, LinesRunFromTheirUpperEnd) {
  Check({
      // Dotted (0011 0011 ...) from (0,10) up to (0,0): the pattern starts
      // at the top, so rows 0 and 1 are off and 2 and 3 on.
      {"dash phase from the top", "|=01000001|L000A0000", {{0, 0, 0}, {0, 1, 0}, {0, 2, 15}, {0, 3, 15}, {0, 4, 0}}},
      // A level line keeps the order it was given: from x=10 leftwards.
      {"level line as given", "|=01000001|L0A000000", {{10, 0, 0}, {9, 0, 0}, {8, 0, 15}, {1, 0, 0}, {0, 0, 15}}},
      // (2,1) to (0,0) is drawn from (0,0): the tie at x=1 steps down.
      {"tie pixel", "|L02010000", {{0, 0, 15}, {1, 1, 15}, {1, 0, 0}, {2, 1, 15}}},
      // A user pattern's lowest bit is its first pixel: 0x8000 lights the
      // 16th pixel of every 16, 0x0510 the 5th, 9th and 11th, here counted
      // from x=31 leftwards.
      {"user pattern",
       "|=040PA801|L00000W00",
       {{0, 0, 0}, {14, 0, 0}, {15, 0, 15}, {16, 0, 0}, {31, 0, 15}, {32, 0, 0}}},
      {"user pattern, level line as given",
       "|=04010001|L0V000000",
       {{31, 0, 0}, {28, 0, 0}, {27, 0, 15}, {26, 0, 0}, {23, 0, 15}, {21, 0, 15}, {20, 0, 0}, {15, 0, 0}}},
      // (0,0) to (1295,3), far past the right edge: the far end moves onto
      // the edge first, to (639,2) (3 less 1.52 truncated), and the line is
      // stepped from there, to row 1 at x=160 and row 2 at x=480.
      {"far end clipped first",
       "|L0000ZZ03",
       {{159, 0, 15}, {160, 1, 15}, {160, 0, 0}, {216, 0, 0}, {479, 1, 15}, {480, 2, 15}, {639, 2, 15}}},
      {"thick lines widen across",
       "|=00000003|L0A0A0A1E|L1E0A2S0A",
       {{9, 20, 15}, {11, 20, 15}, {12, 20, 0}, {50, 9, 15}, {50, 11, 15}, {50, 12, 0}}},
  });
}

TEST(RasterTest, LinesAreClippedByTheirEndsBeforeTheyAreStepped) {
  Check({
      // A thick line from (185,0) down to (134,7): its upper third, from
      // (185,-1), is clipped to start at (178,0) (185 less 51/7 truncated)
      // and stepped from there, so row 0 holds 175 to 178 of it beside the
      // middle line's 182 to 185, and 179 to 181 stay dark.
      {"thick line along the top edge",
       "|=00000003|L55003Q07",
       {{174, 0, 0}, {175, 0, 15}, {178, 0, 15}, {179, 0, 0}, {181, 0, 0}, {182, 0, 15}, {185, 0, 15}}},
      // (615,318) to (855,609), beyond the right and the bottom edge: the
      // right edge is taken first, which puts the end at (639,348); the
      // bottom edge first would put it at (639,347).
      {"left and right before top and bottom", "|LH38UNRGX", {{638, 347, 15}, {639, 348, 15}, {639, 347, 0}}},
  });
}

TEST(RasterTest, CirclesAndOvals) {
  Check({
      // r = 10: y radius 7.75 truncated to 7, for circles, arcs and pies.
      {"truncated y radius", "|C1E1E0A", {{50, 43, 15}, {50, 42, 0}, {50, 57, 15}, {40, 50, 15}}},
      {"pie slice y radius", "|S0101|I1E1E00500A", {{50, 43, 15}, {50, 42, 0}, {50, 45, 1}}},
      // r = 77, y radius 59: the ratio of the radii's squares, 1.7032, is
      // cut to 1.70, which lengthens the y radius to 59.06, so the top row
      // reaches x = 10 (the exact equation's smaller error is a row down).
      {"ratio in hundredths", "|C2S2S25", {{110, 41, 15}, {111, 41, 0}, {111, 42, 15}, {23, 100, 15}}},
      // A tall oval is traced from its flat top down its steep sides: rx 4,
      // ry 14 at (90,178) has three pixels on its top row and the corners
      // beside them, where a trace up from the side axis ends one row lower.
      {"tall oval from the top",
       "|O2I4Y00A0040E",
       {{89, 164, 15}, {90, 164, 15}, {91, 164, 15}, {88, 165, 15}, {89, 165, 0}, {92, 191, 15}, {91, 191, 0}}},
      // rx 1, ry 25 at (50,50): both sides run up to row 26, the top is one
      // pixel; traced from the side, the middle column filled rows 32 down.
      {"tall thin oval keeps its sides",
       "|O1E1E00A0010P",
       {{50, 25, 15}, {49, 26, 15}, {51, 26, 15}, {51, 43, 15}, {50, 32, 0}, {50, 75, 15}}},
      // rx 127, ry 5 at (200,100): the outline's middle row ends at x 126
      // either side, and the fill stops there too, not at the x radius.
      {"flat oval's fill stops at its outline",
       "|S0101|o5K2S3J05",
       {{73, 100, 0}, {74, 100, 15}, {75, 100, 1}, {326, 100, 15}, {327, 100, 0}}},
      // rx 72, ry 55 at (178,250) with a thick outline: row 31 up is filled
      // out to the thin trace's x 60, past the equation's 59 and the chain.
      {"fill out to the thin trace under a thick outline",
       "|=00000003|S0101|o4Y6Y201J",
       {{237, 219, 15}, {238, 219, 1}, {239, 219, 0}, {118, 219, 15}, {117, 219, 0}}},
      {"radius 0 is a diamond", "|C0A0A00", {{9, 10, 15}, {11, 10, 15}, {10, 9, 15}, {10, 11, 15}, {10, 10, 0}}},
      {"arc from start to end", "|A1E1E00500A", {{60, 50, 15}, {50, 43, 15}, {40, 50, 15}, {50, 57, 0}}},
      // r = 6 (y radius 4) at (40,35), 32 to 130 degrees: the sweep's edges
      // run through the corners (5,2) and (-4,3), so the end pixels on them,
      // (45,33) and (36,32), are drawn though their own angles (31.0, 131.6)
      // are just outside; the next pixels round are not.
      {"arc ends on its corners", "|A140Z0W3M06", {{45, 33, 15}, {36, 32, 15}, {46, 34, 0}, {35, 33, 0}, {40, 31, 15}}},
      {"equal angles draw nothing", "|A1E1E20200A|I3C1E20200A", {{53, 43, 0}, {120, 50, 0}}},
  });
}

// One thin oval of the fixture file: its radii and, for each row of the
// upper right quarter from the top down, the rightmost pixel's x offset.
struct OvalQuarter {
  int rx = 0, ry = 0;
  std::vector<int> rightmost;
};

std::vector<OvalQuarter> ReadOvalQuarters() {
  std::ifstream in(std::string(GLIDEBAR_SOURCE_DIR) + "/player/raster/testdata/oval_quarters.txt");
  std::vector<OvalQuarter> ovals;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    OvalQuarter o;
    char colon = 0;
    fields >> o.rx >> o.ry >> colon;
    for (int x; fields >> x;) o.rightmost.push_back(x);
    ovals.push_back(o);
  }
  return ovals;
}

// The pixels of the whole oval round (0, 0), y downwards: each row of the
// quarter runs from just past the row above's rightmost pixel (or from its
// own, on a steep side) out to its rightmost, mirrored into all quarters.
std::set<std::pair<int, int>> OvalPixels(const OvalQuarter& o) {
  std::set<std::pair<int, int>> pixels;
  int above = -1;
  for (int row = 0; row <= o.ry; ++row) {
    const int right = o.rightmost[static_cast<std::size_t>(row)], y = o.ry - row;
    for (int x = std::min(right, above + 1); x <= right; ++x)
      for (int sx : {-1, 1})
        for (int sy : {-1, 1}) pixels.insert({sx * x, sy * y});
    above = right;
  }
  return pixels;
}

TEST(RasterTest, ThinOvalsTraceAsTheTerminalDoes) {
  const std::vector<OvalQuarter> ovals = ReadOvalQuarters();
  ASSERT_GE(ovals.size(), 10u);
  constexpr int kCx = 320, kCy = 175;
  for (const OvalQuarter& o : ovals) {
    ASSERT_EQ(o.rightmost.size(), static_cast<std::size_t>(o.ry + 1)) << o.rx << " x " << o.ry;
    Screen screen;
    Raster raster(screen);
    raster.OvalArc(kCx, kCy, 0, 360, o.rx, o.ry);
    const std::set<std::pair<int, int>> want = OvalPixels(o);
    int wrong = 0;
    for (int y = -o.ry - 2; y <= o.ry + 2; ++y)
      for (int x = -o.rx - 2; x <= o.rx + 2; ++x)
        if ((screen.At(kCx + x, kCy + y) != 0) != (want.count({x, y}) != 0)) ++wrong;
    EXPECT_EQ(wrong, 0) << o.rx << " x " << o.ry << ": pixels off the terminal's";
  }
}

TEST(RasterTest, ThickArcs) {
  Check({
      // Circle r = 31 (y radius 24) at (149,315): its points at whole degrees
      // joined by thick lines. At 150 degrees the point is exactly 12 up, so
      // nothing is set at (123,304); the left end is three columns wide.
      {"circle as a chain",
       "|=00000003|C458R0V",
       {{123, 304, 0}, {174, 304, 0}, {117, 315, 15}, {119, 315, 15}, {116, 315, 0}, {120, 315, 0}}},
      // The top half of r = 10 at (50,50): the points at 88 to 91 degrees,
      // (53,41) (50,41) (50,40) (49,41), make a spot four rows deep.
      {"oval arc",
       "|=00000003|V1E1E00500A0A",
       {{50, 38, 0}, {50, 39, 15}, {50, 42, 15}, {50, 43, 0}, {40, 50, 15}, {60, 50, 15}, {50, 60, 0}}},
      // r = 250 (y radius 193) at (320,175), 124 to 125 degrees: with the
      // sine cut to 15 bits the first point is 159 up, (180,16), not 160.004
      // up, so the thick segment starts a row lower; the pie slice's radius
      // runs to it too.
      {"points from a 15-bit sine",
       "|=00000003|A8W4V3G3H6Y",
       {{180, 14, 0}, {178, 15, 0}, {179, 15, 15}, {180, 17, 15}, {176, 18, 15}}},
      // A radius of 0 stays 0 in the chain: r = 1 (y radius 0) is a 3 x 3
      // block, an oval 0 wide a 3-wide upright bar.
      {"thick circle of y radius 0",
       "|=00000003|C1E1E01",
       {{49, 49, 15}, {51, 51, 15}, {50, 48, 0}, {48, 50, 0}, {50, 52, 0}}},
      {"thick oval of x radius 0",
       "|=00000003|O1E1E00A00003",
       {{49, 47, 15}, {51, 53, 15}, {48, 50, 0}, {52, 50, 0}, {50, 46, 0}}},
      // r = 4 (y radius 3) at (60,30): from 15 to 19 degrees every point is
      // (63,30), then (63,29) to 25. The repeats before the first step draw
      // nothing, those after it a thick dot at (63,29), up to row 28.
      {"repeated points before and after a step",
       "|=00000003|A1O0U0F0P04",
       {{63, 28, 15}, {62, 29, 15}, {64, 30, 15}, {63, 31, 0}}},
      {"an arc on one point draws nothing", "|=00000003|A5U0U0K0U04", {{213, 29, 0}, {213, 30, 0}, {213, 28, 0}}},
      {"pie radius to the same point",
       "|S0000|I8W4V3G3H6Y",
       {{181, 17, 15}, {182, 17, 0}, {187, 24, 15}, {188, 24, 0}}},
      // A thick pie slice widens each pixel of its thin arc: rows 223 to 225
      // above the top of r = 29 (y radius 22) at (324,246), with the fill
      // right below.
      {"pie slice pen", "|=00000003|S0101|I906U10600T", {{320, 223, 15}, {320, 225, 15}, {320, 226, 1}, {320, 222, 0}}},
  });
}

TEST(RasterTest, PieSlices) {
  Check({
      // The fill's edges run to where the radii end, (347,168) for 36
      // degrees: (346,168) is inside although its own angle is 35.7.
      {"fill meets the radius", "|S0101|I905010600T", {{346, 168, 1}, {346, 170, 0}, {324, 170, 1}, {347, 168, 15}}},
      // From 288 round to 180 counter-clockwise: the upper half is in.
      {"end before start wraps", "|S0101|i905080500T0T", {{334, 170, 1}, {314, 190, 0}, {334, 190, 1}}},
      {"full oval pie", "|S0102|i905000A00A0A", {{324, 180, 15}, {320, 178, 2}, {334, 180, 15}}},
      {"filled oval", "|S0103|o1E1E0K0A", {{50, 50, 3}, {70, 50, 15}, {50, 60, 15}, {71, 50, 0}}},
  });
}

TEST(RasterTest, FilledPolygons) {
  Check({
      // (20,20) (40,20) (30,40) in colour 0 over white: no outline, so the
      // bottom vertex's row, which the fill leaves out, stays white.
      {"no outline in colour 0",
       "|S010F|B00002S2S|c00|S0104|p030K0K140K0U14",
       {{20, 20, 4}, {40, 20, 4}, {30, 40, 15}, {24, 30, 15}, {25, 30, 4}, {35, 30, 4}, {36, 30, 15}}},
      {"outline after the fill", "|c0E|S0104|p030K0K140K0U14", {{20, 20, 14}, {30, 40, 14}, {30, 30, 4}}},
      // Edge (0,0)-(3,2) is at x = 1.5 on row 1: truncated to 1.
      {"edge truncated", "|c00|S0104|p03000003020002", {{0, 0, 4}, {1, 1, 4}, {2, 1, 0}, {0, 2, 0}}},
      // Edge (13,0)-(10,2): 11.5 on row 1, truncated toward its upper end.
      {"edge truncated toward its top", "|c00|S0104|p030D000A020D02", {{12, 1, 4}, {11, 1, 0}, {13, 1, 4}}},
      // Even-odd: a square gone round twice is inside twice, so a hole, and
      // only its doubled left and right edges are filled.
      {"inside twice is a hole",
       "|c00|S0104|p080A0A1E0A1E1E0A1E0A0A1E0A1E1E0A1E",
       {{30, 30, 0}, {10, 30, 4}, {50, 30, 4}}},
      // Two points: a side there and one back, a sliver of zero-width spans.
      {"two points fill there and back", "|c00|S0104|p020K0A0L0F", {{20, 10, 4}, {20, 12, 4}, {21, 13, 0}}},
  });
}

// A list that comes back to the first vertex of the outline it is drawing
// closes that outline there; the next vertex starts another, and the side
// between the two is not drawn, nor filled.
TEST(RasterTest, PolygonsThroughTheirFirstVertexAgain) {
  Check({
      // A square (10,10)-(30,30) back to (10,10), then (40,10) (60,10)
      // (50,30): no side from (10,10) to (40,10); the last vertex still
      // joins the very first, through (30,20).
      {"no side to the next outline",
       "|c0F|P080A0A0U0A0U0U0A0U0A0A140A1O0A1E0U",
       {{20, 10, 15}, {35, 10, 0}, {40, 10, 15}, {30, 20, 15}}},
      // A square with a square hole, joined at (10,10)-(20,20): no bridge
      // across the fill, and the hole stays empty.
      {"a hole without its bridge",
       "|c0F|S0104|p0A0A0A1E0A1E1E0A1E0A0A0K0K0K141414140K0K0K",
       {{15, 15, 4}, {10, 10, 15}, {20, 30, 15}, {30, 30, 0}, {12, 30, 4}}},
      // A triangle from (30,10), then a tail (30,5) (35,5) and the closing
      // side back to (30,10): the tail's rows have one side, so no fill.
      {"a tail out of the first vertex fills nothing",
       "|c00|S0104|p060U0A0A0U1E0U0U0A0U050Z05",
       {{32, 7, 0}, {31, 9, 0}, {30, 20, 4}}},
      // Only a vertex that has left the start and comes back closes: the
      // first vertex given twice at once, or again right after a closing.
      {"a repeat at once is a side of no length", "|c0F|P040A0A0A0A0U0A0U0U", {{20, 10, 15}, {30, 20, 15}}},
      {"a repeat after a closing starts the next outline",
       "|c0F|P080A0A0U0A0U0U0A0A0A0A140A1O0A1E0U",
       {{35, 10, 15}, {55, 20, 15}}},
  });
}

TEST(RasterTest, HostileShapesFinishQuickly) {
  std::string many_curves, big_polygon = "|pE8";
  for (int i = 0; i < 50; ++i) many_curves += "|ZZZZZ0000ZZZZ0000ZZ";
  for (int i = 0; i < 512; ++i) big_polygon += (i % 2) ? "ZZZZ" : "0000";
  const std::vector<std::string> scripts = {
      "|=00000003|CHRHRZZ|CHRHRZZ|=00000001|CHRHRZZ|AHRHR00ZZZZ",
      "|S0109|oHRHRZZZZ|iHR5000ZZZZZZ|IHR5000ZZZZ|=00000003|oHRHRZZZZ|iHR5000ZZZZZZ",
      "|=040PA803|L0000ZZZZ|LZZ0000ZZ|R0000ZZZZ" + big_polygon,
      many_curves,
      // The whole screen in a pattern, then again over it, then a fill of
      // every other column (a span per pixel row and column).
      "|s2D4Q2D4Q2D4Q2D4Q0F|F00000E|F00000E|s4Q4Q4Q4Q4Q4Q4Q4Q0F|F00000E|S0100|F01000F",
  };
  for (const std::string& s : scripts) {
    const auto start = std::chrono::steady_clock::now();
    Play("!" + s + "\r\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0) << s.substr(0, 60);
  }
  // The raster itself takes any int, far beyond what a command can say.
  Screen screen;
  Raster raster(screen);
  raster.SetLineStyle(0, 0, 3);
  raster.Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  raster.Circle(INT_MAX, INT_MIN, INT_MAX);
  raster.OvalArc(0, 0, INT_MIN, INT_MAX, INT_MAX, INT_MAX);
  raster.OvalPieSlice(300, 100, INT_MAX, INT_MIN, INT_MAX, 5);
  raster.FilledOval(INT_MIN, 100, INT_MAX, INT_MAX);
  raster.Bezier({{{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}}}, 0);
  raster.Bezier({{{0, 0}, {639, 0}, {0, 349}, {639, 349}}}, INT_MAX);
  raster.FillPolygon({{INT_MIN, INT_MIN}, {INT_MAX, 0}, {0, INT_MAX}});
  raster.Bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  raster.FloodFill(INT_MAX, INT_MIN, 3);
  raster.FloodFill(5, 5, 3);
  // The bar covered the screen in the fill colour, and the fill kept it.
  EXPECT_EQ(screen.At(0, 0), 15);
  EXPECT_EQ(screen.At(639, 349), 15);
}

}  // namespace
}  // namespace glidebar::player
