// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/term/layout.h"

#include <algorithm>
#include <cmath>

#include "player/raster/screen.h"

namespace glidebar::player {
namespace {

constexpr int kAspectRows = 480;

// The screen pixel under grid pixel (gx, gy) of the picture.
bool GridToScreen(const Layout& l, int gx, int gy, int* x, int* y) {
  // Also turns away the padding of a last cell the picture fills only in part: 350 pixel rows on
  // cells 20 high take 18 rows, and the middle of the last, 17 * 20 + 10 = 350, is already off the
  // picture.
  if (gx < 0 || gy < 0 || gx >= l.pic_w || gy >= l.pic_h) return false;
  *x = static_cast<int>(static_cast<long>(gx) * kWidth / l.pic_w);
  const int r = static_cast<int>(static_cast<long>(gy) * PictureRows(l.aspect) / l.pic_h);
  *y = ScreenRowOf(r, l.aspect);
  return true;
}

// Image protocols: the largest whole multiple of the picture that fits in
// `aw` × `ah` pixels, or the largest smaller size of the same shape.
void FitPixels(int aw, int ah, int picture_rows, Layout* l) {
  if (aw >= kWidth && ah >= picture_rows) {
    const int scale = std::min(aw / kWidth, ah / picture_rows);
    l->pic_w = kWidth * scale;
    l->pic_h = picture_rows * scale;
    return;
  }
  const double f = std::min(static_cast<double>(aw) / kWidth, static_cast<double>(ah) / picture_rows);
  // f is below 1 here: 320 x 176 gives min(0.5, 0.503) and so 320 x 175. Neither side may reach 0,
  // as GridToScreen divides by both.
  l->pic_w = std::max(1, static_cast<int>(kWidth * f));
  l->pic_h = std::max(1, static_cast<int>(picture_rows * f));
}

}  // namespace

int PictureRows(bool aspect) { return aspect ? kAspectRows : kHeight; }

// Rounds down, so the last of the 480 rows, 479, gives 349 and stays on the screen.
int ScreenRowOf(int r, bool aspect) { return aspect ? r * kHeight / kAspectRows : r; }

bool Layout::CellToScreen(int col, int row, int* x, int* y) const {
  const int c = col - 1 - col0, r = row - 1 - row0;
  if (c < 0 || r < 0) return false;
  return GridToScreen(*this, c * cell_w + cell_w / 2, r * cell_h + cell_h / 2, x, y);
}

bool Layout::PixelToScreen(int px, int py, int* x, int* y) const {
  return GridToScreen(*this, px - 1 - col0 * cell_w, py - 1 - row0 * cell_h, x, y);
}

Layout FitPicture(const TermSize& size, bool graphics, bool aspect, int spare_rows) {
  Layout l;
  l.aspect = aspect;
  l.term_cols = std::max(1, size.cols);
  l.term_rows = std::max(1, size.rows);
  const int above_status = l.term_rows >= 2 ? l.term_rows - 1 : l.term_rows;
  // One row is left for the picture even where the spare rows would take them all.
  const int rows = std::max(1, above_status - spare_rows);
  l.status_row = l.term_rows >= 2 ? l.term_rows - 1 : -1;
  const int picture_rows = PictureRows(aspect);
  const bool told = size.cell_width > 0 && size.cell_height > 0;
  if (graphics) {
    l.cell_w = told ? size.cell_width : kFallbackCellWidth;
    l.cell_h = told ? size.cell_height : kFallbackCellHeight;
    int aw = l.term_cols * l.cell_w, ah = rows * l.cell_h;
    if (size.most_width > 0) aw = std::min(aw, size.most_width);
    if (size.most_height > 0) ah = std::min(ah, size.most_height);
    FitPixels(aw, ah, picture_rows, &l);
    l.cols = (l.pic_w + l.cell_w - 1) / l.cell_w;
    l.rows = (l.pic_h + l.cell_h - 1) / l.cell_h;
  } else {
    // A cell's height in cell widths: what keeps the picture's shape.
    const double shape = told ? static_cast<double>(size.cell_height) / size.cell_width : 2.0;
    // For 80 x 24 and shape 2, 23 rows want 23 * 2 * 640 / 350 = 84.1 columns, more than 80, so
    // the width decides and the rows become 80 * 350 / (640 * 2) = 21.9, rounded to 22.
    const double want_cols = rows * shape * kWidth / picture_rows;
    if (want_cols <= l.term_cols) {
      l.rows = rows;
      l.cols = static_cast<int>(std::lround(want_cols));
    } else {
      l.cols = l.term_cols;
      l.rows = static_cast<int>(std::lround(l.term_cols * picture_rows / (kWidth * shape)));
    }
    l.cols = std::clamp(l.cols, 1, l.term_cols);
    // Rounding can give 0: a terminal of one cell with shape 2 works out at 0.27 rows, raised to 1
    // here.
    l.rows = std::clamp(l.rows, 1, rows);
    l.cell_w = l.cell_h = kSymbolCellPixels;
    l.pic_w = l.cols * l.cell_w;
    l.pic_h = l.rows * l.cell_h;
  }
  l.col0 = (l.term_cols - l.cols) / 2;
  // Centred in the picture's rows, not the terminal's, so the spare rows and the status line stay
  // clear below; an odd row left over goes below too.
  l.row0 = (rows - l.rows) / 2;
  return l;
}

}  // namespace glidebar::player
