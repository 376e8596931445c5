/*
 * Turns a stream of bytes into 8 x 8 cells painted straight into the screen's pixels. No copy of
 * the text is kept, so Scroll moves pixels, not characters. The window's corners are inclusive
 * cells of the screen, while the cursor counts from the window's own top left. Write draws through
 * Cell and scrolls when a row would fall below the window.
 */
#include "player/text_window.h"

#include <algorithm>

#include "player/bitmap_font.h"
#include "player/raster.h"

namespace glidebar::player {

void TextWindow::Reset() {
  x0_ = y0_ = 0;
  x1_ = 79;
  // Rows 0 to 42 cover pixel rows 0 to 343; the last six of the screen's 350 lie outside the
  // cells.
  y1_ = 42;
  wrap_ = on_ = true;
  col_ = row_ = 0;
}

void TextWindow::SetWindow(int x0, int y0, int x1, int y1, bool wrap, int size) {
  (void)size;  // other text sizes are drawn with the 8 x 8 cells
  if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
    on_ = false;
    return;
  }
  // Only the far corner is clamped: x1 = 100 becomes 79, but x0 = 85 is then refused and the old
  // window stays.
  x1 = Clamp(x1, 0, 79), y1 = Clamp(y1, 0, 42);
  if (x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1) return;
  bool same = on_ && x0_ == x0 && y0_ == y0 && x1_ == x1 && y1_ == y1;
  x0_ = x0, y0_ = y0, x1_ = x1, y1_ = y1;
  wrap_ = wrap;
  on_ = true;
  if (!same) col_ = row_ = 0;
}

void TextWindow::Erase() {
  if (!on_) return;
  for (int y = y0_ * 8; y < (y1_ + 1) * 8; ++y) screen_.FillRow(y, x0_ * 8, (x1_ + 1) * 8 - 1, 0);
  col_ = row_ = 0;
}

void TextWindow::GotoXY(int x, int y) {
  if (!on_) return;
  col_ = Clamp(x, 0, x1_ - x0_);
  row_ = Clamp(y, 0, y1_ - y0_);
}

void TextWindow::EraseToEndOfLine() {
  if (!on_) return;
  for (int c = col_; c <= x1_ - x0_; ++c) Cell(c, row_, ' ');
}

void TextWindow::Cell(int col, int row, unsigned char c) {
  const int x0 = (x0_ + col) * 8, y0 = (y0_ + row) * 8;
  const std::uint8_t* glyph = Glyph8x8(c);
  for (int r = 0; r < 8; ++r) {
    std::uint8_t pixels[8];
    for (int k = 0; k < 8; ++k) pixels[k] = ((glyph[r] >> (7 - k)) & 1) ? 7 : 0;
    screen_.SetRow(y0 + r, x0, x0 + 7, pixels);
  }
}

void TextWindow::Scroll() {
  const int x0 = x0_ * 8, x1 = (x1_ + 1) * 8 - 1;
  // Going down, each row is read from eight below before it is overwritten.
  for (int y = y0_ * 8; y < y1_ * 8; ++y)
    screen_.SetRow(y, x0, x1, &screen_.pixels()[static_cast<std::size_t>(y + 8) * kWidth + x0]);
  for (int y = y1_ * 8; y < (y1_ + 1) * 8; ++y) screen_.FillRow(y, x0, x1, 0);
}

void TextWindow::Write(std::string_view bytes) {
  if (!on_) return;
  const int cols = x1_ - x0_ + 1, rows = y1_ - y0_ + 1;
  bool escape = false;
  for (unsigned char c : bytes) {
    if (escape) {  // ANSI sequences are passed over: ESC [ ... letter
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) escape = false;
      continue;
    }
    switch (c) {
      case 0x1B: escape = true; continue;
      case '\r': col_ = 0; continue;
      case '\f': Erase(); continue;
      case '\b': col_ = std::max(0, col_ - 1); continue;
      case '\a': case 0: continue;
      case '\n': break;
      default:
        // The cursor may rest one past the last column: a full line followed by CR LF leaves no
        // blank line.
        if (col_ >= cols) {
          if (!wrap_) continue;
          col_ = 0;
          if (++row_ >= rows) {
            Scroll();
            row_ = rows - 1;
          }
        }
        Cell(col_++, row_, c);
        continue;
    }
    if (++row_ >= rows) {
      if (wrap_) Scroll();
      row_ = rows - 1;
    }
  }
}

}  // namespace glidebar::player
