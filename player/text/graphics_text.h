// SPDX-License-Identifier: GPL-3.0-or-later
// Text drawn on the graphics screen by `|T` and `|@`: the font style of
// `|Y` (font, direction, size) and the glyphs drawn at the current point
// in the drawing colour and write mode, clipped to the viewport.
//
// Font 0 is the 8 x 8 bitmap font, each pixel enlarged to size x size.
// Fonts 1 to 10 are stroked fonts from a FontLibrary, scaled by the size's
// factor (0.6, 2/3, 3/4, 1, 4/3, 5/3, 2, 5/2, 3, 4), each coordinate
// truncated toward zero, and drawn as solid lines one pixel thick whatever
// the line style. The text cell's top-left corner is the current point:
// the strokes' baseline lies the font's full height (top of capital to
// bottom of descender) below it. Vertical text is the same text turned a
// quarter turn to read upwards, the cell's top on its left.
//
// Horizontal text moves the current point to the end of the text; vertical
// text leaves it where it is.
//
// A text block (`|1T`, `|1t`, `|1E`) flows lines of text into a rectangle,
// one under the other from its top, always horizontal: a line that would
// pass the rectangle's bottom is dropped, and a justified line has its
// spaces widened so that it meets both sides.
#ifndef GLIDEBAR_PLAYER_TEXT_GRAPHICS_TEXT_H_
#define GLIDEBAR_PLAYER_TEXT_GRAPHICS_TEXT_H_

#include <memory>
#include <optional>
#include <string_view>

#include "player/raster/raster.h"
#include "player/text/font_library.h"

namespace glidebar::player {

class GraphicsText {
 public:
  // Font 0 (the 8 x 8 font), horizontal, size 1. The fonts stay.
  void Reset();
  // The library fonts 1 to 10 come from; without one, the built-in fonts
  // are used and nothing is reported.
  void SetFonts(std::shared_ptr<const FontLibrary> fonts) { fonts_ = std::move(fonts); }
  // Direction 1 reads upwards, anything else left to right. Sizes outside
  // 1 to 10 are taken as the nearest; fonts other than 1 to 10 draw with
  // the 8 x 8 font.
  void SetStyle(int font, int direction, int size);
  // Draws `text` at the raster's current point and moves the point on.
  // Upright 8 x 8 characters whose cell does not fit in the viewport are
  // left out; everything else is clipped to the pixel.
  void Draw(Raster& raster, std::string_view text) const;
  // How far `text` reaches along its direction, and the height of its
  // cell across it (top of capital to bottom of descender), in pixels.
  int Width(std::string_view text) const;
  int Height() const;
  // |1T: begins a text block in the rectangle with corners (x0, y0) and
  // (x1, y1), viewport coordinates.
  void BeginBlock(int x0, int y0, int x1, int y1);
  // |1t: the block's next line, justified to both sides when `justify`;
  // ignored outside a block.
  void BlockLine(Raster& raster, std::string_view text, bool justify);
  // |1E: ends the block.
  void EndBlock() { block_.reset(); }

  int font() const { return font_; }
  int direction() const { return direction_; }
  int size() const { return size_; }

 private:
  // Width without a bound.
  long FullWidth(std::string_view text) const;
  // The stroked font of the style, or null for the 8 x 8 font.
  const StrokeFont* Stroked() const;
  // A length in the font's units at the style's size, truncated.
  int Scale(int units) const;
  // One character at origin (x, y); returns its advance.
  int BitmapGlyph(Raster& raster, int x, int y, unsigned char c) const;
  int StrokeGlyph(Raster& raster, const StrokeFont& font, int x, int y, unsigned char c) const;

  struct Block {
    Rect area;
    int next_y;  // the top of the next line
  };

  std::shared_ptr<const FontLibrary> fonts_;
  std::optional<Block> block_;
  int font_ = 0;
  int direction_ = 0;
  int size_ = 1;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TEXT_GRAPHICS_TEXT_H_
