// SPDX-License-Identifier: GPL-3.0-or-later
// Where the picture goes in the terminal: the cells it covers, the grid of
// pixels those cells are drawn from, and the way back from a cell or a
// pixel the mouse names to the screen pixel under it.
//
// The bottom row is the status line; the picture gets the rows above it,
// centred. With an image protocol the grid is the terminal's own pixels,
// and the picture is the largest whole multiple of its size that fits
// (each screen pixel a block of pixels, never blurred), or made smaller to
// fit when even one is too large. With symbols the grid is 8 × 8 pixels a
// cell, as the symbols are matched, and the picture fills as many cells as
// keep its shape on cells as tall as the terminal's (twice their width
// when the terminal does not say).
//
// Whatever the terminal says of its size is bounded first (Bounded): no
// real terminal is larger, and the picture could use no more. The scale
// of an image stops at kMaxScale and the symbols at one cell for every
// 2 × 2 screen pixels, so the grid's memory and the work of a frame stay
// bounded however large the terminal is.
#ifndef GLIDEBAR_PLAYER_TERM_LAYOUT_H_
#define GLIDEBAR_PLAYER_TERM_LAYOUT_H_

namespace glidebar::player {

// The terminal's size: cells, and the pixels of one cell where it says
// (0 when it does not).
struct TermSize {
  int cols = 80, rows = 24;
  int cell_width = 0, cell_height = 0;
  // The largest picture an image protocol may draw there, in pixels (a
  // sixel terminal's largest graphic); 0 for no limit but the terminal's.
  int most_width = 0, most_height = 0;
};

// The rows of the picture: the screen's 350, or 480 for the 4:3 monitor
// (the screen's rows repeated evenly, as ripplay's --aspect).
int PictureRows(bool aspect);
// The screen row that picture row `r` shows.
int ScreenRowOf(int r, bool aspect);

// Pixels of a cell when a terminal with an image protocol does not say.
inline constexpr int kFallbackCellWidth = 10, kFallbackCellHeight = 20;
// Pixels of a cell in the grid of the symbols.
inline constexpr int kSymbolCellPixels = 8;

// The most a terminal is taken to have: cells across and down, and pixels
// of a cell each way; and the largest whole scale of an image.
inline constexpr int kMaxTermCells = 4096;
inline constexpr int kMaxCellPixels = 256;
inline constexpr int kMaxScale = 4;

// `size` within those bounds: cells from 1 to kMaxTermCells, a cell's
// pixels from 1 to kMaxCellPixels (or 0 for both, unknown, when either
// is not above 0).
TermSize Bounded(const TermSize& size);

struct Layout {
  int col0 = 0, row0 = 0;      // the picture's top-left cell, from 0
  int cols = 0, rows = 0;      // the cells it covers
  int cell_w = 0, cell_h = 0;  // grid pixels a cell
  int pic_w = 0, pic_h = 0;    // grid pixels the picture covers, from the top left
  int status_row = -1;         // the status line's row from 0; -1: no room for it
  int term_cols = 0, term_rows = 0;
  bool aspect = false;

  int grid_w() const { return cols * cell_w; }
  int grid_h() const { return rows * cell_h; }
  // The screen pixel (0..639, 0..349) under the middle of cell (col, row),
  // counted from 1 as the mouse reports them; false off the picture.
  bool CellToScreen(int col, int row, int* x, int* y) const;
  // The same for a grid pixel of the whole terminal, counted from 1
  // (mode 1016); only for an image protocol, where the grid is the
  // terminal's pixels.
  bool PixelToScreen(int px, int py, int* x, int* y) const;
};

// The layout of the picture in a terminal of `size`; `graphics` for an
// image protocol; `spare_rows` rows left free between the picture and the
// status line (while the terminal has rows for them). Never empty: a tiny
// terminal gets one cell. Any `size` is taken, bounded as Bounded does.
Layout FitPicture(const TermSize& size, bool graphics, bool aspect, int spare_rows = 0);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TERM_LAYOUT_H_
