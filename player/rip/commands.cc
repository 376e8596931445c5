// SPDX-License-Identifier: GPL-3.0-or-later
// One handler per RIP command: its arguments read, then its drawing.
#include <array>
#include <cstdint>
#include <string>

#include "player/rip/terminal.h"

namespace glidebar::player {
namespace {

// Turns a parsed RIP command into calls on the terminal's parts. Terminal::Execute picks a table
// by the command's level, finds the handler for its letter and runs it on an Args over the
// argument text. A handler reads its fields from left to right, and each read uses up what it
// took, so the reads must stand in the order of the fields. When a needed field is missing or bad,
// the handler returns before it touches the terminal's parts. Handlers keep no state of their own;
// what must last between commands lives in the terminal.
constexpr std::size_t kMaxPolygonPoints = 512;

using Handler = void (*)(Terminal&, Args&);

// Values that come here were read from at most two base-36 digits, so they lie between 0 and 1295
// ("ZZ" is 35 * 36 + 35) and the narrowing loses nothing.
int I(long v) { return static_cast<int>(v); }

// Level 0: windows, colours, styles, shapes and text.

void TextWindowCmd(Terminal& t, Args& in) {  // |w
  std::array<long, 4> r;
  long wrap, size;
  // The four corners take two digits each, wrap and size one each, so the && chain must keep this
  // order. Any wrap digit but 0 turns wrapping on.
  if (in.Read(r) && in.Next(1, wrap) && in.Next(1, size))
    t.text_window().SetWindow(I(r[0]), I(r[1]), I(r[2]), I(r[3]), wrap != 0, I(size));
}

void ViewportCmd(Terminal& t, Args& in) {  // |v
  std::array<long, 4> r;
  if (in.Read(r)) t.raster().SetViewport(I(r[0]), I(r[1]), I(r[2]), I(r[3]));
}

void ResetWindowsCmd(Terminal& t, Args&) { t.Reset(); }                   // |*
void EraseWindowCmd(Terminal& t, Args&) { t.text_window().Erase(); }      // |e
void EraseViewCmd(Terminal& t, Args&) { t.raster().EraseView(); }         // |E
void HomeCmd(Terminal& t, Args&) { t.text_window().GotoXY(0, 0); }        // |H
void EraseEolCmd(Terminal& t, Args&) { t.text_window().EraseToEndOfLine(); }  // |>

void GotoXYCmd(Terminal& t, Args& in) {  // |g
  std::array<long, 2> p;
  if (in.Read(p)) t.text_window().GotoXY(I(p[0]), I(p[1]));
}

void ColorCmd(Terminal& t, Args& in) {  // |c
  std::array<long, 1> c;
  if (in.Read(c)) t.raster().SetColor(I(c[0]));
}

void SetPaletteCmd(Terminal& t, Args& in) {  // |Q
  std::array<long, 16> p;
  // All sixteen values are read before the first is set, so a short command leaves the palette as
  // it was rather than half changed.
  if (in.Read(p))
    for (int slot = 0; slot < 16; ++slot) t.screen().SetPalette(slot, I(p[slot]));
}

void OnePaletteCmd(Terminal& t, Args& in) {  // |a
  std::array<long, 2> p;
  if (in.Read(p)) t.screen().SetPalette(I(p[0]), I(p[1]));
}

void WriteModeCmd(Terminal& t, Args& in) {  // |W
  std::array<long, 1> m;
  // Only 1 selects XOR; every other value means plain copying.
  if (in.Read(m)) t.raster().SetWriteMode(m[0] == 1 ? WriteMode::kXor : WriteMode::kCopy);
}

void MoveCmd(Terminal& t, Args& in) {  // |m
  std::array<long, 2> p;
  if (in.Read(p)) t.raster().MoveTo(I(p[0]), I(p[1]));
}

// The text has no fields before it, so the whole argument is drawn as it stands.
void TextCmd(Terminal& t, Args& in) { t.graphics_text().Draw(t.raster(), in.rest()); }  // |T

void TextXYCmd(Terminal& t, Args& in) {  // |@
  std::array<long, 2> p;
  if (!in.Read(p)) return;
  // Draw is given no coordinates, so the position has to be set before it runs.
  t.raster().MoveTo(Tame(I(p[0])), Tame(I(p[1])));
  t.graphics_text().Draw(t.raster(), in.rest());
}

void FontStyleCmd(Terminal& t, Args& in) {  // |Y
  std::array<long, 4> f;
  // The fourth field must be there for the command to count, but its value is not passed on.
  // "|Y010004" holds three fields, so it changes nothing.
  if (in.Read(f)) t.graphics_text().SetStyle(I(f[0]), I(f[1]), I(f[2]));
}

void PixelCmd(Terminal& t, Args& in) {  // |X
  std::array<long, 2> p;
  if (in.Read(p)) t.raster().Pixel(I(p[0]), I(p[1]));
}

void LineCmd(Terminal& t, Args& in) {  // |L
  std::array<long, 4> r;
  if (in.Read(r)) t.raster().Line(I(r[0]), I(r[1]), I(r[2]), I(r[3]));
}

void RectangleCmd(Terminal& t, Args& in) {  // |R
  std::array<long, 4> r;
  if (in.Read(r)) t.raster().Rectangle(I(r[0]), I(r[1]), I(r[2]), I(r[3]));
}

void BarCmd(Terminal& t, Args& in) {  // |B
  std::array<long, 4> r;
  if (in.Read(r)) t.raster().Bar(I(r[0]), I(r[1]), I(r[2]), I(r[3]));
}

void CircleCmd(Terminal& t, Args& in) {  // |C
  std::array<long, 3> c;
  if (in.Read(c)) t.raster().Circle(I(c[0]), I(c[1]), I(c[2]));
}

void ArcCmd(Terminal& t, Args& in) {  // |A
  std::array<long, 5> a;
  if (in.Read(a)) t.raster().Arc(I(a[0]), I(a[1]), I(a[2]), I(a[3]), I(a[4]));
}

void PieSliceCmd(Terminal& t, Args& in) {  // |I
  std::array<long, 5> a;
  if (in.Read(a)) t.raster().PieSlice(I(a[0]), I(a[1]), I(a[2]), I(a[3]), I(a[4]));
}

void OvalArcCmd(Terminal& t, Args& in) {  // |O and |V
  std::array<long, 6> a;
  if (in.Read(a)) t.raster().OvalArc(I(a[0]), I(a[1]), I(a[2]), I(a[3]), I(a[4]), I(a[5]));
}

void OvalPieSliceCmd(Terminal& t, Args& in) {  // |i
  std::array<long, 6> a;
  if (in.Read(a)) t.raster().OvalPieSlice(I(a[0]), I(a[1]), I(a[2]), I(a[3]), I(a[4]), I(a[5]));
}

void FilledOvalCmd(Terminal& t, Args& in) {  // |o
  std::array<long, 4> o;
  if (in.Read(o)) t.raster().FilledOval(I(o[0]), I(o[1]), I(o[2]), I(o[3]));
}

void BezierCmd(Terminal& t, Args& in) {  // |Z
  std::array<long, 9> z;
  if (!in.Read(z)) return;
  // The first eight values pair up as the x, y of four points; the ninth is a number by itself.
  t.raster().Bezier({{{I(z[0]), I(z[1])}, {I(z[2]), I(z[3])}, {I(z[4]), I(z[5])}, {I(z[6]), I(z[7])}}}, I(z[8]));
}

void PolygonCmd(Terminal& t, Args& in) {  // |P
  // The vector belongs to the terminal and is shared by the three point-list handlers. Points
  // clears it first, so nothing is left over from an earlier command.
  std::vector<Point>& points = t.points();
  // A count above the limit drops the whole command instead of cutting the list: "E8" (14 * 36 + 8
  // = 512) is still taken, "E9" is not.
  in.Points(kMaxPolygonPoints, points);
  if (!points.empty()) t.raster().Polygon(points, true);
}

void FilledPolygonCmd(Terminal& t, Args& in) {  // |p
  std::vector<Point>& points = t.points();
  in.Points(kMaxPolygonPoints, points);
  if (!points.empty()) t.raster().FillPolygon(points);
}

void PolylineCmd(Terminal& t, Args& in) {  // |l
  std::vector<Point>& points = t.points();
  in.Points(kMaxPolygonPoints, points);
  // Reads the same list as PolygonCmd; the false passed here is the only difference between the
  // two.
  if (!points.empty()) t.raster().Polygon(points, false);
}

void FloodFillCmd(Terminal& t, Args& in) {  // |F
  std::array<long, 3> f;
  if (in.Read(f)) t.raster().FloodFill(I(f[0]), I(f[1]), I(f[2]));
}

void LineStyleCmd(Terminal& t, Args& in) {  // |=
  long style, pattern, thick;
  // The pattern is four digits wide where its neighbours are two, so the fields are read one by
  // one rather than with a single Read.
  if (in.Next(2, style) && in.Next(4, pattern) && in.Next(2, thick))
    t.raster().SetLineStyle(I(style), static_cast<unsigned>(pattern), I(thick));
}

void FillStyleCmd(Terminal& t, Args& in) {  // |S
  std::array<long, 2> s;
  if (in.Read(s)) t.raster().SetFillStyle(I(s[0]), I(s[1]));
}

void FillPatternCmd(Terminal& t, Args& in) {  // |s
  std::array<long, 9> s;
  if (!in.Read(s)) return;
  std::array<std::uint8_t, 8> rows;
  // Two digits can reach 1295, but a row keeps only the low eight bits: "73" is 255, and "74",
  // being 256, becomes 0.
  for (int r = 0; r < 8; ++r) rows[r] = static_cast<std::uint8_t>(s[r]);
  t.raster().SetFillPattern(rows, I(s[8]));
}

// Level 1: the clipboard.

void GetImageCmd(Terminal& t, Args& in) {  // |1C
  std::array<long, 4> r;
  if (in.Read(r)) t.clipboard().Get(t.screen(), I(r[0]), I(r[1]), I(r[2]), I(r[3]));
}

void PutImageCmd(Terminal& t, Args& in) {  // |1P
  std::array<long, 3> p;
  // Next refuses negative values, so checking the upper end is enough to keep the cast within
  // modes 0 to 4. A higher mode drops the command.
  if (in.Read(p) && p[2] <= 4) t.clipboard().Put(t.screen(), I(p[0]), I(p[1]), static_cast<PasteMode>(p[2]));
}

void CopyRegionCmd(Terminal& t, Args& in) {  // |1G
  std::array<long, 6> g;
  // The fifth value, g[4], is read only to reach the sixth and is not passed on.
  if (in.Read(g)) CopyRegion(t.screen(), I(g[0]), I(g[1]), I(g[2]), I(g[3]), I(g[5]));
}

// Level 1: text blocks.

void BeginTextCmd(Terminal& t, Args& in) {  // |1T
  std::array<long, 4> r;
  // Opens the block that RegionTextCmd adds lines to and EndTextCmd closes. Those two carry no
  // rectangle, so they depend on this one having come first.
  if (in.Read(r)) t.graphics_text().BeginBlock(I(r[0]), I(r[1]), I(r[2]), I(r[3]));
}

void RegionTextCmd(Terminal& t, Args& in) {  // |1t
  long justify;
  if (in.Next(1, justify)) t.graphics_text().BlockLine(t.raster(), in.rest(), justify == 1);
}

void EndTextCmd(Terminal& t, Args&) { t.graphics_text().EndBlock(); }  // |1E

// Level 1: mouse regions, icons and buttons.

void MouseCmd(Terminal& t, Args& in) {  // |1M: a region that is clicked, never drawn
  std::array<long, 5> r;
  if (!in.Read(r)) return;
  const Rect& view = t.raster().viewport();
  MouseRegion region;
  // The fields count from the viewport's corner. With view.x0 at 100, "0A" gives 110. The sums are
  // stored, so moving the viewport later does not move the region. The first field, r[0], is not
  // used.
  region.rect = Rect{I(r[1]) + view.x0, I(r[2]) + view.y0, I(r[3]) + view.x0, I(r[4]) + view.y0};
  // A field cut short is still a field: no inversion, no reset, no command.
  // The five reserved digits are passed over whatever they hold.
  long invert, reset, reserved;
  // Both digits must be readable before either is stored; otherwise the region keeps its default
  // values and is still added below.
  if (in.Next(1, invert) && in.Next(1, reset)) {
    region.invert = invert == 1;
    region.reset = reset == 1;
    // The result is ignored on purpose, since Next moves past the digits even when they are bad.
    // If fewer than five characters are left it takes them all, and the command is empty.
    in.Next(5, reserved);
    // A copy is needed because rest() points into the command splitter's storage, which the next
    // RIP line overwrites, while the region outlives this command.
    region.command = std::string(in.rest());
  }
  t.buttons().AddMouseRegion(region);
}

void KillMouseCmd(Terminal& t, Args&) { t.buttons().KillMouseRegions(); }  // |1K

void LoadIconCmd(Terminal& t, Args& in) {  // |1I
  std::array<long, 3> p;
  long to_clipboard, reserved;
  // Nine digits come before the file name (2, 2, 2, 1 and 2). The paste mode is checked here too,
  // so a bad one neither looks up an icon nor changes the clipboard.
  if (!in.Read(p) || !in.Next(1, to_clipboard) || !in.Next(2, reserved) || p[2] > 4) return;
  const Image* icon = t.icons().Get(IconFileName(in.rest()));
  if (icon == nullptr) return;
  const Rect& view = t.raster().viewport();
  // The position is shifted by the viewport's corner, whereas PutImageCmd passes its coordinates
  // on as read.
  Paste(t.screen(), *icon, I(p[0]) + view.x0, I(p[1]) + view.y0, static_cast<PasteMode>(p[2]));
  if (to_clipboard == 1) t.clipboard().Set(*icon);
}

void ButtonStyleCmd(Terminal& t, Args& in) {  // |1B
  long v[14];
  // The fourth field, the flags, is four digits wide and the others two, so a full command holds
  // 30 digits.
  constexpr int kWidths[14] = {2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  for (int i = 0; i < 14; ++i)
    if (!in.Next(kWidths[i], v[i])) return;
  ButtonStyle s;
  s.width = I(v[0]);
  s.height = I(v[1]);
  // An unknown place falls back to the centre instead of dropping the whole style.
  s.place = v[2] <= 4 ? static_cast<LabelPlace>(v[2]) : LabelPlace::kCenter;
  s.flags = static_cast<unsigned>(v[3]);
  s.bevel = I(v[4]);
  // The mask keeps colours within the sixteen palette slots: "0H" is 17 and becomes 1.
  s.label_color = I(v[5] & 15);
  s.shadow_color = I(v[6] & 15);
  s.bright = I(v[7] & 15);
  s.dark = I(v[8] & 15);
  s.surface = I(v[9] & 15);
  s.group = I(v[10]);
  s.flags2 = static_cast<unsigned>(v[11]);
  s.underline = I(v[12] & 15);
  s.corner = I(v[13] & 15);
  // Reached only when all fourteen fields were read, so a short command leaves the earlier style
  // in force.
  t.buttons().SetStyle(s);
}

void ButtonCmd(Terminal& t, Args& in) {  // |1U
  std::array<long, 5> r;
  long flags, reserved;
  if (!in.Read(r) || !in.Next(1, flags) || !in.Next(1, reserved)) return;
  Button b;
  b.x0 = I(r[0]);
  b.y0 = I(r[1]);
  b.x1 = I(r[2]);
  b.y1 = I(r[3]);
  b.hotkey = I(r[4]);
  // The digit is a set of bits: 1 is selected, 2 is enter, 3 is both. Higher bits are ignored.
  b.selected = flags & 1;
  b.enter = flags & 2;
  // What follows the twelve digits holds icon, label and command together, and must be split
  // before Draw is given the button.
  SplitButtonText(in.rest(), &b.icon, &b.label, &b.command);
  ButtonCanvas canvas{t.raster(), t.graphics_text(), t.clipboard(), t.icons()};
  t.buttons().Draw(canvas, b);
}

// Letters are matched by case: at level 0 "C" is a circle and "c" a colour.
struct Entry {
  char type;
  Handler run;
};

// "#" (no more RIP) and the commands with no picture of their own (queries,
// file transfers) are left out: they show nothing. Mouse fields show nothing
// either, but the terminal keeps them.
constexpr Entry kLevel0[] = {
    {'w', TextWindowCmd},  {'v', ViewportCmd},     {'*', ResetWindowsCmd}, {'e', EraseWindowCmd},
    {'E', EraseViewCmd},   {'H', HomeCmd},         {'>', EraseEolCmd},     {'g', GotoXYCmd},
    {'c', ColorCmd},       {'Q', SetPaletteCmd},   {'a', OnePaletteCmd},   {'W', WriteModeCmd},
    {'m', MoveCmd},        {'T', TextCmd},         {'@', TextXYCmd},       {'Y', FontStyleCmd},
    {'X', PixelCmd},       {'L', LineCmd},         {'R', RectangleCmd},    {'B', BarCmd},
    {'C', CircleCmd},      {'A', ArcCmd},          {'I', PieSliceCmd},     {'O', OvalArcCmd},
    {'V', OvalArcCmd},     {'i', OvalPieSliceCmd}, {'o', FilledOvalCmd},   {'Z', BezierCmd},
    {'P', PolygonCmd},     {'p', FilledPolygonCmd}, {'l', PolylineCmd},    {'F', FloodFillCmd},
    {'=', LineStyleCmd},   {'S', FillStyleCmd},    {'s', FillPatternCmd},
};

// |1W (write the clipboard to an icon file) is left out too: a player
// writes no files.
constexpr Entry kLevel1[] = {
    {'C', GetImageCmd},
    {'P', PutImageCmd},
    {'G', CopyRegionCmd},
    {'T', BeginTextCmd},
    {'t', RegionTextCmd},
    {'E', EndTextCmd},
    {'M', MouseCmd},
    {'K', KillMouseCmd},
    {'I', LoadIconCmd},
    {'B', ButtonStyleCmd},
    {'U', ButtonCmd},
};

// The template takes the table's length from its type, so one search serves both tables. A letter
// that is not listed gives null.
template <std::size_t N>
Handler Find(const Entry (&table)[N], char type) {
  for (const Entry& e : table)
    if (e.type == type) return e.run;
  return nullptr;
}

}  // namespace

void Terminal::Execute(const RipCommand& command) {
  Handler run = nullptr;
  // An empty level means level 0. Levels other than "1", such as "15", find no handler, and the
  // command is passed over.
  if (command.level.empty()) run = Find(kLevel0, command.type);
  else if (command.level == "1") run = Find(kLevel1, command.type);
  if (run == nullptr) return;
  Args in(command.args);
  run(*this, in);
}

}  // namespace glidebar::player
