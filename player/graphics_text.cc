#include "player/graphics_text.h"

#include <algorithm>

#include "player/bitmap_font.h"

namespace glidebar::player {
namespace {

// The stroked fonts' scale at sizes 1 to 10, as fractions.
struct Factor {
  int num, den;
};
constexpr Factor kFactors[11] = {{0, 1}, {3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                                 {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};

// Past this, a character's origin draws nothing on the screen whatever its
// strokes (a stroke coordinate is at most 64 units, 256 pixels at size 10).
constexpr int kReach = kWidth + 300;

const FontLibrary& BuiltInOnly() {
  static const FontLibrary library;
  return library;
}

}  // namespace

void GraphicsText::Reset() {
  font_ = 0;
  direction_ = 0;
  size_ = 1;
}

void GraphicsText::SetStyle(int font, int direction, int size) {
  font_ = font;
  direction_ = direction == 1 ? 1 : 0;
  size_ = Clamp(size, 1, 10);
}

const StrokeFont* GraphicsText::Stroked() const {
  if (font_ < 1 || font_ > kStrokeFonts) return nullptr;
  return (fonts_ ? *fonts_ : BuiltInOnly()).Get(font_);
}

int GraphicsText::Scale(int units) const {
  const Factor f = kFactors[size_];
  return units * f.num / f.den;  // truncated toward zero
}

int GraphicsText::BitmapGlyph(Raster& raster, int x, int y, unsigned char c) const {
  const int n = size_;
  const std::uint8_t* rows = Glyph8x8(c);
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      if (!((rows[row] >> (7 - col)) & 1)) continue;
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
          // Upright from the cell's top-left corner; turned, from its
          // bottom-left corner, the glyph's top row on the left.
          if (direction_ == 0) raster.Plot(x + col * n + j, y + row * n + i);
          else raster.Plot(x + row * n + i, y - col * n - j);
        }
      }
    }
  }
  return 8 * n;
}

int GraphicsText::StrokeGlyph(Raster& raster, const StrokeFont& font, int x, int y, unsigned char c) const {
  int px = x, py = y;
  for (const StrokePoint& p : font.Strokes(c)) {
    const int u = Scale(p.x), v = Scale(p.y);
    // Upright, y grows downward on the screen; turned, the glyph's x runs
    // up the screen and its y to the left.
    const int nx = direction_ == 0 ? x + u : x - v;
    const int ny = direction_ == 0 ? y - v : y - u;
    if (p.draw) raster.SolidLine(px, py, nx, ny);
    px = nx;
    py = ny;
  }
  return Scale(font.Width(c));
}

int GraphicsText::Width(std::string_view text) const {
  const StrokeFont* font = Stroked();
  if (!font) return static_cast<int>(std::min<std::size_t>(text.size(), kFar / 80)) * 8 * size_;
  // The widths are added in the font's units and scaled once.
  long units = 0;
  for (unsigned char c : text) {
    units += font->Width(c);
    if (units >= kFar / 4) break;
  }
  return Scale(static_cast<int>(units));
}

int GraphicsText::Height() const {
  if (const StrokeFont* font = Stroked()) return Scale(font->top() - font->bottom());
  return 8 * size_;
}

void GraphicsText::Draw(Raster& raster, std::string_view text) const {
  const StrokeFont* font = Stroked();
  const int x0 = raster.x(), y0 = raster.y();
  const int width = Width(text);
  // Where the first character starts: a stroked font's origin is on the
  // baseline, the cell's height below the point (turned, to its right);
  // turned text runs up from the width below the point, a bitmap cell
  // lying left of the point.
  int x = x0, y = y0;
  if (direction_ == 0) {
    if (font) y += Height();
  } else {
    x += font ? Height() : -8 * size_;
    y += font ? width : width - 1;
  }
  const Rect& view = raster.viewport();
  for (unsigned char c : text) {
    // Past the screen's right (or top) edge nothing more shows.
    if (direction_ == 0 ? x + view.x0 >= kReach : y + view.y0 < kHeight - kReach) break;
    const int advance = font ? StrokeGlyph(raster, *font, x, y, c) : BitmapGlyph(raster, x, y, c);
    if (direction_ == 0) x += advance;
    else y -= advance;
  }
  if (direction_ == 0) raster.MoveTo(Tame(x0 + width), y0);
}

}  // namespace glidebar::player
