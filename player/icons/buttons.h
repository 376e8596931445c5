// SPDX-License-Identifier: GPL-3.0-or-later
// Buttons: the style `|1B` defines and the buttons `|1U` draws with it, and
// the screen's mouse regions (`|1M` fields and mouse buttons), which are
// never drawn.
//
// A button's base image is a plain bar in the surface colour, an icon or
// the clipboard's image, with its upper-left corner at the button's corner.
// The effects go on top: the chisel (a gutter just inside the edge) and
// the sunken edge overwrite the image, the bevel surrounds it, and the
// recess (a black line and an inverted bevel) surrounds that. The label is
// drawn last, with the current font, inside the button or beside it.
#ifndef GLIDEBAR_PLAYER_ICONS_BUTTONS_H_
#define GLIDEBAR_PLAYER_ICONS_BUTTONS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "player/icons/icons.h"
#include "player/raster/clipboard.h"
#include "player/raster/raster.h"
#include "player/raster/screen.h"
#include "player/text/graphics_text.h"

namespace glidebar::player {

// The first flag word of a button style.
enum ButtonFlag : unsigned {
  kButtonClipboard = 1,
  kButtonInvertable = 2,
  kButtonResetsScreen = 4,
  kButtonChisel = 8,
  kButtonRecess = 16,
  kButtonDropShadow = 32,
  kButtonAutoStamp = 64,
  kButtonIcon = 128,
  kButtonPlain = 256,
  kButtonBevel = 512,
  kButtonMouse = 1024,
  kButtonUnderline = 2048,
  kButtonHotIcons = 4096,
  kButtonAdjustVertical = 8192,
  kButtonRadio = 16384,
  kButtonSunken = 32768,
};

// The second flag word.
enum ButtonFlag2 : unsigned {
  kButtonCheckBox = 1,
  kButtonHighlight = 2,
  kButtonExplode = 4,
  kButtonLeftJustify = 8,
  kButtonRightJustify = 16,
};

// Where a label goes: the orientation numbers of `|1B`.
enum class LabelPlace { kAbove, kLeft, kCenter, kRight, kBelow };

struct ButtonStyle {
  int width = 0, height = 0;  // a plain button's fixed size; 0 x 0 takes each button's corners
  LabelPlace place = LabelPlace::kCenter;
  unsigned flags = 0, flags2 = 0;  // no type: a button of this style draws nothing
  int bevel = 0;
  int label_color = 15, shadow_color = 0;
  int bright = 15, dark = 8, surface = 7, corner = 7, underline = 15;
  int group = 0;
};

// One `|1U` button, in viewport coordinates. The lower-right corner is the
// first pixel past a plain button's bar; only plain buttons without a fixed
// size use it.
struct Button {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int hotkey = 0;          // a character code; a control code or 255 marks none in the label
  bool selected = false;   // drawn as already clicked (radio and check-box buttons)
  std::string icon;        // the icon file's name, for icon buttons
  std::string label;
};

// The icon name and the label of `|1U`'s text, "icon<>label<>host command"
// with any of the blocks left out.
void SplitButtonText(std::string_view text, std::string* icon, std::string* label);

// What buttons are drawn with: the raster (its screen and viewport; its
// colour, write mode and position are used for the label and restored),
// the graphics text, the clipboard and the icons of the terminal.
struct ButtonCanvas {
  Raster& raster;
  GraphicsText& text;
  Clipboard& clipboard;
  IconLibrary& icons;
};

class Buttons {
 public:
  // Mouse fields and mouse buttons together; more are not kept.
  static constexpr std::size_t kMaxMouseRegions = 128;

  void SetStyle(const ButtonStyle& style) { style_ = style; }
  const ButtonStyle& style() const { return style_; }

  // Draws `button` in the current style on the canvas's screen, clipped to
  // the viewport, and keeps a mouse button's region. Nothing is drawn for
  // a style of no type, a clipboard button with an empty clipboard or an
  // icon button whose icon cannot be read.
  void Draw(ButtonCanvas& canvas, const Button& button);

  // A mouse region in screen coordinates; false when there are already
  // kMaxMouseRegions.
  bool AddMouseRegion(const Rect& region);
  // Forgets every mouse region (`|1K`, and the reset of `|*`).
  void KillMouseRegions() { regions_.clear(); }
  const std::vector<Rect>& mouse_regions() const { return regions_; }

 private:
  ButtonStyle style_;
  std::vector<Rect> regions_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_ICONS_BUTTONS_H_
