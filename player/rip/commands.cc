// SPDX-License-Identifier: GPL-3.0-or-later
// One handler per RIP command, given its arguments as the command's layout
// reads them, and the table of the commands the terminal knows: each
// command's layout beside its handler.
#include <array>
#include <cstdint>
#include <string>

#include "player/rip/grammar.h"
#include "player/rip/terminal.h"

namespace glidebar::player {
namespace {

using Handler = void (*)(Terminal&, const Arguments&);

// Narrows one field for the int parameters of the drawing calls. The widest width spelled out in
// the layouts is five digits, and 36^5 - 1 = 60466175 still fits a 32-bit int, so no range check
// is made here.
int I(long v) { return static_cast<int>(v); }

// Level 0: windows, colours, styles, shapes and text.

void TextWindowCmd(Terminal& t, const Arguments& a) {
  const auto& v = a.v;
  // The fields come in layout order, x0 y0 x1 y1 wrap size, and a wrap field other than 0 turns
  // wrapping on.
  t.text_window().SetWindow(I(v[0]), I(v[1]), I(v[2]), I(v[3]), v[4] != 0, I(v[5]));
}

void ViewportCmd(Terminal& t, const Arguments& a) {
  t.raster().SetViewport(I(a.v[0]), I(a.v[1]), I(a.v[2]), I(a.v[3]));
}

void ResetWindowsCmd(Terminal& t, const Arguments&) { t.Reset(); }
void EraseWindowCmd(Terminal& t, const Arguments&) { t.text_window().Erase(); }
void EraseViewCmd(Terminal& t, const Arguments&) { t.raster().EraseView(); }
void HomeCmd(Terminal& t, const Arguments&) { t.text_window().GotoXY(0, 0); }
void EraseEolCmd(Terminal& t, const Arguments&) { t.text_window().EraseToEndOfLine(); }
void GotoXYCmd(Terminal& t, const Arguments& a) { t.text_window().GotoXY(I(a.v[0]), I(a.v[1])); }
void ColorCmd(Terminal& t, const Arguments& a) { t.raster().SetColor(I(a.v[0])); }

void SetPaletteCmd(Terminal& t, const Arguments& a) {
  // The loop indexes a.v without a check, so it depends on the layout "color*16" to supply all
  // sixteen values; the value at index n goes to slot n.
  for (int slot = 0; slot < 16; ++slot) t.screen().SetPalette(slot, I(a.v[static_cast<std::size_t>(slot)]));
}

void OnePaletteCmd(Terminal& t, const Arguments& a) { t.screen().SetPalette(I(a.v[0]), I(a.v[1])); }

void WriteModeCmd(Terminal& t, const Arguments& a) {
  // Only 1 selects XOR; 0 and any other number fall back to plain copying.
  t.raster().SetWriteMode(a.v[0] == 1 ? WriteMode::kXor : WriteMode::kCopy);
}

void MoveCmd(Terminal& t, const Arguments& a) { t.raster().MoveTo(I(a.v[0]), I(a.v[1])); }
void TextCmd(Terminal& t, const Arguments& a) { t.graphics_text().Draw(t.raster(), a.text); }

void TextXYCmd(Terminal& t, const Arguments& a) {
  // The move has to come first, because Draw is given no coordinates of its own; TextCmd makes the
  // same call without a move and so writes wherever the raster already stands.
  t.raster().MoveTo(Tame(I(a.v[0])), Tame(I(a.v[1])));
  t.graphics_text().Draw(t.raster(), a.text);
}

// The layout's fourth field, "reserved", is read but not passed on.
void FontStyleCmd(Terminal& t, const Arguments& a) { t.graphics_text().SetStyle(I(a.v[0]), I(a.v[1]), I(a.v[2])); }
void PixelCmd(Terminal& t, const Arguments& a) { t.raster().Pixel(I(a.v[0]), I(a.v[1])); }

void LineCmd(Terminal& t, const Arguments& a) { t.raster().Line(I(a.v[0]), I(a.v[1]), I(a.v[2]), I(a.v[3])); }

void RectangleCmd(Terminal& t, const Arguments& a) { t.raster().Rectangle(I(a.v[0]), I(a.v[1]), I(a.v[2]), I(a.v[3])); }

void BarCmd(Terminal& t, const Arguments& a) { t.raster().Bar(I(a.v[0]), I(a.v[1]), I(a.v[2]), I(a.v[3])); }
void CircleCmd(Terminal& t, const Arguments& a) { t.raster().Circle(I(a.v[0]), I(a.v[1]), I(a.v[2])); }

void ArcCmd(Terminal& t, const Arguments& a) { t.raster().Arc(I(a.v[0]), I(a.v[1]), I(a.v[2]), I(a.v[3]), I(a.v[4])); }

void PieSliceCmd(Terminal& t, const Arguments& a) {
  t.raster().PieSlice(I(a.v[0]), I(a.v[1]), I(a.v[2]), I(a.v[3]), I(a.v[4]));
}

void OvalArcCmd(Terminal& t, const Arguments& a) {
  const auto& v = a.v;
  t.raster().OvalArc(I(v[0]), I(v[1]), I(v[2]), I(v[3]), I(v[4]), I(v[5]));
}

void OvalPieSliceCmd(Terminal& t, const Arguments& a) {
  const auto& v = a.v;
  t.raster().OvalPieSlice(I(v[0]), I(v[1]), I(v[2]), I(v[3]), I(v[4]), I(v[5]));
}

void FilledOvalCmd(Terminal& t, const Arguments& a) {
  t.raster().FilledOval(I(a.v[0]), I(a.v[1]), I(a.v[2]), I(a.v[3]));
}

void BezierCmd(Terminal& t, const Arguments& a) {
  const auto& z = a.v;
  // The first eight values pair up as x, y into the four points, and the ninth is the number of
  // segments.
  t.raster().Bezier({{{I(z[0]), I(z[1])}, {I(z[2]), I(z[3])}, {I(z[4]), I(z[5])}, {I(z[6]), I(z[7])}}}, I(z[8]));
}

// The points do not travel in Arguments: Execute has ReadArguments put them in the terminal's own
// list before the handler runs. The flag is true here and false for the polyline, which is all
// that separates the two handlers.
void PolygonCmd(Terminal& t, const Arguments&) { t.raster().Polygon(t.points(), true); }
void FilledPolygonCmd(Terminal& t, const Arguments&) { t.raster().FillPolygon(t.points()); }
void PolylineCmd(Terminal& t, const Arguments&) { t.raster().Polygon(t.points(), false); }
void FloodFillCmd(Terminal& t, const Arguments& a) { t.raster().FloodFill(I(a.v[0]), I(a.v[1]), I(a.v[2])); }

void LineStyleCmd(Terminal& t, const Arguments& a) {
  t.raster().SetLineStyle(I(a.v[0]), static_cast<unsigned>(a.v[1]), I(a.v[2]));
}

void FillStyleCmd(Terminal& t, const Arguments& a) { t.raster().SetFillStyle(I(a.v[0]), I(a.v[1])); }

void FillPatternCmd(Terminal& t, const Arguments& a) {
  std::array<std::uint8_t, 8> rows;
  // The array starts uninitialised and this loop fills all eight rows. The cast keeps the low
  // eight bits of a field, so 300 would become 44.
  for (std::size_t r = 0; r < 8; ++r) rows[r] = static_cast<std::uint8_t>(a.v[r]);
  t.raster().SetFillPattern(rows, I(a.v[8]));
}

// Level 1: the clipboard.

void GetImageCmd(Terminal& t, const Arguments& a) {
  t.clipboard().Get(t.screen(), I(a.v[0]), I(a.v[1]), I(a.v[2]), I(a.v[3]));
}

void PutImageCmd(Terminal& t, const Arguments& a) {
  // There is no test of the mode here; the cast to PasteMode relies on the "mode<=4" bound in the
  // command's layout.
  t.clipboard().Put(t.screen(), I(a.v[0]), I(a.v[1]), static_cast<PasteMode>(a.v[2]));
}

void CopyRegionCmd(Terminal& t, const Arguments& a) {
  // Index 4 is the reserved field, which still takes a place in a.v, so dest_y is at index 5.
  CopyRegion(t.screen(), I(a.v[0]), I(a.v[1]), I(a.v[2]), I(a.v[3]), I(a.v[5]));
}

// Level 1: text blocks.

void BeginTextCmd(Terminal& t, const Arguments& a) {
  t.graphics_text().BeginBlock(I(a.v[0]), I(a.v[1]), I(a.v[2]), I(a.v[3]));
}

void RegionTextCmd(Terminal& t, const Arguments& a) { t.graphics_text().BlockLine(t.raster(), a.text, a.v[0] == 1); }

void EndTextCmd(Terminal& t, const Arguments&) { t.graphics_text().EndBlock(); }

// Level 1: mouse regions, icons and buttons.

// A region that is clicked, never drawn.
void MouseCmd(Terminal& t, const Arguments& a) {
  const auto& v = a.v;
  // The region's corners are given relative to the viewport and stored with its origin added: with
  // the viewport's left edge at 100, a field of 20 is kept as 120. A later change of viewport
  // therefore does not move the stored region.
  const Rect& view = t.raster().viewport();
  MouseRegion region;
  region.rect = Rect{I(v[1]) + view.x0, I(v[2]) + view.y0, I(v[3]) + view.x0, I(v[4]) + view.y0};
  // A field cut short is still a field: no inversion, no reset, no command.
  // The five reserved digits are passed over whatever they hold.
  if (a.count >= 7) {
    // Seven fields are n, the four corners, invert and reset, so v[5] and v[6] are read only once
    // both are known to be present. Otherwise the region keeps its initial values for these.
    region.invert = v[5] == 1;
    region.reset = v[6] == 1;
    region.command = std::string(a.text);
  }
  t.buttons().AddMouseRegion(region);
}

void KillMouseCmd(Terminal& t, const Arguments&) { t.buttons().KillMouseRegions(); }

void LoadIconCmd(Terminal& t, const Arguments& a) {
  const Image* icon = t.icons().Get(IconFileName(a.text));
  // Without an icon the command ends here, so the screen and the clipboard both stay as they were.
  if (icon == nullptr) return;
  const Rect& view = t.raster().viewport();
  const int x = I(a.v[0]) + view.x0, y = I(a.v[1]) + view.y0;
  Paste(t.screen(), *icon, x, y, static_cast<PasteMode>(a.v[2]));
  // The clipboard receives the icon together with the screen position just pasted to, viewport
  // origin included, and only when the field is exactly 1.
  if (a.v[3] == 1) t.clipboard().Set(*icon, x, y);
}

void ButtonStyleCmd(Terminal& t, const Arguments& a) { t.buttons().SetStyle(ButtonStyleOf(a)); }

void ButtonCmd(Terminal& t, const Arguments& a) {
  ButtonCanvas canvas{t.raster(), t.graphics_text(), t.clipboard(), t.icons()};
  // The command carries no sizes or colours for the button; those reach the same t.buttons()
  // object through ButtonStyleCmd.
  t.buttons().Draw(canvas, ButtonOf(a));
}

// The handler indexes a.v by the order of the layout's fields, so a field added, dropped or moved
// in a layout means changing its handler too. The level is not stored: it is implied by the table
// an entry sits in.
struct Entry {
  char type;
  Layout layout;
  Handler run;
};

// Each command's arguments, then its handler. "#" (no more RIP) and the
// commands with no picture of their own (queries, file transfers) are left
// out: they show nothing. Mouse fields show nothing either, but the
// terminal keeps them.
constexpr Entry kLevel0[] = {
    {'w', {"x0 y0 x1 y1 wrap:1 size:1"}, TextWindowCmd},
    {'v', {"x0 y0 x1 y1"}, ViewportCmd},
    {'*', {""}, ResetWindowsCmd},
    {'e', {""}, EraseWindowCmd},
    {'E', {""}, EraseViewCmd},
    {'H', {""}, HomeCmd},
    {'>', {""}, EraseEolCmd},
    {'g', {"x y"}, GotoXYCmd},
    {'c', {"color"}, ColorCmd},
    {'Q', {"color*16"}, SetPaletteCmd},
    {'a', {"slot color"}, OnePaletteCmd},
    {'W', {"mode"}, WriteModeCmd},
    {'m', {"x y"}, MoveCmd},
    {'T', {"", Tail::kText}, TextCmd},
    {'@', {"x y", Tail::kText}, TextXYCmd},
    {'Y', {"font direction size reserved"}, FontStyleCmd},
    {'X', {"x y"}, PixelCmd},
    {'L', {"x0 y0 x1 y1"}, LineCmd},
    {'R', {"x0 y0 x1 y1"}, RectangleCmd},
    {'B', {"x0 y0 x1 y1"}, BarCmd},
    {'C', {"x y radius"}, CircleCmd},
    {'A', {"x y start end radius"}, ArcCmd},
    {'I', {"x y start end radius"}, PieSliceCmd},
    {'O', {"x y start end x_radius y_radius"}, OvalArcCmd},
    {'V', {"x y start end x_radius y_radius"}, OvalArcCmd},
    {'i', {"x y start end x_radius y_radius"}, OvalPieSliceCmd},
    {'o', {"x y x_radius y_radius"}, FilledOvalCmd},
    {'Z', {"x1 y1 x2 y2 x3 y3 x4 y4 segments"}, BezierCmd},
    {'P', {"", Tail::kPoints}, PolygonCmd},
    {'p', {"", Tail::kPoints}, FilledPolygonCmd},
    {'l', {"", Tail::kPoints}, PolylineCmd},
    {'F', {"x y border"}, FloodFillCmd},
    {'=', {"style pattern:4 thickness"}, LineStyleCmd},
    {'S', {"pattern color"}, FillStyleCmd},
    {'s', {"row*8 color"}, FillPatternCmd},
};

// |1W (write the clipboard to an icon file) is left out too: a player
// writes no files.
constexpr Entry kLevel1[] = {
    {'C', {"x0 y0 x1 y1"}, GetImageCmd},
    {'P', {"x y mode<=4"}, PutImageCmd},
    {'G', {"x0 y0 x1 y1 reserved dest_y"}, CopyRegionCmd},
    {'T', {"x0 y0 x1 y1"}, BeginTextCmd},
    {'t', {"justify:1", Tail::kText}, RegionTextCmd},
    {'E', {""}, EndTextCmd},
    {'M', {"n x0 y0 x1 y1 [invert:1 reset:1 reserved:5]", Tail::kText}, MouseCmd},
    {'K', {""}, KillMouseCmd},
    {'I', {"x y mode<=4 clipboard:1 reserved:2", Tail::kText}, LoadIconCmd},
    {'B',
     {"width height place flags:4 bevel label shadow bright dark surface group flags2:2 underline corner"},
     ButtonStyleCmd},
    {'U', {"x0 y0 x1 y1 hotkey flags:1 reserved:1", Tail::kText}, ButtonCmd},
};

// Each letter's row in `table`, -1 for none; a letter twice fails to compile.
template <std::size_t N>
consteval std::array<std::int8_t, 128> RowsOf(const Entry (&table)[N]) {
  std::array<std::int8_t, 128> rows;
  rows.fill(-1);
  for (std::size_t i = 0; i < N; ++i) {
    // A throw reached during consteval evaluation is not a constant expression, so a repeated
    // letter stops the build instead of hiding the earlier row.
    if (rows[static_cast<std::size_t>(table[i].type)] >= 0) throw "a command letter twice";
    // Row numbers are stored in signed bytes with negatives meaning "none", so a table can hold at
    // most 128 entries.
    rows[static_cast<std::size_t>(table[i].type)] = static_cast<std::int8_t>(i);
  }
  return rows;
}

// Each level has its own index because letters repeat between them: 'T' draws text at level 0 and
// begins a text block at level 1.
constexpr std::array<std::int8_t, 128> kRows0 = RowsOf(kLevel0), kRows1 = RowsOf(kLevel1);

const Entry* EntryOf(std::string_view level, char type) {
  // Plain char may be signed. Going through unsigned char turns byte 0xE9 into 233, which the next
  // test rejects, rather than -23, which would pass it and index before the array.
  const auto c = static_cast<unsigned char>(type);
  if (c >= 128) return nullptr;
  if (level.empty()) return kRows0[c] < 0 ? nullptr : &kLevel0[kRows0[c]];
  // Level digits are compared as text, so "15" matches neither table and yields null.
  if (level == "1") return kRows1[c] < 0 ? nullptr : &kLevel1[kRows1[c]];
  return nullptr;
}

}  // namespace

// The pointer leads into a constant table, so it stays valid for the whole run and the caller must
// not free it; null means the letter is unknown at that level.
const Layout* LayoutOf(std::string_view level, char type) {
  const Entry* e = EntryOf(level, type);
  return e != nullptr ? &e->layout : nullptr;
}

ButtonStyle ButtonStyleOf(const Arguments& in) {
  const auto& v = in.v;
  ButtonStyle s;
  s.width = I(v[0]);
  s.height = I(v[1]);
  // The layout puts no bound on this field, so the check comes before the cast: 0 to 4 convert
  // directly and anything larger becomes kCenter.
  s.place = v[2] <= 4 ? static_cast<LabelPlace>(v[2]) : LabelPlace::kCenter;
  s.flags = static_cast<unsigned>(v[3]);
  s.bevel = I(v[4]);
  // The mask keeps the low four bits, bringing the value into 0 to 15; 17 becomes 1. The other
  // masked fields below work the same way, while bevel, group and the flags pass unmasked.
  s.label_color = I(v[5] & 15);
  s.shadow_color = I(v[6] & 15);
  s.bright = I(v[7] & 15);
  s.dark = I(v[8] & 15);
  s.surface = I(v[9] & 15);
  s.group = I(v[10]);
  s.flags2 = static_cast<unsigned>(v[11]);
  s.underline = I(v[12] & 15);
  s.corner = I(v[13] & 15);
  return s;
}

Button ButtonOf(const Arguments& in) {
  const auto& v = in.v;
  Button b;
  b.x0 = I(v[0]);
  b.y0 = I(v[1]);
  b.x1 = I(v[2]);
  b.y1 = I(v[3]);
  b.hotkey = I(v[4]);
  // Bit 0 marks the button selected and bit 1 sets enter, so a flags digit of 3 sets both and
  // higher bits are ignored. The reserved field at index 6 is not used.
  b.selected = v[5] & 1;
  b.enter = v[5] & 2;
  SplitButtonText(in.text, &b.icon, &b.label, &b.command);
  return b;
}

void Terminal::Execute(const RipCommand& command) {
  const Entry* e = EntryOf(command.level, command.type);
  Arguments arguments;
  // The order of the tests matters: an unknown command has no layout to read, and the handler runs
  // only after ReadArguments succeeds, since handlers index the values unchecked.
  if (e != nullptr && ReadArguments(e->layout, command.args, arguments, &points_)) e->run(*this, arguments);
  // The callback, when set, is told of every command, including unknown ones and those whose
  // arguments failed to read. It is called after the handler, so it sees the terminal with the
  // command already carried out.
  if (options_.on_command) options_.on_command(command);
}

}  // namespace glidebar::player
