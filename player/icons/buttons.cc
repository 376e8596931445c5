// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/icons/buttons.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>

namespace glidebar::player {
namespace {

// A font's vertical measures at one size, in rows from the top of its text
// cell: to the top of the tallest letters, to the top of the small
// letters, to the baseline and to the bottom of the descenders.
struct Metric {
  std::uint16_t top, bow, base, drop;
};

// Fonts 0 (the 8 x 8 font) to 10, sizes 1 to 10, as 1.54 terminals measure
// them for placing button labels.
constexpr Metric kMetrics[11][10] = {
    {{0, 2, 6, 7},
     {0, 4, 13, 15},
     {0, 6, 20, 23},
     {0, 8, 27, 31},
     {0, 10, 34, 39},
     {0, 12, 41, 47},
     {0, 14, 48, 55},
     {0, 16, 55, 63},
     {0, 18, 62, 71},
     {0, 20, 69, 79}},
    {{6, 10, 18, 22},
     {6, 11, 20, 24},
     {8, 13, 23, 28},
     {10, 17, 31, 38},
     {13, 23, 41, 50},
     {16, 28, 51, 62},
     {20, 34, 62, 76},
     {25, 42, 77, 94},
     {30, 51, 93, 114},
     {40, 67, 124, 152}},
    {{2, 3, 5, 6},
     {2, 4, 6, 7},
     {2, 3, 6, 7},
     {3, 5, 9, 11},
     {4, 7, 12, 14},
     {5, 9, 15, 18},
     {6, 10, 13, 22},
     {7, 12, 22, 27},
     {9, 15, 27, 33},
     {12, 20, 36, 44}},
    {{7, 11, 19, 23},
     {7, 12, 21, 25},
     {9, 14, 24, 29},
     {11, 18, 32, 39},
     {14, 24, 42, 51},
     {18, 30, 53, 64},
     {22, 36, 64, 78},
     {28, 45, 80, 97},
     {33, 54, 96, 117},
     {74, 102, 158, 186}},
    {{7, 11, 19, 23},
     {7, 12, 21, 25},
     {9, 14, 24, 29},
     {11, 18, 32, 39},
     {14, 24, 42, 51},
     {18, 30, 53, 64},
     {22, 36, 64, 78},
     {28, 45, 80, 97},
     {33, 54, 96, 117},
     {44, 72, 128, 156}},
    {{10, 17, 22, 29},
     {10, 18, 24, 32},
     {12, 21, 27, 36},
     {16, 28, 37, 49},
     {21, 37, 49, 65},
     {26, 46, 61, 80},
     {32, 56, 74, 98},
     {40, 70, 92, 122},
     {48, 84, 111, 147},
     {63, 111, 147, 195}},
    {{9, 13, 21, 25},
     {9, 14, 23, 27},
     {11, 16, 26, 31},
     {14, 21, 35, 42},
     {18, 28, 46, 56},
     {23, 35, 58, 69},
     {28, 42, 70, 84},
     {35, 52, 87, 104},
     {42, 63, 105, 126},
     {56, 84, 140, 168}},
    {{5, 9, 17, 21},
     {5, 10, 19, 23},
     {7, 12, 22, 27},
     {9, 16, 30, 37},
     {12, 22, 40, 49},
     {15, 27, 50, 61},
     {19, 33, 61, 75},
     {24, 41, 77, 93},
     {29, 50, 92, 113},
     {39, 67, 123, 151}},
    {{8, 12, 20, 24},
     {8, 13, 22, 26},
     {10, 15, 25, 30},
     {13, 20, 34, 41},
     {17, 27, 45, 54},
     {22, 34, 57, 68},
     {27, 41, 69, 83},
     {34, 51, 86, 103},
     {41, 62, 104, 125},
     {54, 83, 139, 167}},
    {{7, 14, 32, 38},
     {7, 15, 35, 41},
     {9, 18, 40, 47},
     {12, 24, 54, 64},
     {16, 32, 72, 85},
     {20, 40, 96, 106},
     {25, 49, 109, 129},
     {31, 61, 136, 161},
     {38, 74, 164, 194},
     {51, 99, 219, 259}},
    {{11, 17, 35, 39},
     {13, 19, 39, 43},
     {14, 22, 44, 49},
     {19, 29, 59, 66},
     {27, 39, 79, 88},
     {33, 49, 99, 110},
     {39, 59, 119, 133},
     {49, 74, 149, 166},
     {59, 89, 179, 200},
     {79, 199, 239, 267}},
};

// The characters that reach below the baseline, one bit each.
constexpr std::uint32_t kDescenders[8] = {
    0x00000000, 0x00000000, 0x00020000, 0x02030480, 0x81000081, 0xFFFF1800, 0xFFFFFFFF, 0x00100040,
};

bool HasDescender(unsigned char c) { return (kDescenders[c >> 5] >> (c & 31)) & 1; }

const Metric& MetricOf(int font, int size) {
  return kMetrics[font >= 0 && font <= 10 ? font : 0][Clamp(size, 1, 10) - 1];
}

// How far the chisel's gutter lies inside the edge, by the button's height.
struct Inset {
  int x, y;
};

Inset ChiselInset(int height) {
  constexpr struct {
    int below;
    Inset inset;
  } kTable[] = {{12, {1, 1}},  {25, {3, 2}},  {40, {4, 3}},   {75, {6, 5}},
                {150, {7, 5}}, {200, {8, 6}}, {250, {10, 7}}, {300, {11, 8}}};
  for (const auto& row : kTable)
    if (height < row.below) return row.inset;
  return {13, 9};
}

Rect Grow(const Rect& r, int n) { return Rect{r.x0 - n, r.y0 - n, r.x1 + n, r.y1 + n}; }

// Solid drawing in viewport coordinates, clipped to the viewport, that
// leaves the raster's drawing state alone: buttons use none of it.
class Painter {
 public:
  explicit Painter(Raster& raster) : screen_(raster.screen()), clip_(raster.viewport()), on_(raster.viewport_on()) {}

  bool on() const { return on_; }
  Rect ToScreen(const Rect& r) const {
    return Rect{r.x0 + clip_.x0, r.y0 + clip_.y0, r.x1 + clip_.x0, r.y1 + clip_.y0};
  }
  const Rect& clip() const { return clip_; }

  void Row(int y, int x0, int x1, int c) {
    y += clip_.y0;
    x0 = std::max(x0 + clip_.x0, clip_.x0);
    x1 = std::min(x1 + clip_.x0, clip_.x1);
    if (y >= clip_.y0 && y <= clip_.y1 && x0 <= x1) screen_.FillRow(y, x0, x1, static_cast<std::uint8_t>(c));
  }
  void Column(int x, int y0, int y1, int c) {
    x += clip_.x0;
    if (x < clip_.x0 || x > clip_.x1) return;
    y0 = std::max(y0 + clip_.y0, clip_.y0);
    y1 = std::min(y1 + clip_.y0, clip_.y1);
    for (int y = y0; y <= y1; ++y) screen_.Set(x, y, static_cast<std::uint8_t>(c));
  }
  void Dot(int x, int y, int c) { Row(y, x, x, c); }
  void Fill(const Rect& r, int c) {
    for (int y = std::max(r.y0, 0); y <= std::min(r.y1, clip_.y1 - clip_.y0); ++y) Row(y, r.x0, r.x1, c);
  }
  void Box(const Rect& r, int c) {
    Row(r.y0, r.x0, r.x1, c);
    Row(r.y1, r.x0, r.x1, c);
    Column(r.x0, r.y0, r.y1, c);
    Column(r.x1, r.y0, r.y1, c);
  }
  // Every pixel to its inverse colour.
  void Invert(const Rect& r) {
    const Rect s = ToScreen(r);
    const int x0 = std::max(s.x0, clip_.x0), x1 = std::min(s.x1, clip_.x1);
    if (x0 > x1) return;
    std::array<std::uint8_t, kWidth> row;
    for (int y = std::max(s.y0, clip_.y0); y <= std::min(s.y1, clip_.y1); ++y) {
      for (int x = x0; x <= x1; ++x) row[static_cast<std::size_t>(x - x0)] = screen_.At(x, y) ^ 15;
      screen_.SetRow(y, x0, x1, row.data());
    }
  }

 private:
  Screen& screen_;
  Rect clip_;
  bool on_;
};

// `size` rings around `face`: lit along the top and the left, shaded along
// the bottom and the right, the corner colour where they meet.
void Bevel(Painter& p, const Rect& face, int size, const ButtonStyle& s) {
  for (int i = 1; i <= size; ++i) {
    const Rect r = Grow(face, i);
    p.Row(r.y0, r.x0, r.x1, s.bright);
    p.Column(r.x0, r.y0, r.y1, s.bright);
    p.Row(r.y1, r.x0 + 1, r.x1, s.dark);
    p.Column(r.x1, r.y0 + 1, r.y1, s.dark);
    for (int y : {r.y0, r.y1})
      for (int x : {r.x0, r.x1}) p.Dot(x, y, s.corner);
  }
}

// A one-pixel ring shaded along the top and the left and lit along the
// bottom and the right: the bevel turned inwards.
void InvertedRing(Painter& p, const Rect& r, const ButtonStyle& s) {
  p.Row(r.y0, r.x0, r.x1, s.dark);
  p.Column(r.x0, r.y0, r.y1, s.dark);
  p.Row(r.y1, r.x0, r.x1, s.bright);
  p.Column(r.x1, r.y0, r.y1, s.bright);
  for (int y : {r.y0, r.y1})
    for (int x : {r.x0, r.x1}) p.Dot(x, y, s.corner);
}

// A groove inset by the chisel table: a one-pixel ring shaded along the top
// and the left and lit along the bottom and the right, with a ring just
// inside it lit and shaded the other way round.
void Chisel(Painter& p, const Rect& face, const ButtonStyle& s) {
  const Inset in = ChiselInset(face.y1 - face.y0 + 1);
  const Rect outer{face.x0 + in.x, face.y0 + in.y, face.x1 - in.x, face.y1 - in.y};
  const Rect inner = Grow(outer, -1);
  p.Row(outer.y1, outer.x0, outer.x1, s.bright);
  p.Column(outer.x1, outer.y0, outer.y1, s.bright);
  p.Row(outer.y0, outer.x0, outer.x1, s.dark);
  p.Column(outer.x0, outer.y0, outer.y1, s.dark);
  p.Row(inner.y1, inner.x0, inner.x1, s.dark);
  p.Column(inner.x1, inner.y0, inner.y1, s.dark);
  p.Row(inner.y0, inner.x0, inner.x1, s.bright);
  p.Column(inner.x0, inner.y0, inner.y1, s.bright);
}

// The hot icon's file for an icon: the same name with ".HIC".
std::string HotIconName(const std::string& icon) {
  const std::size_t dot = icon.find('.');
  return icon.substr(0, dot) + ".HIC";
}

// The label's text-cell corner for its place around the button; `face` is
// the base image, `image` the base image with its bevel, `ring` how far the
// recess reaches past it. Labels centre on the rows of the face, an odd
// spare row left below.
Point LabelCorner(const ButtonStyle& s, const Metric& m, int text_width, bool descends, const Rect& face,
                  const Rect& image, int ring) {
  const int width = face.x1 - face.x0 + 1, height = face.y1 - face.y0 + 1;
  int x = face.x0 + (width - text_width) / 2;
  const int indent = (s.flags & kButtonChisel) ? 20 : 10;
  if (s.flags2 & kButtonLeftJustify) x = image.x0 + indent;
  else if (s.flags2 & kButtonRightJustify) x = image.x1 + 1 - indent - text_width;
  const bool adjust = (s.flags & kButtonAdjustVertical) && descends;
  // Beside the button the letters from their top to the baseline centre on
  // the face (the division truncating toward zero); descenders lower the
  // label by half their depth unless the style adjusts for them, and an
  // underlining style lifts it a row to leave its line room.
  int beside = face.y0 + (height + m.top - m.base + 1) / 2 - m.top;
  if (adjust) beside = face.y0 + (height - m.top - m.base) / 2;
  else if (descends) beside += (m.drop - m.base) / 2;
  if (s.flags & kButtonUnderline) --beside;
  const int label_height = adjust ? m.drop - m.top + 1 : m.base - m.top + 1;
  const int middle = face.y0 + (height - label_height) / 2 - m.top;
  switch (s.place) {
    case LabelPlace::kAbove: return {x, image.y0 - 3 - m.drop};
    case LabelPlace::kBelow: return {x, image.y1 + 2 - m.top};
    case LabelPlace::kLeft: return {image.x0 - ring - 8 - text_width, beside};
    case LabelPlace::kRight: return {image.x1 + ring + 8, beside};
    default: return {x, middle};
  }
}

// Draws the label with the current font, horizontally, in copy mode: its
// drop shadow first when the style has one, then the label, then the
// hot key's underline or highlight. The raster's state is kept.
void DrawLabel(ButtonCanvas& canvas, Painter& p, const ButtonStyle& s, const Button& b, const Rect& face,
               const Rect& image) {
  if (b.label.empty()) return;
  GraphicsText& text = canvas.text;
  Raster& raster = canvas.raster;
  const int font = text.font(), direction = text.direction(), size = text.size();
  const int color = raster.color(), at_x = raster.x(), at_y = raster.y();
  const WriteMode mode = raster.write_mode();
  text.SetStyle(font, 0, size);
  raster.SetWriteMode(WriteMode::kCopy);

  const std::string& label = b.label;
  const Metric& m = MetricOf(font, size);
  const bool descends = std::any_of(label.begin(), label.end(), [](char c) { return HasDescender(c); });
  const int ring = (s.flags & kButtonRecess) ? 2 : 0;
  Point corner = LabelCorner(s, m, text.Width(label), descends, face, image, ring);
  // On the clipboard's image a label that descends, centred or beside it,
  // sits a row lower.
  const bool level = s.place == LabelPlace::kAbove || s.place == LabelPlace::kBelow;
  if ((s.flags & (kButtonIcon | kButtonClipboard)) == kButtonClipboard && descends && !level) ++corner.second;

  // The hot key, when it is in the label and the style marks it.
  std::size_t key = std::string::npos;
  const bool marks = (s.flags & kButtonMouse) && (s.flags & kButtonUnderline || s.flags2 & kButtonHighlight);
  if (marks && b.hotkey >= 32 && b.hotkey < 255) key = label.find(static_cast<char>(b.hotkey));
  int key_x = 0, key_w = 0, key_y = 0;
  if (key != std::string::npos) {
    key_x = corner.first + text.Width(std::string_view(label).substr(0, key));
    key_w = text.Width(std::string_view(label).substr(key, 1));
    // Three rows under the key's baseline, or under its descender when it
    // has one; a row lower under a drop shadow.
    key_y = corner.second + (HasDescender(label[key]) ? m.drop : m.base) + 3 + ((s.flags & kButtonDropShadow) ? 1 : 0);
  }
  const bool underline = key != std::string::npos && (s.flags & kButtonUnderline);

  auto draw = [&](int dx, int dy, int colour) {
    raster.SetColor(colour);
    raster.MoveTo(corner.first + dx, corner.second + dy);
    text.Draw(raster, label);
  };
  if (s.flags & kButtonDropShadow) draw(1, 1, s.shadow_color);
  draw(0, 0, s.label_color);
  // The line stops a column short of the key's advance and has no shadow.
  if (underline) p.Row(key_y, key_x, key_x + key_w - 2, s.underline);
  if (key != std::string::npos && (s.flags2 & kButtonHighlight)) {
    raster.SetColor(s.underline);
    raster.MoveTo(key_x, corner.second);
    text.Draw(raster, std::string_view(label).substr(key, 1));
  }

  text.SetStyle(font, direction, size);
  raster.SetWriteMode(mode);
  raster.SetColor(color);
  raster.MoveTo(at_x, at_y);
}

// Draws `b` in style `s`, clipped to the canvas's viewport: held down (or
// selected) when `down`. `clip` is a clipboard button's image; `stamp`,
// when given, takes the image with its effects before the recess and the
// label go on. False, with nothing drawn, for a style of no type, an empty
// clipboard or an icon that cannot be read; else `image` is the button's
// image, its bevel included, in viewport coordinates.
bool DrawButton(ButtonCanvas& canvas, const ButtonStyle& s, const Button& b, bool down, const Image& clip,
                const std::function<void(const Rect&)>& stamp, Rect* image) {
  Painter p(canvas.raster);
  if (!p.on()) return false;

  // The base image.
  const ButtonBase base = BaseOf(canvas.icons, s, b, down, clip);
  const Rect& face = base.face;
  if (base.kind == ButtonBase::kNone) return false;
  if (base.kind == ButtonBase::kPlain) {
    p.Fill(face, s.surface);
  } else {
    const Rect at = p.ToScreen(face);
    Paste(canvas.raster.screen(), *base.image, at.x0, at.y0, base.mode, p.clip());
  }

  // The effects on the image and around it.
  if (s.flags & kButtonSunken) InvertedRing(p, face, s);
  if (s.flags & kButtonChisel) Chisel(p, face, s);
  const int bevel = (s.flags & kButtonBevel) ? s.bevel : 0;
  Bevel(p, face, bevel, s);
  *image = Grow(face, bevel);
  if (stamp) stamp(p.ToScreen(*image));
  if (s.flags & kButtonRecess) {
    p.Box(Grow(*image, 1), 0);
    InvertedRing(p, Grow(*image, 2), s);
  }

  DrawLabel(canvas, p, s, b, face, *image);
  if (down && !base.shown_down && (s.flags & kButtonInvertable)) p.Invert(*image);
  return true;
}

bool IsRadio(const ButtonStyle& s) { return (s.flags & kButtonRadio) && !(s.flags2 & kButtonCheckBox); }
bool IsCheckBox(const ButtonStyle& s) { return (s.flags2 & kButtonCheckBox) != 0; }

}  // namespace

void SplitButtonText(std::string_view text, std::string* icon, std::string* label, std::string* command) {
  const std::size_t first = text.find("<>");
  *icon = std::string(text.substr(0, first));
  label->clear();
  command->clear();
  if (first == std::string_view::npos) return;
  const std::string_view rest = text.substr(first + 2);
  const std::size_t second = rest.find("<>");
  *label = std::string(rest.substr(0, second));
  if (second != std::string_view::npos) *command = std::string(rest.substr(second + 2));
}

bool ShownSelected(const ButtonStyle& s, const Button& button) {
  return button.selected && ((s.flags & kButtonRadio) || (s.flags2 & kButtonCheckBox));
}

ButtonBase BaseOf(IconLibrary& icons, const ButtonStyle& s, const Button& b, bool down, const Image& clip) {
  ButtonBase base;
  if (s.flags & kButtonIcon) {
    if (down && (s.flags & kButtonHotIcons)) {
      // The hot icon shows a pressed button; without one the icon's inverse does.
      base.image = icons.Get(HotIconName(b.icon), false);
      if (base.image == nullptr) base.mode = PasteMode::kNot;
      base.shown_down = true;
    }
    if (base.image == nullptr) {
      base.image = icons.Get(IconFileName(b.icon));
      base.icon_asked = true;
    }
    if (base.image != nullptr) base.kind = ButtonBase::kIcon;
  } else if (s.flags & kButtonClipboard) {
    if (!clip.empty()) base = {ButtonBase::kClipboard, {}, &clip};
  } else if (s.flags & kButtonPlain) {
    const bool fixed_size = s.width > 0 && s.height > 0;
    base.face =
        fixed_size ? Rect{b.x0, b.y0, b.x0 + s.width - 1, b.y0 + s.height - 1} : Rect{b.x0, b.y0, b.x1 - 1, b.y1 - 1};
    if (!base.face.Empty()) base.kind = ButtonBase::kPlain;
  }
  if (base.kind == ButtonBase::kIcon || base.kind == ButtonBase::kClipboard)
    base.face = Rect{b.x0, b.y0, b.x0 + base.image->width - 1, b.y0 + base.image->height - 1};
  return base;
}

ButtonStyle NextButtonStyle(const ButtonStyle& s, bool drawn) {
  if (!drawn || !(s.flags & kButtonAutoStamp)) return s;
  ButtonStyle next = s;
  next.flags &= ~(kButtonIcon | kButtonPlain | kButtonChisel | kButtonBevel | kButtonAutoStamp | kButtonSunken);
  next.flags |= kButtonClipboard;
  return next;
}

bool Buttons::AddMouseRegion(const MouseRegion& region) {
  if (regions_.size() >= kMaxMouseRegions) return false;
  regions_.push_back(region);
  ++regions_added_;
  return true;
}

void Buttons::Draw(ButtonCanvas& canvas, const Button& b) {
  const ButtonStyle s = style_;
  const bool selected = ShownSelected(s, b);
  // Kept before the drawing: an auto-stamp replaces the clipboard.
  std::shared_ptr<ButtonDrawing> drawing;
  if (keep_drawings_ && (s.flags & kButtonMouse) && regions_.size() < kMaxMouseRegions) {
    drawing = std::make_shared<ButtonDrawing>(
        ButtonDrawing{b, s, canvas.raster.viewport(), canvas.text.font(), canvas.text.size(), Image{}});
    if ((s.flags & (kButtonIcon | kButtonClipboard)) == kButtonClipboard) drawing->clipboard = canvas.clipboard.image();
    drawing->style.flags &= ~kButtonAutoStamp;
  }
  auto stamp = [&](const Rect& at) {
    if (s.flags & kButtonAutoStamp) canvas.clipboard.Get(canvas.raster.screen(), at.x0, at.y0, at.x1, at.y1);
  };
  Rect image;
  const bool drawn = DrawButton(canvas, s, b, selected, canvas.clipboard.image(), stamp, &image);
  style_ = NextButtonStyle(s, drawn);
  if (!drawn) return;
  if (!(s.flags & kButtonMouse)) return;
  const Rect& view = canvas.raster.viewport();
  MouseRegion region;
  region.rect = Rect{image.x0 + view.x0, image.y0 + view.y0, image.x1 + view.x0, image.y1 + view.y0};
  region.command = b.command;
  region.invert = (s.flags & kButtonInvertable) || ((s.flags & kButtonIcon) && (s.flags & kButtonHotIcons));
  region.reset = (s.flags & kButtonResetsScreen) != 0;
  region.hotkey = b.hotkey;
  region.enter = b.enter;
  region.radio = IsRadio(s);
  region.check_box = IsCheckBox(s);
  region.group = s.group;
  region.selected = selected;
  region.drawing = std::move(drawing);
  AddMouseRegion(region);
}

int Buttons::RegionAt(int x, int y) const {
  for (std::size_t i = regions_.size(); i-- > 0;)
    if (regions_[i].rect.Contains(x, y)) return static_cast<int>(i);
  return -1;
}

int Buttons::RegionForKey(int key) const {
  if (key <= 0) return -1;
  for (std::size_t i = regions_.size(); i-- > 0;) {
    const MouseRegion& r = regions_[i];
    if ((r.hotkey != 0 && (r.hotkey == key || r.hotkey == 255)) || (key == '\r' && r.enter)) return static_cast<int>(i);
  }
  return -1;
}

void Buttons::DrawAgain(ButtonCanvas& canvas, std::size_t index, bool down) {
  if (index >= regions_.size() || !regions_[index].drawing) return;
  const ButtonDrawing& d = *regions_[index].drawing;
  Raster& raster = canvas.raster;
  GraphicsText& text = canvas.text;
  const Rect view = raster.viewport();
  const bool on = raster.viewport_on();
  const int font = text.font(), direction = text.direction(), size = text.size();
  raster.SetViewport(d.viewport.x0, d.viewport.y0, d.viewport.x1, d.viewport.y1);
  text.SetStyle(d.font, direction, d.size);
  Rect image;
  DrawButton(canvas, d.style, d.button, down, d.clipboard, nullptr, &image);
  text.SetStyle(font, direction, size);
  raster.SetViewport(view.x0, view.y0, view.x1, view.y1);
  if (!on) raster.SetViewport(0, 0, 0, 0);
}

void Buttons::Click(ButtonCanvas& canvas, std::size_t index) {
  if (index >= regions_.size()) return;
  MouseRegion& r = regions_[index];
  if (r.check_box) {
    r.selected = !r.selected;
    DrawAgain(canvas, index, r.selected);
  } else if (r.radio && !r.selected) {
    for (std::size_t i = 0; i < regions_.size(); ++i) {
      MouseRegion& other = regions_[i];
      if (i == index || !other.radio || other.group != r.group || !other.selected) continue;
      other.selected = false;
      DrawAgain(canvas, i, false);
    }
    r.selected = true;
    DrawAgain(canvas, index, true);
  }
}

}  // namespace glidebar::player
