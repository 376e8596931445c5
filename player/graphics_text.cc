#include "player/graphics_text.h"

#include <algorithm>

#include "player/bitmap_font.h"

namespace glidebar::player {

void GraphicsText::Reset() { *this = GraphicsText{}; }

void GraphicsText::SetStyle(int font, int direction, int size) {
  font_ = font;
  direction_ = direction == 1 ? 1 : 0;
  size_ = Clamp(size, 1, 10);
}

void GraphicsText::Glyph(Raster& raster, int x, int y, unsigned char c) const {
  const int n = size_;
  const std::uint8_t* rows = Glyph8x8(c);
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      if (!((rows[row] >> (7 - col)) & 1)) continue;
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
          if (direction_ == 0) raster.Plot(x + col * n + j, y + row * n + i);
          else raster.Plot(x + row * n + i, y - col * n - j);  // turned to read upwards
        }
      }
    }
  }
}

int GraphicsText::Width(std::string_view text) const {
  return static_cast<int>(std::min<std::size_t>(text.size() * 8 * size_, kFar));
}

int GraphicsText::Height() const { return 8 * size_; }

void GraphicsText::Draw(Raster& raster, std::string_view text) const {
  const int advance = 8 * size_;
  const Rect& view = raster.viewport();
  int x = raster.x(), y = raster.y();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Text only moves right (or up): past the edge nothing more shows, and
    // the drawing position goes on to where the text ends.
    if (direction_ == 0 ? x + view.x0 >= kWidth : y + view.y0 < 0) {
      long rest = static_cast<long>(text.size() - i) * advance;
      if (direction_ == 0) x = static_cast<int>(std::min<long>(kFar, x + rest));
      else y = static_cast<int>(std::max<long>(-kFar, y - rest));
      break;
    }
    Glyph(raster, x, y, static_cast<unsigned char>(text[i]));
    if (direction_ == 0) x += advance;
    else y -= advance;
  }
  raster.MoveTo(x, y);
}

}  // namespace glidebar::player
