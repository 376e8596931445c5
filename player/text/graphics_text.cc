// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/text/graphics_text.h"

#include <algorithm>
#include <vector>

#include "player/text/bitmap_font.h"

namespace glidebar::player {
namespace {

// The stroked fonts' scale at sizes 1 to 10, as fractions.
struct Factor {
  int num, den;
};
constexpr Factor kFactors[11] = {{0, 1}, {3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                                 {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};

// A stroke coordinate (-128 to 127) at each size, truncated toward zero as
// Scale is: a look-up rather than a division a point.
struct ScaledCoordinates {
  int at[11][256];
};
constexpr ScaledCoordinates Scaled() {
  ScaledCoordinates t{};
  for (int size = 1; size <= 10; ++size)
    for (int v = -128; v < 128; ++v) t.at[size][v + 128] = v * kFactors[size].num / kFactors[size].den;
  return t;
}
constexpr ScaledCoordinates kScaled = Scaled();

// A character whose origin lies this far outside the screen draws nothing
// on it whatever its strokes (a stroke coordinate is at most 64 units, 256
// pixels at size 10; a bitmap cell is 80 pixels).
constexpr int kMargin = 300;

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
      // A run of set pixels is one box, n times as large. Upright from the
      // cell's top-left corner; turned, from its bottom-left corner, the
      // glyph's top row on the left.
      const int first = col;
      while (col + 1 < 8 && ((rows[row] >> (6 - col)) & 1)) ++col;
      if (direction_ == 0) raster.Box(x + first * n, y + row * n, x + (col + 1) * n - 1, y + row * n + n - 1);
      else raster.Box(x + row * n, y - first * n, x + row * n + n - 1, y - (col + 1) * n + 1);
    }
  }
  return 8 * n;
}

int GraphicsText::StrokeGlyph(Raster& raster, const StrokeFont& font, int x, int y, unsigned char c) const {
  int px = x, py = y;
  const int* scaled = kScaled.at[size_] + 128;
  for (const StrokePoint& p : font.Strokes(c)) {
    const int u = scaled[p.x], v = scaled[p.y];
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

long GraphicsText::FullWidth(std::string_view text) const {
  const StrokeFont* font = Stroked();
  if (!font) return static_cast<long>(text.size()) * 8 * size_;
  // The widths are added in the font's units and scaled once.
  long units = 0;
  for (unsigned char c : text) units += font->Width(c);
  const Factor f = kFactors[size_];
  return units * f.num / f.den;
}

int GraphicsText::Width(std::string_view text) const { return static_cast<int>(std::min<long>(FullWidth(text), kFar)); }

int GraphicsText::Height() const {
  if (const StrokeFont* font = Stroked()) return Scale(font->top() - font->bottom());
  return 8 * size_;
}

void GraphicsText::Draw(Raster& raster, std::string_view text) const {
  const StrokeFont* font = Stroked();
  const int x0 = raster.x(), y0 = raster.y();
  const long width = FullWidth(text);
  // Where the first character starts: a stroked font's origin is on the
  // baseline, the cell's height below the point (turned, to its right);
  // turned text runs up from the width below the point, a bitmap cell
  // lying left of the point. Positions along the text are long: however
  // long it is, its end stays where it belongs.
  const int across = direction_ == 0 ? (font ? y0 + Height() : y0) : (font ? x0 + Height() : x0 - 8 * size_);
  long along = direction_ == 0 ? x0 : y0 + width - (font ? 0 : 1);
  const Rect& view = raster.viewport();
  const long origin = direction_ == 0 ? view.x0 : view.y0;
  // Upright 8 x 8 text shows a character only where its whole cell fits in
  // the viewport; a cell cut by an edge is left out, not clipped.
  const int cell = 8 * size_;
  const bool whole_cells = !font && direction_ == 0;
  const bool rows_fit = across >= 0 && across + cell - 1 <= view.y1 - view.y0;
  for (unsigned char c : text) {
    // Past the screen's right (or top) edge nothing more shows; before its
    // left (or below its bottom) a character only moves on.
    const long on_screen = along + origin;
    if (direction_ == 0 ? on_screen >= kWidth + kMargin : on_screen < -kMargin) break;
    int advance = font ? Scale(font->Width(c)) : 8 * size_;
    if (whole_cells) {
      if (rows_fit && along >= 0 && along + cell - 1 <= view.x1 - view.x0)
        BitmapGlyph(raster, static_cast<int>(along), across, c);
    } else if (direction_ == 0 ? on_screen >= -kMargin : on_screen < kHeight + kMargin) {
      const int a = static_cast<int>(along);
      const int x = direction_ == 0 ? a : across, y = direction_ == 0 ? across : a;
      advance = font ? StrokeGlyph(raster, *font, x, y, c) : BitmapGlyph(raster, x, y, c);
    }
    along += direction_ == 0 ? advance : -advance;
  }
  if (direction_ == 0) raster.MoveTo(static_cast<int>(std::min<long>(x0 + width, kFar)), y0);
}

void GraphicsText::BeginBlock(int x0, int y0, int x1, int y1) {
  x0 = Tame(x0), y0 = Tame(y0), x1 = Tame(x1), y1 = Tame(y1);
  block_ = Block{Rect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)}, std::min(y0, y1)};
}

void GraphicsText::BlockLine(Raster& raster, std::string_view text, bool justify) {
  if (!block_) return;
  // Block text is horizontal whatever the style's direction.
  GraphicsText upright = *this;
  upright.direction_ = 0;
  const int top = block_->next_y;
  const int height = upright.Height();
  if (top + height - 1 > block_->area.y1) return;  // off the bottom: dropped
  block_->next_y = top + height;
  const std::size_t end = text.find_last_not_of(" \t");
  text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  // The words, with the runs of spaces between them.
  std::vector<std::string_view> words, gaps;
  std::size_t at = std::min(text.find_first_not_of(" \t"), text.size());
  const std::string_view indent = text.substr(0, at);
  while (at < text.size()) {
    const std::size_t word_end = std::min(text.find_first_of(" \t", at), text.size());
    words.push_back(text.substr(at, word_end - at));
    const std::size_t next = std::min(text.find_first_not_of(" \t", word_end), text.size());
    if (next < text.size()) gaps.push_back(text.substr(word_end, next - word_end));
    at = next;
  }
  const int spare = block_->area.x1 - block_->area.x0 + 1 - upright.Width(text);
  raster.MoveTo(block_->area.x0, top);
  if (!justify || gaps.empty() || spare <= 0) {
    upright.Draw(raster, text);
    return;
  }
  // The spare pixels shared out among the gaps, the first ones taking one
  // more while some are left over.
  const int gap_count = static_cast<int>(gaps.size());
  upright.Draw(raster, indent);
  for (std::size_t i = 0; i < words.size(); ++i) {
    upright.Draw(raster, words[i]);
    if (i == gaps.size()) break;
    const int k = static_cast<int>(i);
    raster.MoveTo(raster.x() + upright.Width(gaps[i]) + spare / gap_count + (k < spare % gap_count ? 1 : 0), top);
  }
}

}  // namespace glidebar::player
