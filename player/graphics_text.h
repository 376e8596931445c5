// Text drawn on the graphics screen by `|T` and `|@`: the font style of
// `|Y` (font, direction, size) and the glyphs drawn at the current point
// in the drawing colour, moving the current point past the text.
#ifndef GLIDEBAR_PLAYER_GRAPHICS_TEXT_H_
#define GLIDEBAR_PLAYER_GRAPHICS_TEXT_H_

#include <string_view>

#include "player/raster.h"

namespace glidebar::player {

class GraphicsText {
 public:
  // Font 0 (the 8 x 8 font), horizontal, size 1.
  void Reset();
  // Direction 1 reads upwards, anything else left to right; size 1 to 10.
  void SetStyle(int font, int direction, int size);
  // Draws `text` at the raster's current point and moves the point on.
  void Draw(Raster& raster, std::string_view text) const;
  // How far `text` moves the current point along its direction, and the
  // height of its line across it, in pixels.
  int Width(std::string_view text) const;
  int Height() const;
  int font() const { return font_; }
  int direction() const { return direction_; }
  int size() const { return size_; }

 private:
  void Glyph(Raster& raster, int x, int y, unsigned char c) const;

  int font_ = 0;
  int direction_ = 0;
  int size_ = 1;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_GRAPHICS_TEXT_H_
