// SPDX-License-Identifier: GPL-3.0-or-later
// Mouse regions as a player whose buttons are clicked sees them: what each
// field and mouse button keeps from its command, which region a point or a
// key finds, and buttons drawn again pressed, released, selected and
// deselected, each compared with the same button drawn fresh.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "player/icons/buttons.h"
#include "player/rip/terminal.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;

// Plays short scripts through a Terminal and checks the regions and pixels they leave. The command
// builders write numbers in base 36 at a fixed width, 50 as "1E", and their strings are joined
// after a "!" into the line that Live plays. Regions are known by their index, in the order the
// script made them, so a region added early in a script renumbers the later ones. The drawing
// tests press or click on one terminal and compare its screen with that of another which played
// the wanted state from the start.
std::string M(long v, int width = 2) {
  std::string s(static_cast<std::size_t>(width), '0');
  // Digits are filled from the last to the first, so a small value keeps its leading zeros: 10
  // gives "0A". Two digits hold up to 1295; a larger value loses its high digits without notice.
  for (int i = width - 1; i >= 0; --i, v /= 36)
    s[static_cast<std::size_t>(i)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36];
  return s;
}

// A style: grey surface, white and dark grey bevel, yellow label, group 1.
std::string StyleCmd(unsigned flags, int bevel = 0, unsigned flags2 = 0, int group = 1) {
  // Nothing separates the fields, so each must keep its width: `flags` takes four digits, `bevel`,
  // `group` and `flags2` two each. One digit more or less shifts all that follows.
  return "|1B0000" + M(2) + M(flags, 4) + M(bevel) + "0E000F0807" + M(group) + M(flags2) + "0B07" + "000000";
}

// The text follows the digits directly. (10, 10, 50, 30, "<><>A", 'a') gives
// "|1U0A0A1E0U2P00<><>A", where 'a' is 97, or 2 * 36 + 25, hence "2P". In `flags`, 1 draws the
// button selected and 2 lets it answer the Enter key.
std::string ButtonCmd(int x0, int y0, int x1, int y1, const std::string& text, int hotkey = 0, int flags = 0) {
  return "|1U" + M(x0) + M(y0) + M(x1) + M(y1) + M(hotkey) + M(flags, 1) + "0" + text;
}

// `rest` begins with seven digits, the first for inverting, the second for resetting and five
// reserved; what follows them is the command. It may be empty, which stands for a command cut
// short.
std::string FieldCmd(int x0, int y0, int x1, int y1, const std::string& rest) {
  return "|1M00" + M(x0) + M(y0) + M(x1) + M(y1) + rest;
}

// live_buttons makes the terminal keep each button's drawing, which DrawAgain and Click need to
// change the screen.
std::unique_ptr<Terminal> Live(const std::string& line, const std::string& icons = "") {
  TerminalOptions options;
  options.live_buttons = true;
  options.icons_dir = icons;
  auto t = std::make_unique<Terminal>(options);
  t->Line(line);
  return t;
}

// Drawing through the canvas changes the screen of `t` itself, so the terminal must outlive it.
ButtonCanvas CanvasOf(Terminal& t) { return {t.raster(), t.graphics_text(), t.clipboard(), t.icons()}; }

constexpr unsigned kMouse = kButtonPlain | kButtonMouse;

TEST(MouseRegionTest, EachKeepsWhatClickingItDoes) {
  struct Case {
    const char* name;
    std::string line;
    Rect rect;
    std::string command;
    bool invert, reset;
    int hotkey = 0;
    bool radio = false, check_box = false, selected = false;
  };
  // A field's far corner belongs to it, while a button's does not: 10,10 to 50,30 gives 10,10 to
  // 49,29, and a bevel of 2 widens that on all sides to 8,8 to 51,31. In the viewport case "0A"
  // moves the field by 10, so 1,2 becomes 11,12. The last case has group 1 like the others but
  // neither the radio nor the check box flag, so its selected digit is dropped.
  const Case kCases[] = {
      {"a field that inverts and resets",
       "!" + FieldCmd(10, 20, 30, 40, "1100000LOGOFF^M"),
       {10, 20, 30, 40},
       "LOGOFF^M",
       true,
       true},
      {"a field that does neither", "!" + FieldCmd(10, 20, 30, 40, "0000000G"), {10, 20, 30, 40}, "G", false, false},
      {"a field in a viewport keeps screen corners",
       "!|v0A0A5K5K" + FieldCmd(1, 2, 3, 4, "1000000x"),
       {11, 12, 13, 14},
       "x",
       true,
       false},
      {"a field cut short", "!" + FieldCmd(10, 20, 30, 40, ""), {10, 20, 30, 40}, "", false, false},
      {"a field with a bar in its reserved digits",
       "!" + FieldCmd(1, 1, 2, 2, "10\\|\\|\\|\\|\\|cmd"),
       {1, 1, 2, 2},
       "cmd",
       true,
       false},
      {"a button: its image and bevel, its command and key",
       "!" + StyleCmd(kMouse | kButtonBevel | kButtonInvertable, 2) + ButtonCmd(10, 10, 50, 30, "<>Go<>GO^M", 'G'),
       {8, 8, 51, 31},
       "GO^M",
       true,
       false,
       'G'},
      {"a button that resets and does not invert",
       "!" + StyleCmd(kMouse | kButtonResetsScreen) + ButtonCmd(10, 10, 50, 30, "icon<>label<>x<>y"),
       {10, 10, 49, 29},
       "x<>y",
       false,
       true},
      {"a selected radio button",
       "!" + StyleCmd(kMouse | kButtonRadio) + ButtonCmd(10, 10, 50, 30, "<><>R", 0, 1),
       {10, 10, 49, 29},
       "R",
       false,
       false,
       0,
       true,
       false,
       true},
      {"a check box, not selected",
       "!" + StyleCmd(kMouse, 0, kButtonCheckBox) + ButtonCmd(10, 10, 50, 30, "<>C"),
       {10, 10, 49, 29},
       "",
       false,
       false,
       0,
       false,
       true,
       false},
      {"selected means nothing without a group",
       "!" + StyleCmd(kMouse) + ButtonCmd(10, 10, 50, 30, "<><>", 0, 1),
       {10, 10, 49, 29},
       "",
       false,
       false},
  };
  for (const Case& c : kCases) {
    auto t = Live(c.line);
    // The count must stop the test when it is wrong, since the next line takes region 0 without
    // looking.
    ASSERT_EQ(t->buttons().mouse_regions().size(), 1u) << c.name;
    const MouseRegion& r = t->buttons().mouse_regions()[0];
    EXPECT_EQ(r.rect, c.rect) << c.name;
    EXPECT_EQ(r.command, c.command) << c.name;
    EXPECT_EQ(r.invert, c.invert) << c.name;
    EXPECT_EQ(r.reset, c.reset) << c.name;
    EXPECT_EQ(r.hotkey, c.hotkey) << c.name;
    EXPECT_EQ(r.radio, c.radio) << c.name;
    EXPECT_EQ(r.check_box, c.check_box) << c.name;
    EXPECT_EQ(r.selected, c.selected) << c.name;
  }
  // Buttons that are not mouse buttons make no region.
  EXPECT_TRUE(
      Live("!" + StyleCmd(kButtonPlain) + ButtonCmd(10, 10, 50, 30, "<>x<>y"))->buttons().mouse_regions().empty());
}

TEST(MouseRegionTest, SplitsTheButtonTextAsTheBlocksCome) {
  struct Case {
    std::string text, icon, label, command;
  };
  // Only the first two "<>" split the text; later ones belong to the command, so "<><><>" leaves
  // the command "<>". Parts the text does not reach come out empty.
  const Case kCases[] = {
      {"icon<>label<>host_cmd", "icon", "label", "host_cmd"},
      {"<>label<>host_cmd", "", "label", "host_cmd"},
      {"icon<>label<>", "icon", "label", ""},
      {"icon<>label", "icon", "label", ""},
      {"<><>host_cmd", "", "", "host_cmd"},
      {"icon", "icon", "", ""},
      {"<><><>", "", "", "<>"},
      {"", "", "", ""},
  };
  for (const Case& c : kCases) {
    // Fresh strings for each row, so a part left over from the row before cannot pass for a
    // result.
    std::string icon, label, command;
    SplitButtonText(c.text, &icon, &label, &command);
    EXPECT_EQ(icon, c.icon) << c.text;
    EXPECT_EQ(label, c.label) << c.text;
    EXPECT_EQ(command, c.command) << c.text;
  }
}

TEST(MouseRegionTest, TheLastOnTopFindsPointsAndKeys) {
  auto t =
      Live("!" + FieldCmd(0, 0, 100, 100, "0000000under") + StyleCmd(kMouse) + ButtonCmd(10, 10, 50, 30, "<><>A", 'a') +
           ButtonCmd(40, 20, 80, 40, "<><>B", 'b', 2) + ButtonCmd(200, 200, 210, 210, "<><>ANY", 255));
  const Buttons& b = t->buttons();
  struct Point {
    int x, y, region;
  };
  // Regions 1 and 2 overlap from 40,20 to 49,29, so 45,25 goes to the later one, while 39,29 is
  // just left of region 2 and stays with region 1. 100,100 is the field's own last point, and
  // 101,100 is outside everything.
  for (const Point& p : {Point{5, 5, 0}, Point{10, 10, 1}, Point{45, 25, 2}, Point{39, 29, 1}, Point{100, 100, 0},
                         Point{101, 100, -1}, Point{205, 205, 3}, Point{639, 349, -1}})
    EXPECT_EQ(b.RegionAt(p.x, p.y), p.region) << p.x << "," << p.y;
  struct Key {
    int key, region;
  };
  // 255 takes any key, so only the keys of buttons above it reach them.
  for (const Key& k : {Key{'a', 3}, Key{'\r', 3}, Key{0, -1}}) EXPECT_EQ(b.RegionForKey(k.key), k.region) << k.key;
  auto no_any = Live("!" + StyleCmd(kMouse) + ButtonCmd(10, 10, 50, 30, "<><>A", 'a') +
                     ButtonCmd(40, 20, 80, 40, "<><>B", 'b', 2) + FieldCmd(0, 0, 9, 9, "0000000f"));
  // Without a button for any key, Enter goes to region 1, whose flags are 2. Keys are matched with
  // regard to case, so 'A' finds nothing, and neither does 'f', which only begins the field's
  // command.
  for (const Key& k : {Key{'a', 0}, Key{'b', 1}, Key{'\r', 1}, Key{'A', -1}, Key{'f', -1}})
    EXPECT_EQ(no_any->buttons().RegionForKey(k.key), k.region) << k.key;
}

// The screen of a script, to compare with what drawing again leaves.
std::vector<std::uint8_t> Fresh(const std::string& line, const std::string& icons = "") {
  // The terminal is gone when this statement ends, so the pixels must be returned by value.
  return Live(line, icons)->screen().pixels();
}

TEST(MouseRegionTest, ADrawingAgainIsTheButtonDrawnFresh) {
  TempDir dir;
  // The two icons have the same header and size but opposite pixel bytes, so the screen shows
  // which one was drawn. The braced list keeps the zero bytes, at which a plain literal would end.
  WriteFile(dir / "HOT.ICN", std::string{3, 0, 2, 0} + std::string(3 * 4, '\xFF') + std::string(1, '\0'));
  WriteFile(dir / "HOT.HIC", std::string{3, 0, 2, 0} + std::string(3 * 4, '\0') + std::string(1, '\0'));
  struct Case {
    const char* name;
    std::string before, style, button_up, button_down;
  };
  // The button drawn up, and drawn down (selected) as its radio twin: a
  // press must look like the selected button and a release like the first.
  const std::string label = "<>Ok<>OK";
  const Case kCases[] = {
      {"an invertable plain button with a bevel and a recess", "",
       StyleCmd(kMouse | kButtonRadio | kButtonInvertable | kButtonBevel | kButtonRecess, 2),
       ButtonCmd(10, 10, 60, 30, label), ButtonCmd(10, 10, 60, 30, label, 0, 1)},
      {"in a viewport, with a font of its own", "|v" + M(40) + M(40) + M(300) + M(200) + "|Y00000200",
       StyleCmd(kMouse | kButtonRadio | kButtonInvertable | kButtonChisel | kButtonSunken, 1),
       ButtonCmd(5, 5, 70, 40, label), ButtonCmd(5, 5, 70, 40, label, 0, 1)},
      {"a hot icon", "", StyleCmd(kButtonIcon | kButtonMouse | kButtonHotIcons | kButtonRadio | kButtonBevel, 1),
       ButtonCmd(30, 30, 0, 0, "HOT" + label), ButtonCmd(30, 30, 0, 0, "HOT" + label, 0, 1)},
      {"a clipboard button, the clipboard changed after it", "|S0103|B00000904|1C000009040",
       StyleCmd(kButtonClipboard | kButtonMouse | kButtonRadio | kButtonInvertable, 0), ButtonCmd(50, 50, 0, 0, label),
       ButtonCmd(50, 50, 0, 0, label, 0, 1)},
  };
  for (const Case& c : kCases) {
    const std::string up = "!" + c.before + c.style + c.button_up;
    const std::string down = "!" + c.before + c.style + c.button_down;
    // Drawing state changed after the button, away from it: another
    // viewport, font and clipboard.
    const std::string after = "!|v" + M(600) + M(300) + M(639) + M(349) + "|Y03000400|S0104|B00000505|1C000005050";
    auto t = Live(up, dir.path());
    t->Line(after);
    // Taken after `after` has run: these are the settings DrawAgain must put back once it has used
    // the button's own.
    const Rect view = t->raster().viewport();
    const int font = t->graphics_text().font(), size = t->graphics_text().size();
    std::vector<std::uint8_t> want_up = t->screen().pixels();
    // The twin plays `after` as well, so that the two screens can differ only in the button.
    auto want_down_t = Live(down, dir.path());
    want_down_t->Line(after);
    ButtonCanvas canvas = CanvasOf(*t);
    t->buttons().DrawAgain(canvas, 0, true);
    EXPECT_TRUE(t->screen().pixels() == want_down_t->screen().pixels()) << c.name << ": pressed";
    // Release follows press on the same terminal, so whatever the pressed look painted must be
    // fully covered again.
    t->buttons().DrawAgain(canvas, 0, false);
    EXPECT_TRUE(t->screen().pixels() == want_up) << c.name << ": released";
    EXPECT_EQ(t->raster().viewport(), view) << c.name;
    EXPECT_EQ(t->graphics_text().font(), font) << c.name;
    EXPECT_EQ(t->graphics_text().size(), size) << c.name;
    EXPECT_FALSE(want_up == Fresh(down, dir.path())) << c.name << ": the two looks must differ";
  }
}

TEST(MouseRegionTest, ClicksSelectInTheGroupAndTurnCheckBoxesOver) {
  const std::string radio = StyleCmd(kMouse | kButtonRadio | kButtonInvertable | kButtonBevel, 1, 0, 1);
  const std::string other_group = StyleCmd(kMouse | kButtonRadio | kButtonInvertable | kButtonBevel, 1, 0, 2);
  const std::string check = StyleCmd(kMouse | kButtonInvertable | kButtonBevel, 1, kButtonCheckBox, 3);
  // Three radio buttons of group 1, one of group 2 and a check box.
  auto script = [&](int selected_radio, bool checked) {
    // The order here fixes the indices used below: 0 to 2 are the radio buttons of group 1, 3 is
    // the one of group 2 and 4 is the check box.
    std::string s = "!" + radio;
    for (int i = 0; i < 3; ++i)
      s += ButtonCmd(10 + 60 * i, 10, 60 + 60 * i, 30, "<>R" + std::to_string(i), 0, selected_radio == i ? 1 : 0);
    s += other_group + ButtonCmd(10, 100, 60, 120, "<>G2", 0, 1);
    s += check + ButtonCmd(10, 200, 60, 220, "<>C", 0, checked ? 1 : 0);
    return s;
  };
  auto t = Live(script(1, false));
  ButtonCanvas canvas = CanvasOf(*t);
  Buttons& b = t->buttons();
  b.Click(canvas, 0);
  // The whole screen is compared, so this also shows that button 1 was drawn again as not
  // selected, though only button 0 was clicked.
  EXPECT_TRUE(t->screen().pixels() == Fresh(script(0, false))) << "the first selected, the second not";
  EXPECT_TRUE(b.mouse_regions()[0].selected);
  EXPECT_FALSE(b.mouse_regions()[1].selected);
  EXPECT_TRUE(b.mouse_regions()[3].selected) << "another group keeps its choice";
  b.Click(canvas, 0);
  EXPECT_TRUE(t->screen().pixels() == Fresh(script(0, false))) << "a selected radio button stays so";
  // The radio choice must live through the check box's clicks, hence 0 stays selected in both
  // scripts compared below.
  b.Click(canvas, 4);
  EXPECT_TRUE(t->screen().pixels() == Fresh(script(0, true))) << "the check box on";
  b.Click(canvas, 4);
  EXPECT_TRUE(t->screen().pixels() == Fresh(script(0, false))) << "and off again";
}

// A player that only records keeps no drawings: a press draws nothing.
TEST(MouseRegionTest, NoDrawingsUnlessKept) {
  Terminal t;
  t.Line("!" + StyleCmd(kMouse | kButtonInvertable) + ButtonCmd(10, 10, 50, 30, "<>x<>y"));
  ASSERT_EQ(t.buttons().mouse_regions().size(), 1u);
  EXPECT_EQ(t.buttons().mouse_regions()[0].drawing, nullptr);
  // Read after the script has drawn its button, so only DrawAgain could move the count.
  const std::uint64_t changes = t.screen().changes();
  ButtonCanvas canvas = CanvasOf(t);
  t.buttons().DrawAgain(canvas, 0, true);
  EXPECT_EQ(t.screen().changes(), changes);
}

}  // namespace
}  // namespace glidebar::player
