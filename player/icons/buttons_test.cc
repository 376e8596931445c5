// SPDX-License-Identifier: GPL-3.0-or-later
// Buttons on hand-made scripts: the pixels of each effect and of each label
// place, the button types, the state buttons keep and leave alone, and the
// mouse regions, which are never drawn.
#include "player/icons/buttons.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "player/rip/terminal.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;

// `v` in `width` base-36 digits.
std::string M(long v, int width = 2) {
  // The string starts as `width` zeros and is filled from the right, so short numbers come out
  // padded: M(50) is 1 * 36 + 14, "1E". Digits that do not fit are dropped without notice, and `v`
  // must not be negative, since the remainder would then index before the digits.
  std::string s(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i, v /= 36)
    s[static_cast<std::size_t>(i)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36];
  return s;
}

// A button style: plain, magenta, lit in white and shaded in dark grey, a
// yellow label with a black shadow, light cyan for the hot key, light grey
// corners.
struct Style {
  // A width and height of 0 leave the size to the corners in the button command. Other values set
  // the size here, and such buttons below pass 0, 0 as their second corner. Place 2 puts the label
  // on the face.
  int width = 0, height = 0, place = 2;
  unsigned flags = kButtonPlain;
  int bevel = 0;
  unsigned flags2 = 0;
  std::string Command() const {
    // The widths matter, because the fields are told apart by position alone: the flags take four
    // digits, the others two. The colours run label 0E, shadow 00, lit edge 0F, shaded edge 08,
    // face 05, and after the second flags the hot key's 0B and the corners' 07. The pixel tables
    // below expect these as 14, 0, 15, 8, 5, 11 and 7.
    return "|1B" + M(width) + M(height) + M(place) + M(flags, 4) + M(bevel) + "0E000F0805" + "00" + M(flags2) + "0B07" +
           "000000";
  }
};

std::string ButtonCmd(int x0, int y0, int x1, int y1, const std::string& text, int hotkey = 0, int flags = 0) {
  // The hot key is a character code in two base-36 digits: 'B', 66, becomes "1U". `flags` is a
  // single digit, 1 for a button that starts out selected. The text holds icon name, label and
  // host command, parted by "<>", so "<><>" leaves all three empty.
  return "|1U" + M(x0) + M(y0) + M(x1) + M(y1) + M(hotkey) + M(flags, 1) + "0" + text;
}

constexpr char kBlock[] = "\xDB";   // the 8 x 8 font's full square, which counts as descending
constexpr char kBullet[] = "\x08";  // a square with a hole, its top row full; not descending

using testing::PixelCase;  // each script one line of commands

std::unique_ptr<Terminal> RunLine(const std::string& line, const std::string& icons = "") {
  TerminalOptions options;
  options.icons_dir = icons;
  // The terminal is handed back after the line has played, so that callers can read the screen,
  // and play more if they wish.
  auto t = std::make_unique<Terminal>(options);
  t->Line(line);
  return t;
}

void Check(const std::vector<PixelCase>& cases, const std::string& icons = "") {
  // Each case gets a terminal of its own, so a style, clipboard or drawing colour set by one
  // script cannot reach the next, and cases may be added or moved freely.
  for (const PixelCase& c : cases) testing::ExpectPixels(RunLine(c.script, icons)->screen(), c);
}

// A button from (10, 10) to (50, 30): a face of 40 x 20 pixels from
// (10, 10) to (49, 29).
std::string One(const Style& s, const std::string& text = "<><>") {
  std::string line = "!";
  // The style has to come before the button, which is drawn in the style current at that point of
  // the line.
  line += s.Command();
  line += ButtonCmd(10, 10, 50, 30, text);
  return line;
}

Style With(unsigned flags, int bevel = 0, unsigned flags2 = 0) {
  // Size and label place keep their defaults, so the button command's corners give the size and
  // the label is centred unless the caller changes `place` afterwards.
  Style s;
  s.flags = flags;
  s.bevel = bevel;
  s.flags2 = flags2;
  return s;
}

// Each triple is x, y and the colour expected there. They come in pairs on either side of an edge,
// so that an effect one pixel too wide, too narrow or out of place fails: (49, 29) is the face's
// last pixel, (50, 29) the first beyond it.
TEST(ButtonTest, BaseImagesAndEffects) {
  Style fixed;
  fixed.width = 20;
  fixed.height = 10;
  // The recess has a black ring, which could not be told from the untouched screen, also 0. Over
  // colour 4 the ring shows as 0 and the ground beyond it as 4.
  const std::string red_ground = "!|S0104|B00002S2S";  // colour 4 under the button
  // For the face 10..49 by 10..29, a bevel of 2 adds rings at 9 and 8 and at 50 and 51, its
  // corners on the diagonals. A chisel inset 3 and 2 has its outer line from (13, 12) to (46, 27)
  // and a second line one pixel further in, with light and shade exchanged. A recess adds a black
  // ring and then an edge: outside a bevel of 2 they lie at 7 and 6, and 5 is ground again.
  Check({
      {"a plain bar up to the corner",
       One(Style{}),
       {{10, 10, 5}, {49, 29, 5}, {50, 29, 0}, {49, 30, 0}, {9, 10, 0}, {10, 9, 0}}},
      {"a plain bar of the style's size",
       "!" + fixed.Command() + ButtonCmd(10, 10, 0, 0, "<><>"),
       {{10, 10, 5}, {29, 19, 5}, {30, 19, 0}, {29, 20, 0}}},
      {"no type draws nothing",
       One(With(kButtonBevel | kButtonMouse, 2), "<>" + std::string(kBlock)),
       {{10, 10, 0}, {9, 9, 0}, {26, 16, 0}}},
      {"a bevel two pixels deep",
       One(With(kButtonPlain | kButtonBevel, 2)),
       {{9, 9, 7},   {20, 9, 15}, {9, 20, 15}, {20, 30, 8}, {50, 20, 8}, {50, 9, 7},  {9, 30, 7}, {50, 30, 7},
        {8, 8, 7},   {20, 8, 15}, {8, 20, 15}, {20, 31, 8}, {51, 20, 8}, {51, 8, 7},  {8, 31, 7}, {51, 31, 7},
        {50, 8, 15}, {51, 9, 8},  {9, 31, 8},  {8, 30, 15}, {7, 7, 0},   {52, 32, 0}, {10, 10, 5}}},
      {"a bevel of no depth", One(With(kButtonPlain | kButtonBevel, 0)), {{9, 9, 0}, {9, 20, 0}, {10, 10, 5}}},
      {"the sunken edge",
       One(With(kButtonPlain | kButtonSunken)),
       {{10, 10, 7},
        {20, 10, 8},
        {10, 20, 8},
        {20, 29, 15},
        {49, 20, 15},
        {49, 10, 7},
        {10, 29, 7},
        {49, 29, 7},
        {11, 11, 5},
        {9, 9, 0}}},
      {"the chisel's groove inset 3 and 2 at height 20",
       One(With(kButtonPlain | kButtonChisel)),
       {{13, 12, 8},
        {46, 12, 8},
        {13, 27, 8},
        {20, 27, 15},
        {46, 20, 15},
        {14, 13, 15},
        {45, 13, 15},
        {20, 26, 8},
        {45, 20, 8},
        {14, 26, 15},
        {12, 12, 5},
        {13, 11, 5},
        {47, 20, 5},
        {15, 14, 5}}},
      {"the chisel inset 1 and 1 at height 11",
       "!" + With(kButtonPlain | kButtonChisel).Command() + ButtonCmd(10, 10, 50, 21, "<><>"),
       {{11, 11, 8}, {10, 10, 5}, {48, 19, 15}}},
      {"the chisel inset 3 and 2 at height 12",
       "!" + With(kButtonPlain | kButtonChisel).Command() + ButtonCmd(10, 10, 50, 22, "<><>"),
       {{13, 12, 8}, {12, 12, 5}, {13, 11, 5}}},
      {"the chisel inset 13 and 9 at height 300",
       "!" + With(kButtonPlain | kButtonChisel).Command() + ButtonCmd(10, 10, 100, 310, "<><>"),
       {{23, 19, 8}, {22, 19, 5}, {23, 18, 5}, {86, 300, 15}}},
      {"the recess round the image",
       red_ground + With(kButtonPlain | kButtonRecess).Command() + ButtonCmd(10, 10, 50, 30, "<><>"),
       {{9, 20, 0},
        {50, 20, 0},
        {20, 9, 0},
        {20, 30, 0},
        {8, 8, 7},
        {20, 8, 8},
        {8, 20, 8},
        {20, 31, 15},
        {51, 20, 15},
        {51, 8, 7},
        {8, 31, 7},
        {51, 31, 7},
        {7, 7, 4},
        {10, 10, 5}}},
      {"the recess round the bevel",
       red_ground + With(kButtonPlain | kButtonRecess | kButtonBevel, 2).Command() + ButtonCmd(10, 10, 50, 30, "<><>"),
       {{7, 20, 0}, {6, 6, 7}, {6, 20, 8}, {53, 20, 15}, {5, 5, 4}, {8, 20, 15}}},
  });
}

// The block fills its whole 8 x 8 cell, so a pixel of colour 14 at its first or last row or
// column, and another colour just beyond, fix the label's place exactly.
TEST(ButtonTest, LabelPlaces) {
  // A square label on a 40 x 20 face at (100, 100): the 8 x 8 font's top is
  // its cell's top and its baseline six rows down.
  auto at = [](const Style& s, const std::string& label = kBlock, int y1 = 120) {
    // The leading "<>" leaves the icon name empty, so the text is the label. The default y1 of 120
    // gives a face 20 rows high; 121 gives 21, where counting the descenders or not makes a
    // difference of one row.
    return "!" + s.Command() + ButtonCmd(100, 100, 140, y1, "<>" + label);
  };
  auto place = [](int p, int bevel = 0, unsigned flags = kButtonPlain) {
    // The bevel flag is set even for a depth of 0, which draws no edge, so place(2) shows a bare
    // face. The places are 0 above, 1 left, 2 centred, 3 right and 4 below.
    Style s = With(flags | kButtonBevel, bevel);
    s.place = p;
    return s;
  };
  // Distances count from the image with its bevel. With a depth of 2 it spans 98 to 141: a label
  // on the left ends at 89, leaving 90 to 97 clear, and one on the right starts at 149, leaving
  // 142 to 148. At height 21 plain centring gives (21 - 7) / 2 = 7, row 107, while the adjusted
  // one counts the descenders' row and gives (21 - 8) / 2 = 6, row 106.
  Check({
      {"centred: (40 - 8) / 2 across, (20 - 7) / 2 down",
       at(place(2)),
       {{116, 106, 14}, {123, 113, 14}, {115, 106, 5}, {124, 106, 5}, {116, 105, 5}, {116, 114, 5}}},
      // A button of the style's size centres its label as one of the same
      // face sized by the button command does: the odd spare row below.
      {"centred alike in a button of the style's size",
       [] {
         Style s;
         s.width = 40;
         s.height = 20;
         return "!" + s.Command() + ButtonCmd(100, 100, 0, 0, "<>" + std::string(kBlock));
       }(),
       {{116, 106, 14}, {116, 105, 5}, {116, 113, 14}, {116, 114, 5}}},
      {"above: the descenders' row three above the image",
       at(place(0, 2)),
       {{116, 88, 14}, {123, 95, 14}, {116, 87, 0}, {116, 96, 0}}},
      {"below: two rows under the image",
       at(place(4, 2)),
       {{116, 123, 14}, {123, 130, 14}, {116, 122, 0}, {116, 121, 8}, {116, 131, 0}}},
      // Beside the button the letters from their top to the baseline centre
      // on the face: (20 - 7 + 1) / 2 rows down; the 8 x 8 font's
      // descenders, a row deep, lower it by half of that, none.
      {"left: eight columns clear of the image",
       at(place(1, 2)),
       {{82, 107, 14}, {89, 114, 14}, {82, 106, 0}, {90, 107, 0}, {81, 107, 0}}},
      {"right: seven columns clear of the image",
       at(place(3, 2)),
       {{149, 107, 14}, {156, 114, 14}, {148, 107, 0}, {149, 106, 0}}},
      {"right of a recess: eight clear of its ring",
       at(place(3, 2, kButtonPlain | kButtonRecess)),
       {{151, 107, 14}, {150, 107, 0}, {149, 107, 0}}},
      {"left of a recess: eight clear of its ring",
       at(place(1, 2, kButtonPlain | kButtonRecess)),
       {{87, 107, 14}, {88, 107, 0}, {80, 107, 14}, {79, 107, 0}}},
      {"an underlining style lifts a label beside a row",
       at(place(3, 2, kButtonPlain | kButtonUnderline)),
       {{149, 106, 14}, {149, 113, 14}, {149, 105, 0}, {149, 114, 0}}},
      {"right, a label that does not descend", at(place(3, 2), kBullet), {{149, 107, 14}, {149, 106, 0}}},
      {"left-justified ten in from the image",
       at(With(kButtonPlain | kButtonBevel, 2, kButtonLeftJustify)),
       {{108, 106, 14}, {107, 106, 5}}},
      {"left-justified twenty in with a chisel",
       at(With(kButtonPlain | kButtonChisel, 0, kButtonLeftJustify)),
       {{120, 106, 14}, {119, 106, 5}}},
      {"right-justified ten in from the image",
       at(With(kButtonPlain, 0, kButtonRightJustify)),
       {{122, 106, 14}, {129, 106, 14}, {130, 106, 5}}},
      {"centring leaves descenders out",
       at(With(kButtonPlain), std::string(kBlock) + "g", 121),
       {{112, 107, 14}, {112, 106, 5}}},
      {"adjusted centring counts them",
       at(With(kButtonPlain | kButtonAdjustVertical), std::string(kBlock) + "g", 121),
       {{112, 106, 14}, {112, 105, 5}}},
      {"adjusted centring of a label without them",
       at(With(kButtonPlain | kButtonAdjustVertical), std::string(kBullet) + kBullet, 121),
       {{112, 107, 14}, {112, 106, 5}}},
  });
}

TEST(ButtonTest, LabelShadowAndHotKey) {
  // The mouse flag belongs in the base set because the hot key is underlined only on mouse
  // buttons; one case below leaves it out and expects bare face where the line would be.
  const unsigned mouse = kButtonPlain | kButtonMouse;
  auto key = [](const Style& s, const std::string& label, int hotkey) {
    // The label stands between two "<>", with a host command after it. A hot key of 0xDB, 219, is
    // written "63", which is how the highlight case can name the solid block as its key and test
    // whole columns of colour.
    return "!" + s.Command() + "|1U" + M(10) + M(10) + M(50) + M(30) + M(hotkey) + "00<>" + label + "<>cmd";
  };
  // Two characters take 16 columns from 22, the second from 30; the
  // underline lies three rows below the baseline (16 + 6), or below the
  // descenders (16 + 7) for a key that descends, and stops a column short of
  // the key's eight.
  Check({
      {"a drop shadow a pixel down and right",
       One(With(kButtonPlain | kButtonDropShadow), "<>" + std::string(kBlock)),
       {{26, 16, 14}, {33, 23, 14}, {34, 24, 0}, {34, 17, 0}, {27, 24, 0}, {34, 16, 5}, {26, 24, 5}}},
      {"the hot key underlined",
       key(With(mouse | kButtonUnderline), "AB", 'B'),
       {{30, 25, 11}, {36, 25, 11}, {29, 25, 5}, {37, 25, 5}, {30, 24, 5}, {30, 26, 5}}},
      {"the first of the hot keys", key(With(mouse | kButtonUnderline), "BB", 'B'), {{22, 25, 11}, {30, 25, 5}}},
      {"a descending hot key underlined lower",
       key(With(mouse | kButtonUnderline), "Ag", 'g'),
       {{30, 26, 11}, {36, 26, 11}, {37, 26, 5}, {30, 25, 5}}},
      {"under a drop shadow a row lower, with no shadow of its own",
       key(With(mouse | kButtonUnderline | kButtonDropShadow), "AB", 'B'),
       {{30, 26, 11}, {36, 26, 11}, {30, 25, 5}, {37, 26, 5}, {37, 27, 5}, {31, 27, 5}}},
      {"no underline on a button that is not a mouse button",
       key(With(kButtonPlain | kButtonUnderline), "AB", 'B'),
       {{30, 25, 5}}},
      {"no underline for a key not in the label",
       key(With(mouse | kButtonUnderline), "AB", 'Z'),
       {{22, 25, 5}, {30, 25, 5}}},
      {"the hot key highlighted",
       key(With(mouse, 0, kButtonHighlight), std::string("A") + kBlock, 0xDB),
       {{30, 16, 11}, {37, 23, 11}, {30, 26, 5}}},
  });
}

// Showing a button inverted takes three things together: the selected digit in the button command,
// the invertable flag, and a type that can be selected, radio or check box. The last two cases
// each take one of them away and expect the ordinary colours.
TEST(ButtonTest, SelectedButtonsShowInverted) {
  auto selected = [](unsigned flags, unsigned flags2 = 0) {
    // The final 1 is the selected digit. The bevel of one pixel is there to show that the
    // inversion takes in the edge as well as the face.
    return "!" + With(flags | kButtonPlain | kButtonBevel, 1, flags2).Command() +
           ButtonCmd(10, 10, 50, 30, "<>" + std::string(kBlock), 0, 1);
  };
  // An inverted colour is 15 less the original: face 5 becomes 10, label 14 becomes 1, corner 7
  // becomes 8, lit edge 15 becomes 0 and shaded edge 8 becomes 7. The pixel at (8, 8), just
  // outside the bevel, stays 0, so the ground is not inverted.
  Check({
      {"a radio button",
       selected(kButtonRadio | kButtonInvertable),
       {{20, 20, 10}, {9, 9, 8}, {9, 20, 0}, {50, 20, 7}, {26, 16, 1}, {8, 8, 0}}},
      {"a check box", selected(kButtonInvertable, kButtonCheckBox), {{20, 20, 10}, {26, 16, 1}}},
      {"neither: selection means nothing", selected(kButtonInvertable), {{20, 20, 5}, {26, 16, 14}}},
      {"a radio button that does not invert", selected(kButtonRadio), {{20, 20, 5}}},
  });
}

// An icon file of one colour.
std::string SolidIcn(int width, int height, int colour) {
  // The braces build the string byte by byte, which keeps the zero bytes that would end a C
  // string. The high bytes of the sizes are fixed at 0 and each plane gets one byte a row, so this
  // serves icons up to 8 pixels wide and 256 high.
  std::string s{static_cast<char>(width - 1), 0, static_cast<char>(height - 1), 0};
  // A plane's byte is full where the colour has that bit: colour 6 gives 00, FF, FF, 00 on each
  // row. An icon of 4 x 3 takes 4 + 3 * 4 bytes and the one after the last line, 17 in all.
  for (int y = 0; y < height; ++y)
    for (int plane = 3; plane >= 0; --plane) s += static_cast<char>((colour >> plane) & 1 ? 0xFF : 0x00);
  return s + '\0';
}

TEST(ButtonTest, IconAndClipboardButtons) {
  TempDir dir;
  WriteFile(dir / "SIX.ICN", SolidIcn(4, 3, 6));
  // The two HOT files differ in colour, so the pixel tells which one was drawn. SIX has no .HIC
  // beside it and must fall back on its inverse, 15 - 6 = 9.
  WriteFile(dir / "HOT.ICN", SolidIcn(4, 3, 6));
  WriteFile(dir / "HOT.HIC", SolidIcn(4, 3, 2));
  const Style icon = With(kButtonIcon | kButtonBevel, 1);
  // Radio and invertable are both needed here, as otherwise the selected digit would mean nothing
  // and neither the hot icon nor the inverse would show.
  const Style hot = With(kButtonIcon | kButtonHotIcons | kButtonRadio | kButtonInvertable);
  const Style clip = With(kButtonClipboard | kButtonBevel, 1);
  // The corners given to the copy are inclusive, so (0, 0) to (9, 4) is 10 x 5 pixels. The bar
  // must be drawn first, since the copy takes what is on the screen at that moment.
  const std::string clipped = "!|S0103|B00000904|1C000009040";  // a 10 x 5 bar of colour 3
  // Icon and clipboard buttons take their size from the image: a 4 x 3 icon at (10, 10) ends at
  // (13, 12), with its bevel's shade at column 14 and row 13. The label cases copy a 40 x 20
  // image, so one character starts at 50 + (40 - 8) / 2 = 66.
  Check(
      {
          {"an icon at the corner, in its size",
           "!" + icon.Command() + ButtonCmd(10, 10, 0, 0, "six<><>"),
           {{10, 10, 6}, {13, 12, 6}, {14, 12, 8}, {13, 13, 8}, {9, 9, 7}, {15, 13, 0}}},
          {"a missing icon draws nothing",
           "!" + icon.Command() + ButtonCmd(10, 10, 0, 0, "GONE<>" + std::string(kBlock)),
           {{9, 9, 0}, {10, 10, 0}}},
          {"a hot icon while selected", "!" + hot.Command() + ButtonCmd(10, 10, 0, 0, "HOT.ICN", 0, 1), {{10, 10, 2}}},
          {"else the icon's inverse", "!" + hot.Command() + ButtonCmd(10, 10, 0, 0, "SIX", 0, 1), {{10, 10, 9}}},
          {"the icon when not selected", "!" + hot.Command() + ButtonCmd(10, 10, 0, 0, "HOT", 0, 0), {{10, 10, 6}}},
          {"the clipboard at the corner",
           clipped + clip.Command() + ButtonCmd(50, 50, 0, 0, "<><>"),
           {{50, 50, 3}, {59, 54, 3}, {60, 54, 8}, {49, 50, 15}, {59, 55, 8}}},
          {"a label centred on the image's rows",
           "!|S0103|B0000130J|1C0000130J0" + clip.Command() + ButtonCmd(50, 50, 0, 0, "<>" + std::string(kBullet)),
           {{66, 56, 14}, {73, 56, 14}, {66, 55, 3}, {66, 64, 3}}},
          {"one that descends a row lower",
           "!|S0103|B0000130J|1C0000130J0" + clip.Command() + ButtonCmd(50, 50, 0, 0, "<>" + std::string(kBlock)),
           {{66, 57, 14}, {73, 64, 14}, {66, 56, 3}, {66, 65, 3}}},
          {"no clipboard, no button",
           "!" + clip.Command() + ButtonCmd(50, 50, 0, 0, "<>" + std::string(kBlock)),
           {{49, 50, 0}, {50, 50, 0}}},
      },
      dir.path());
}

TEST(ButtonTest, AutoStampTurnsTheStyleIntoClipboardButtons) {
  // One line does it all: the first button is stamped onto the clipboard, the second, with no size
  // or label, is drawn from there under the changed style, and the last command pastes the
  // clipboard at 5K, 200, both ways. That paste shows the second button did not replace the stamp
  // with an altered one.
  auto t =
      RunLine("!" + With(kButtonPlain | kButtonBevel | kButtonAutoStamp | kButtonChisel, 1).Command() +
              ButtonCmd(10, 10, 50, 30, "<>" + std::string(kBlock)) + ButtonCmd(100, 100, 0, 0, "<><>") + "|1P5K5K000");
  // The first image, bevel and groove but no label, at (100, 100) and,
  // from the clipboard, at (200, 200); no second bevel, no second groove.
  for (int origin : {100, 200}) {
    // The area is the 40 x 20 face with a bevel of one pixel on every side, 42 x 22, which is why
    // the first button is read from (9, 9) and not from (10, 10).
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 42; ++x) {
        const int first = t->screen().At(9 + x, 9 + y);
        // The first label covers (26, 16) to (33, 23); less the origin of 9 that is columns 17 to
        // 24 and rows 7 to 14. The stamp is taken without the label, so plain face is expected
        // there.
        const bool label = x >= 17 && x < 25 && y >= 7 && y < 15;
        // An assertion, not an expectation, so that a shifted image stops at its first wrong pixel
        // and does not report up to 924 of them.
        ASSERT_EQ(t->screen().At(origin + x, origin + y), label ? 5 : first) << origin << ": " << x << "," << y;
      }
    // A second bevel would lie just outside the pasted image, in columns 99 and 142 for the button
    // at 100; both must still be black.
    EXPECT_EQ(t->screen().At(origin - 1, origin), 0) << origin;
    EXPECT_EQ(t->screen().At(origin + 42, origin), 0) << origin;
  }
}

TEST(ButtonTest, DrawsInTheViewportAndLeavesTheDrawingStateAlone) {
  // In the first case the viewport starts at (100, 100), so the bevel's upper and left edges fall
  // outside and are cut, while the right one shows at 120 and 121. In the second, text in colour 2
  // xored over colour 1 gives 3 at (200, 200) only if colour, point and mode all outlived the
  // button. Its label must be 14; xored onto the face it would be 14 ^ 5 = 11.
  Check({
      {"relative to the viewport and cut to it",
       "!|v2S2S5K5K" + With(kButtonPlain | kButtonBevel, 2).Command() + ButtonCmd(0, 0, 20, 20, "<><>"),
       {{100, 100, 5}, {119, 119, 5}, {99, 99, 0}, {98, 110, 0}, {120, 110, 8}, {121, 121, 7}}},
      // The label in copy mode, then text in colour 2 xored over colour 1.
      {"colour, current point and write mode kept",
       "!|S0101|B5K5K5S5S|c02|W01|m5K5K" + With(kButtonPlain).Command() +
           ButtonCmd(10, 10, 50, 30, "<>" + std::string(kBlock)) + "|T" + kBlock,
       {{200, 200, 3}, {207, 207, 3}, {26, 16, 14}}},
  });
}

TEST(MouseRegionTest, NeverDrawnForgottenOnKillAndReset) {
  Terminal t;
  t.Line("!|1M00" + M(10) + M(10) + M(100) + M(100) + "1100000^M|1M0000003030" + "00" + "00000host");
  EXPECT_EQ(t.screen().changes(), 0u);
  // Both regions must be there first, or finding none after the kill command would prove nothing.
  ASSERT_EQ(t.buttons().mouse_regions().size(), 2u);
  t.Line("!|1K");
  EXPECT_TRUE(t.buttons().mouse_regions().empty());

  // Fields and mouse buttons share 128 places; buttons past them still show.
  const Style mouse = With(kButtonPlain | kButtonMouse);
  std::string many = "!";
  // 100 fields and then 30 mouse buttons ask for 130 places, so the last two buttons get none.
  for (int i = 0; i < 100; ++i) many += "|1M0000000A0A0000000";
  many += mouse.Command();
  for (int i = 0; i < 30; ++i) many += ButtonCmd(2 * i, 200, 2 * i + 2, 202, "<><>");
  t.Line(many);
  EXPECT_EQ(t.buttons().mouse_regions().size(), Buttons::kMaxMouseRegions);
  // The last button, i = 29, runs from x = 58 to 59. It found no place among the regions, yet its
  // face is drawn.
  EXPECT_EQ(t.screen().At(59, 200), 5);
  // The reset comes with the list full, and must empty it as the kill command did.
  t.Line("!|*");
  EXPECT_TRUE(t.buttons().mouse_regions().empty());
}

}  // namespace
}  // namespace glidebar::player
