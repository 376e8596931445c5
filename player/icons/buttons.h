// SPDX-License-Identifier: GPL-3.0-or-later
// Buttons: the style `|1B` defines and the buttons `|1U` draws with it, and
// the screen's mouse regions (`|1M` fields and mouse buttons), which are
// never drawn. Each region keeps what clicking it does (its host command,
// whether it inverts while held, whether it resets the screen), a mouse
// button also its hot key and group; with drawings kept, a mouse button can
// be drawn again pressed or released, and clicking a radio button or a
// check box draws the group as it then stands.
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
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "player/icons/icons.h"
#include "player/raster/clipboard.h"
#include "player/raster/image.h"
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
  int hotkey = 0;         // a character code; a control code or 255 marks none in the label
  bool selected = false;  // drawn as already clicked (radio and check-box buttons)
  bool enter = false;     // clicked by the Enter key too
  std::string icon;       // the icon file's name, for icon buttons
  std::string label;
  std::string command;  // the host command, as the script writes it
};

// The icon name, the label and the host command of `|1U`'s text,
// "icon<>label<>host command" with any of the blocks left out.
void SplitButtonText(std::string_view text, std::string* icon, std::string* label, std::string* command);

// Whether `button` is drawn selected in style `s`: only radio buttons and
// check boxes are.
bool ShownSelected(const ButtonStyle& s, const Button& button);

// A button's base image, found but not yet drawn.
struct ButtonBase {
  enum Kind { kNone, kIcon, kClipboard, kPlain };
  Kind kind = kNone;             // kNone: the button draws nothing
  Rect face;                     // in viewport coordinates
  const Image* image = nullptr;  // the icon's or the clipboard's
  PasteMode mode = PasteMode::kCopy;
  bool shown_down = false;  // held down with hot icons: the hot icon, or the icon inverted, shows it
  bool icon_asked = false;  // the icon's own file was asked for (a hot icon found spares it)
};

// The base image of `button` in style `s`, held down when `down`: an icon
// read from `icons` (a missing one reported as `icons` reports it), the
// clipboard's image `clip`, or a plain face of the surface colour; kNone
// for a style of no type, an icon that cannot be read, an empty `clip` or
// a plain face of no size.
ButtonBase BaseOf(IconLibrary& icons, const ButtonStyle& s, const Button& button, bool down, const Image& clip);

// The style of the buttons after one in style `s`, which drew something
// when `drawn`: the first button drawn in an auto-stamped style makes the
// later ones copies of the clipboard, with no effects but the recess;
// other styles stay as they are.
ButtonStyle NextButtonStyle(const ButtonStyle& s, bool drawn);

// What drawing a mouse button again takes: the button, the style it was
// drawn in, and the viewport, font and clipboard image it was drawn with.
struct ButtonDrawing {
  Button button;
  ButtonStyle style;
  Rect viewport;
  int font = 0, size = 1;
  Image clipboard;  // a clipboard button's image; empty for the others
};

// A place on the screen the mouse clicks: a `|1M` field or a mouse button.
struct MouseRegion {
  Rect rect;            // on the screen, inclusive (a button's image, its bevel included)
  std::string command;  // the host command, as the script writes it; "" for none
  bool invert = false;  // shown inverted while the mouse is held on it
  bool reset = false;   // a click resets the screen (as `|*`) before the command is sent
  // A mouse button's own; a field has no hot key, no group and no drawing.
  int hotkey = 0;      // the key that clicks it: 0 none, 255 any key
  bool enter = false;  // Enter clicks it
  bool radio = false, check_box = false;
  int group = 0;
  bool selected = false;
  std::shared_ptr<const ButtonDrawing> drawing;  // kept only with KeepDrawings
};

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
  bool AddMouseRegion(const MouseRegion& region);
  // Forgets every mouse region (`|1K`, and the reset of `|*`).
  void KillMouseRegions() { regions_.clear(); }
  // In the order they came: the last one is on top.
  const std::vector<MouseRegion>& mouse_regions() const { return regions_; }
  // How many regions were ever added: the ones added since a count taken
  // before are the last (up to all) of mouse_regions().
  std::uint64_t regions_added() const { return regions_added_; }
  // The regions as `regions` holds them (a set kept earlier), the first
  // kMaxMouseRegions.
  void SetMouseRegions(std::vector<MouseRegion> regions) {
    if (regions.size() > kMaxMouseRegions) regions.resize(kMaxMouseRegions);
    regions_ = std::move(regions);
  }

  // Makes mouse buttons drawn from now on keep their drawing, for a player
  // whose buttons are clicked; a player that only records the screen
  // leaves it off and copies nothing.
  void KeepDrawings() { keep_drawings_ = true; }

  // The topmost region holding screen pixel (x, y); -1 for none.
  int RegionAt(int x, int y) const;
  // The topmost mouse button that `key` (a character code) clicks: its
  // hot key, any key for a hot key of 255, Enter for an Enter button; -1
  // for none.
  int RegionForKey(int key) const;
  // Draws mouse button `index` again, held down (as when selected) or up,
  // in the state it was drawn in: the canvas's viewport, font and write
  // mode are kept. Nothing for a field or a button without its drawing.
  void DrawAgain(ButtonCanvas& canvas, std::size_t index, bool down);
  // Clicks region `index`: a radio button becomes the one selected in its
  // group, a check box turns over, and each button that changed is drawn
  // again. The regions of other kinds have no state.
  void Click(ButtonCanvas& canvas, std::size_t index);

 private:
  ButtonStyle style_;
  std::vector<MouseRegion> regions_;
  std::uint64_t regions_added_ = 0;
  bool keep_drawings_ = false;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_ICONS_BUTTONS_H_
