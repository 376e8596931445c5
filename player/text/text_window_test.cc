// SPDX-License-Identifier: GPL-3.0-or-later
// The text window: ANSI colours and cursor moves acting on it, music and
// other sequences passed over unseen, the cell sizes of |w, wrapping and
// scrolling.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "player/text/ansi.h"
#include "tests/play.h"

namespace glidebar::player {
namespace {

using testing::Play;

// These are string literals, so they join the script text beside them at compile time. Each ends
// its hex escape at its own closing quote, so a digit or a letter A to F that follows in the next
// literal is not taken into the escape.
#define BLOCK "\xDB"       // every pixel of the cell
#define LEFT_HALF "\xDD"   // the left half of the cell
#define LOWER_HALF "\xDC"  // the lower half of the cell
#define UPPER_HALF "\xDF"  // the upper half of the cell
#define RIGHT_HALF "\xDE"  // the right half of the cell

// A rectangle of the screen that must be all one colour.
struct Area {
  // In screen pixels, not cells. With 8 x 8 cells, "ESC [ 3;5 H" counts from 1, row first, so its
  // cell starts at x = (5 - 1) * 8 = 32 and y = (3 - 1) * 8 = 16.
  int x, y, w, h;
  // A palette index, whose order is not that of the ANSI digits: 31 gives 4, 34 gives 1 and 33
  // gives 6. Bold adds 8, so bold 31 gives 12.
  std::uint8_t color;
};

struct Case {
  const char* name;
  // Built from a char pointer in most cases, so a NUL byte in a literal would cut the script short
  // there.
  std::string script;
  // Pixels outside these areas are not looked at. A case that must show where drawing stops
  // therefore lists the blank cells beside the lit ones too.
  std::vector<Area> areas;
};

// Plays one script and compares its final screen with the areas. The expected values count on each
// script starting with the full-screen window, the cursor at home and bright white text.
void Check(const Case& c) {
  auto played = Play(c.script);
  for (const Area& a : c.areas) {
    int wrong = 0, first_x = -1, first_y = -1;
    for (int y = a.y; y < a.y + a.h; ++y) {
      for (int x = a.x; x < a.x + a.w; ++x) {
        if (played->screen.At(x, y) == a.color) continue;
        // Counts the wrong pixels and keeps the place of the first one, scanning row by row, so a
        // failure tells both how much is off and where to look.
        if (wrong++ == 0) first_x = x, first_y = y;
      }
    }
    // The message is put together only when the check fails, and then first_x and first_y hold a
    // real pixel. An area that matches never reads the screen at -1, -1.
    EXPECT_EQ(wrong, 0) << c.name << ": " << a.w << "x" << a.h << " at " << a.x << "," << a.y << " is not all colour "
                        << int{a.color} << ", first at " << first_x << "," << first_y << " ("
                        << int{played->screen.At(first_x, first_y)} << ")";
  }
}

TEST(TextWindowAnsiTest, ColoursAndCursorMovesAct) {
  // Text starts bold, so cases that expect a dark colour send 0 or 22 first. Erases include the
  // cursor's own cell: after four blocks and "ESC [ 2 D" the cursor is in column 2, and "ESC [ 1
  // K" clears columns 0 to 2, 24 pixels. The full window is 43 rows of 8, which is why a whole
  // erase is 344 pixels high and not the screen's 350.
  const Case kCases[] = {
      {"default colours", BLOCK, {{0, 0, 8, 8, 15}}},
      {"foreground", "\x1b[0;31m" BLOCK, {{0, 0, 8, 8, 4}}},
      {"bold foreground", "\x1b[1;32m" BLOCK, {{0, 0, 8, 8, 10}}},
      {"bold then a colour", "\x1b[1m\x1b[34m" BLOCK, {{0, 0, 8, 8, 9}}},
      {"reset", "\x1b[1;31m\x1b[0m" BLOCK, {{0, 0, 8, 8, 7}}},
      {"empty reset", "\x1b[1;31m\x1b[m" BLOCK, {{0, 0, 8, 8, 7}}},
      {"normal intensity", "\x1b[1;36m\x1b[22m" BLOCK, {{0, 0, 8, 8, 3}}},
      {"background paints the cell", "\x1b[44m ", {{0, 0, 8, 8, 1}}},
      {"reverse", "\x1b[0;33;44;7m ", {{0, 0, 8, 8, 6}}},
      {"cursor position", "\x1b[3;5H" BLOCK, {{32, 16, 8, 8, 15}, {0, 0, 8, 8, 0}}},
      {"cursor position defaults to home", "\x1b[3;5H\x1b[H" BLOCK, {{0, 0, 8, 8, 15}}},
      {"forward and back", "\x1b[5C\x1b[2D" BLOCK, {{24, 0, 8, 8, 15}, {0, 0, 24, 8, 0}}},
      {"down and up", "\x1b[4B\x1b[A" BLOCK, {{0, 24, 8, 8, 15}, {0, 0, 8, 24, 0}}},
      {"moves stop at the window's edges",
       "\x1b[99A\x1b[99D" BLOCK "\x1b[200C" BLOCK,
       {{0, 0, 8, 8, 15}, {632, 0, 8, 8, 15}}},
      {"column and next line", "\x1b[10G" BLOCK "\x1b[2E" BLOCK, {{72, 0, 8, 8, 15}, {0, 16, 8, 8, 15}}},
      {"save and restore", "\x1b[2;2H\x1b[s\x1b[9;9H\x1b[u" BLOCK, {{8, 8, 8, 8, 15}}},
      {"save and restore, DEC form",
       "\x1b[2;2H\x1b"
       "7\x1b[9;9H\x1b"
       "8" BLOCK,
       {{8, 8, 8, 8, 15}}},
      {"erase display homes", BLOCK BLOCK BLOCK "\x1b[2J" BLOCK, {{0, 0, 8, 8, 15}, {8, 0, 16, 8, 0}}},
      {"erase display in the background colour", "\x1b[41m\x1b[2J", {{0, 0, 640, 344, 4}}},
      {"erase below",
       "\x1b[2;1H" BLOCK "\x1b[H" BLOCK BLOCK "\x1b[D\x1b[J",
       {{0, 0, 8, 8, 15}, {8, 0, 8, 8, 0}, {0, 8, 8, 8, 0}}},
      {"erase to end of line", BLOCK BLOCK BLOCK BLOCK "\r\x1b[2C\x1b[K", {{0, 0, 16, 8, 15}, {16, 0, 16, 8, 0}}},
      {"erase to start of line", BLOCK BLOCK BLOCK BLOCK "\x1b[2D\x1b[1K", {{0, 0, 24, 8, 0}, {24, 0, 8, 8, 15}}},
      {"erase line in the background colour", "\x1b[42m\x1b[2K", {{0, 0, 640, 8, 2}, {0, 8, 640, 8, 0}}},
      {"tab", "\t" BLOCK, {{64, 0, 8, 8, 15}, {0, 0, 64, 8, 0}}},
      {"form feed erases and homes", BLOCK BLOCK "\f" BLOCK, {{0, 0, 8, 8, 15}, {8, 0, 8, 8, 0}}},
      {"backspace", BLOCK BLOCK "\b\x1b[41m ", {{0, 0, 8, 8, 15}, {8, 0, 8, 8, 4}}},
      {"insert characters",
       BLOCK LEFT_HALF "\x1b[2D\x1b[@",
       {{0, 0, 8, 8, 0}, {8, 0, 8, 8, 15}, {16, 0, 4, 8, 15}, {20, 0, 4, 8, 0}}},
      {"delete characters", BLOCK LEFT_HALF BLOCK "\x1b[3D\x1b[2P", {{0, 0, 8, 8, 15}, {8, 0, 632, 8, 0}}},
      {"deleted characters open the row's end in the background colour",
       "\x1b[41m\x1b[P",
       {{0, 0, 632, 8, 0}, {632, 0, 8, 8, 4}}},
      {"insert past the edge blanks the rest", BLOCK BLOCK "\x1b[D\x1b[9999@", {{0, 0, 8, 8, 15}, {8, 0, 632, 8, 0}}},
      {"erase characters", BLOCK BLOCK BLOCK "\x1b[3D\x1b[42m\x1b[2X", {{0, 0, 16, 8, 2}, {16, 0, 8, 8, 15}}},
      {"insert a line",
       "\x1b[2;1H" BLOCK "\x1b[H" LEFT_HALF "\x1b[L",
       {{0, 0, 8, 8, 0}, {0, 8, 4, 8, 15}, {4, 8, 4, 8, 0}, {0, 16, 8, 8, 15}}},
      {"delete a line",
       "\x1b[2;1H" LEFT_HALF "\x1b[H" BLOCK "\x1b[1M",
       {{0, 0, 4, 8, 15}, {4, 0, 4, 8, 0}, {0, 8, 8, 8, 0}}},
      {"delete lines past the bottom", BLOCK "\x1b[2;1H" BLOCK "\x1b[44m\x1b[H\x1b[9999M", {{0, 0, 640, 344, 1}}},
  };
  for (const Case& c : kCases) Check(c);
}

// The attributes as the board's terminals showed them: "ESC [ 0 m" is
// light grey, the start and a RIP reset bright white (so a colour given
// then is bright), blink steady in its own colours, conceal unseen.
TEST(TextWindowAnsiTest, AttributesAsBoardTerminalsShowThem) {
  // Colour, bold, reverse and conceal are kept apart and combined when a cell is drawn: 39 after
  // "0;1;31" brings back 7, and the bold still in force makes it 15. The RIP reset follows a line
  // end because its command has to begin a line.
  const Case kCases[] = {
      {"a colour before any reset is bright", "\x1b[31m" BLOCK, {{0, 0, 8, 8, 12}}},
      {"reset is light grey", "\x1b[0m" BLOCK, {{0, 0, 8, 8, 7}}},
      {"a colour after a reset is dark", "\x1b[0m\x1b[32m" BLOCK, {{0, 0, 8, 8, 2}}},
      {"default foreground", "\x1b[0;31m\x1b[39m" BLOCK, {{0, 0, 8, 8, 7}}},
      {"default foreground keeps bold", "\x1b[0;1;31m\x1b[39m" BLOCK, {{0, 0, 8, 8, 15}}},
      {"RIP reset makes text bright white on black",
       "\x1b[0;31;44;7;8m\r\n!|*\r\n" BLOCK " ",
       {{0, 0, 8, 8, 15}, {8, 0, 8, 8, 0}}},
      {"bold reverse puts the bright colour behind", "\x1b[0;1;7m ", {{0, 0, 8, 8, 15}}},
      {"blink is steady in its own colours", "\x1b[0;5;31;44m" BLOCK " ", {{0, 0, 8, 8, 4}, {8, 0, 8, 8, 1}}},
      {"blink off changes nothing", "\x1b[0;5;31m\x1b[25m" BLOCK, {{0, 0, 8, 8, 4}}},
      {"conceal draws the glyph in the background", "\x1b[0;44;8m" BLOCK, {{0, 0, 8, 8, 1}}},
      {"reveal", "\x1b[0;8m\x1b[28m" BLOCK, {{0, 0, 8, 8, 7}}},
      {"reset ends conceal", "\x1b[8m\x1b[0m" BLOCK, {{0, 0, 8, 8, 7}}},
  };
  for (const Case& c : kCases) Check(c);
}

TEST(TextWindowAnsiTest, NothingOfASequenceIsDrawn) {
  // The block after a sequence is the probe: at column 0 it shows that nothing before it was drawn
  // or moved the cursor. In the cases cut off by a line end it must land on the second row, since
  // CR and LF still act after ending the sequence.
  const Case kCases[] = {
      {"music", "\x1b[MF T200 O2 L8 cdef\x0e" BLOCK, {{0, 0, 8, 8, 15}, {8, 0, 632, 8, 0}}},
      {"music, N form", "\x1b[N cde\x0e" BLOCK, {{0, 0, 8, 8, 15}, {8, 0, 632, 8, 0}}},
      {"music, bar form", "\x1b[|cde\x0e" BLOCK, {{0, 0, 8, 8, 15}, {8, 0, 632, 8, 0}}},
      {"music that never ends stops at the line end", "\x1b[MFcde\r\n" BLOCK, {{0, 0, 640, 8, 0}, {0, 8, 8, 8, 15}}},
      {"many sequences",
       "\x1b[1;31m\x1b[2;3H\x1b[!\x1b[0!\x1b[?25l\x1b[=7h\x1b[12;34r\x1b(B\x1b[5M\x1b[2@",
       {{0, 0, 640, 350, 0}}},
      {"a title string", "\x1b]0;title\x07" BLOCK, {{0, 0, 8, 8, 15}, {8, 0, 632, 8, 0}}},
      {"a string ended by ESC \\", "\x1bP1;2q#0\x1b\\" BLOCK, {{0, 0, 8, 8, 15}, {8, 0, 632, 8, 0}}},
      {"a string that never ends stops at the line end", "\x1b]0;abc\r\n" BLOCK, {{0, 0, 640, 8, 0}, {0, 8, 8, 8, 15}}},
      {"a sequence broken by a line end", "\x1b[12\r\n" BLOCK, {{0, 0, 640, 8, 0}, {0, 8, 8, 8, 15}}},
      {"a long sequence",
       "\x1b[" + std::string(100, '1') + ";" + std::string(100, ';') + "m" BLOCK,
       {{0, 0, 8, 8, 7}, {8, 0, 632, 8, 0}}},  // its last parameter, empty, resets,
  };
  for (const Case& c : kCases) Check(c);
}

TEST(TextWindowAnsiTest, RipCommandsCanBeTurnedOffAndOn) {
  // Coordinates are two-digit base 36 numbers: 0A is 10 and 14 is 1 * 36 + 4 = 40. The first line
  // would run along y = 0 from x = 0 to 10, and the second runs along y = 40.
  auto played = Play("\x1b[1!\r\n!|L00000A00\r\n\x1b[2!\r\n!|L00140A14\r\n");
  EXPECT_EQ(played->screen.At(5, 0), 0) << "a RIP line while RIP is off is not drawn";
  int text = 0;
  // The command shown as text is 11 characters, so 88 pixels wide, and the line end before it puts
  // it on the second row, y 8 to 15.
  for (int x = 0; x < 88; ++x)
    for (int y = 8; y < 16; ++y) text += played->screen.At(x, y) == 15;
  // A loose lower bound, so the test does not depend on the exact shapes of the glyphs.
  EXPECT_GT(text, 50) << "it is shown as text";
  EXPECT_EQ(played->screen.At(5, 40), 15) << "RIP on again";
}

// A character cell is painted whole, in the background colour when it is
// the default black too: a space over a red bar is a black block.
TEST(TextWindowTest, TextCellsCoverThePicture) {
  // The bar covers pixels 0 to 15 both ways, F being 15. The two characters cover its upper 8
  // rows, the unlit half of the second one included, and the lower 8 rows must keep the bar's
  // colour 4.
  Check({"default background is painted",
         "!|S0104|B00000F0F\r\n " LEFT_HALF,
         {{0, 0, 8, 8, 0}, {8, 0, 4, 8, 15}, {12, 0, 4, 8, 0}, {0, 8, 16, 8, 4}}});
}

// The cell sizes of |w: the last cell of a window as large as the size
// allows, and one glyph at the first cell.
TEST(TextWindowTest, CellSizes) {
  // The digits of |w are four two-digit base 36 corners, then wrap, then size. ZZ is 1295, far
  // past the screen, so the corner is pulled in to the last cell, and "ESC [ 99;99 H" then stops
  // there. At 7 x 8 that is column 90, x = 630, which leaves the 3 pixels from 637 on outside the
  // window.
  const Case kCases[] = {
      {"8x8", "!|w0000ZZZZ00\r\n\x1b[99;99H" BLOCK, {{632, 336, 8, 8, 15}, {624, 336, 8, 8, 0}, {632, 328, 8, 8, 0}}},
      {"7x8", "!|w0000ZZZZ01\r\n\x1b[99;99H" BLOCK, {{630, 336, 7, 8, 15}, {623, 336, 7, 8, 0}, {637, 336, 3, 8, 0}}},
      {"8x14",
       "!|w0000ZZZZ02\r\n\x1b[99;99H" BLOCK,
       {{632, 336, 8, 14, 15}, {624, 336, 8, 14, 0}, {632, 322, 8, 14, 0}}},
      {"7x14", "!|w0000ZZZZ03\r\n\x1b[99;99H" BLOCK, {{630, 336, 7, 14, 15}, {623, 336, 7, 14, 0}}},
      {"16x14", "!|w0000ZZZZ04\r\n\x1b[99;99H" BLOCK, {{624, 336, 16, 14, 15}, {608, 336, 16, 14, 0}}},
      {"7 wide drops the eighth column", "!|w0000ZZZZ11\r\n" BLOCK, {{0, 0, 7, 8, 15}, {7, 0, 1, 8, 0}}},
      {"16 wide doubles each column", "!|w0000ZZZZ14\r\n" LEFT_HALF, {{0, 0, 8, 14, 15}, {8, 0, 8, 14, 0}}},
      {"window corner in cells", "!|w0203101012\r\n" BLOCK, {{16, 42, 8, 14, 15}, {0, 0, 16, 42, 0}}},
      {"the same window keeps the cursor", "!|w0000ZZZZ10|g0505|w0000ZZZZ00\r\n" BLOCK, {{40, 40, 8, 8, 15}}},
      {"another size moves it home", "!|w0000ZZZZ10|g0505|w0000ZZZZ02\r\n" BLOCK, {{0, 0, 8, 14, 15}}},
      {"a hidden window shows nothing", "!|w0000000000\r\nAB\x1b[44m\x1b[2J\x1b[5;5H" BLOCK, {{0, 0, 640, 350, 0}}},
      {"a window the wrong way round is ignored", "!|w0505010110\r\n" BLOCK, {{0, 0, 8, 8, 15}}},
  };
  for (const Case& c : kCases) Check(c);
}

TEST(TextWindowTest, WrapAndScroll) {
  // 81 blocks are one more than a row of 80, so the last shows whether the screen wraps. In the
  // region case rows 2 to 4 scroll: the half block on row 4 moves up to y = 16, the one on row 2
  // is lost, and the blocks on rows 1 and 5 stay. After a RIP reset a line feed on row 2 must not
  // scroll, though row 2 was the bottom of the region set before.
  const Case kCases[] = {
      // A window of 2 x 2 cells that wraps: the fifth character scrolls the
      // window up a row (a command after the text keeps the line end off).
      {"wrap and scroll",
       "!|w0000010110\r\n" BLOCK LOWER_HALF UPPER_HALF LEFT_HALF RIGHT_HALF "\x01|c0F",
       {{0, 0, 8, 4, 15},
        {0, 4, 8, 4, 0},  // the upper half, moved up
        {8, 0, 4, 8, 15},
        {12, 0, 4, 8, 0},  // the left half, moved up
        {0, 8, 4, 8, 0},
        {4, 8, 4, 8, 15},  // the right half, wrapped
        {8, 8, 8, 8, 0},
        {16, 0, 8, 16, 0}}},
      // Not wrapping: text past the margin is dropped, and a line feed on
      // the last row does not scroll.
      {"no wrap",
       "!|w0000010100\r\n" BLOCK BLOCK BLOCK "\r\n" LEFT_HALF "\r\n\x1b[C" UPPER_HALF,
       {{0, 0, 16, 8, 15}, {16, 0, 8, 8, 0}, {0, 8, 4, 8, 15}, {4, 8, 4, 8, 0}, {8, 8, 8, 4, 15}, {8, 12, 8, 4, 0}}},
      // The full screen, at the start and after a RIP reset, wraps and
      // scrolls as a BBS terminal's screen does.
      {"the full screen wraps",
       "!|w0000010100\r\n!|*\r\n" + std::string(81, '\xDB'),
       {{0, 0, 640, 8, 15}, {0, 8, 8, 8, 15}, {8, 8, 8, 8, 0}}},
      {"the screen wraps from the start", std::string(81, '\xDB'), {{0, 8, 8, 8, 15}, {8, 8, 8, 8, 0}}},
      {"the full screen scrolls",
       "!|*\r\n\x1b[2;1H" BLOCK "\x1b[43;1H\n" BLOCK "\x01|c0F",
       {{0, 0, 8, 8, 15}, {0, 8, 8, 8, 0}, {0, 328, 8, 8, 0}, {0, 336, 8, 8, 15}}},
      {"a scrolling region scrolls only its rows",
       BLOCK "\x1b[5;1H" BLOCK "\x1b[2;4r\x1b[2;1H" LEFT_HALF "\x1b[4;1H" RIGHT_HALF "\n\x01|c0F",
       {{0, 0, 8, 8, 15}, {0, 8, 8, 8, 0}, {0, 16, 4, 8, 0}, {4, 16, 4, 8, 15}, {0, 24, 8, 8, 0}, {0, 32, 8, 8, 15}}},
      {"a scrolling region homes the cursor", "\x1b[3;3H\x1b[2;4r" BLOCK, {{0, 0, 8, 8, 15}}},
      {"a region of one row is refused", "\x1b[3;3H\x1b[2;2r" BLOCK, {{16, 16, 8, 8, 15}, {0, 0, 8, 8, 0}}},
      {"lines deleted in a region",
       "\x1b[2;1H" LEFT_HALF "\x1b[3;1H" BLOCK "\x1b[5;1H" BLOCK "\x1b[1;3r\x1b[2;1H\x1b[1M",
       {{0, 8, 8, 8, 15}, {0, 16, 8, 8, 0}, {0, 32, 8, 8, 15}}},
      {"a RIP reset ends the region",
       "\x1b[1;2r\r\n!|*\r\n\x1b[2;1H" BLOCK "\n\x01|c0F",
       {{0, 8, 8, 8, 15}, {0, 0, 8, 8, 0}}},
      {"line feeds scroll a wrapping window", "!|w0000010110\r\n" BLOCK "\r\n\r\n", {{0, 0, 16, 16, 0}}},
  };
  for (const Case& c : kCases) Check(c);
}

TEST(TextWindowTest, CtrlZEndsTheText) {
  // Other control codes show a glyph, so a Ctrl-Z taken as text would mark the first cell of the
  // second row, the one checked here.
  Check({"a Ctrl-Z that ends the script is not shown", "AB\r\n\x1a", {{0, 8, 8, 8, 0}}});
  // The script is split after the escape because C and D are hex digits and would otherwise be
  // read as part of it. The area is the third cell, where the next character after AB would land.
  Check({"nor is the text after it",
         "AB\x1a"
         "CD\r\n",
         {{16, 0, 8, 8, 0}}});
}

TEST(AnsiDecoderTest, Parameters) {
  // Hides the Case of the screen tests inside this test: the decoder is fed directly and nothing
  // is played.
  struct Case {
    std::string bytes;
    // A marker of 0 means that no private character such as '?' came before the parameters.
    char final, marker;
    // A sequence without parameters has an empty list, while a parameter left empty beside a
    // semicolon counts as 0: "ESC [ ;5 H" gives 0 and 5. Large numbers are held at 9999.
    std::vector<int> params;
  };
  const Case kCases[] = {
      {"\x1b[m", 'm', 0, {}},          {"\x1b[1;31m", 'm', 0, {1, 31}}, {"\x1b[;5H", 'H', 0, {0, 5}},
      {"\x1b[5;H", 'H', 0, {5, 0}},    {"\x1b[?25l", 'l', '?', {25}},   {"\x1b[1!", '!', 0, {1}},
      {"\x1b[99999A", 'A', 0, {9999}},
  };
  for (const Case& c : kCases) {
    // A new decoder for each case, so a sequence left unfinished by one cannot swallow the start
    // of the next.
    AnsiDecoder d;
    AnsiEvent last;
    int events = 0;
    // Read as unsigned char, so a byte of 0x80 or more would not turn negative on the way to the
    // decoder.
    for (unsigned char b : c.bytes) {
      AnsiEvent e = d.Step(b);
      // Step answers kNone while a sequence is still incomplete, so only the final byte should
      // raise the count. The comma keeps both actions under the if.
      if (e.kind != AnsiEvent::kNone) ++events, last = e;
    }
    // Stops the test here, since `last` means nothing without exactly one event. The leading ESC
    // is left out of the message so that printing it does not act on the terminal.
    ASSERT_EQ(events, 1) << c.bytes.substr(1);
    EXPECT_EQ(last.kind, AnsiEvent::kCsi) << c.bytes.substr(1);
    EXPECT_EQ(last.final, c.final) << c.bytes.substr(1);
    EXPECT_EQ(last.marker, c.marker) << c.bytes.substr(1);
    // The count has to match before the loop below, which indexes the event's parameters by the
    // expected length.
    ASSERT_EQ(last.count, static_cast<int>(c.params.size())) << c.bytes.substr(1);
    for (std::size_t i = 0; i < c.params.size(); ++i) EXPECT_EQ(last.params[i], c.params[i]) << c.bytes.substr(1);
  }
}

}  // namespace
}  // namespace glidebar::player
