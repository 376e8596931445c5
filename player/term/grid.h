// SPDX-License-Identifier: GPL-3.0-or-later
// The picture as the terminal's cells show it: the screen's colours laid
// out on the grid of a layout, red, green and blue a pixel, and the cells
// whose pixels a change of the screen reaches.
//
// Each grid pixel is the average of the screen pixels under it (a box
// filter): at a whole multiple of the screen's size that is one screen
// pixel each, never blurred; made smaller, thin lines fade rather than
// vanish. Grid pixels beyond the picture (the rest of its last column and
// row of cells) stay black. Only the cells asked for are worked out, so a
// change costs in proportion to the cells it reaches.
#ifndef GLIDEBAR_PLAYER_TERM_GRID_H_
#define GLIDEBAR_PLAYER_TERM_GRID_H_

#include <array>
#include <cstdint>
#include <vector>

#include "player/raster/screen.h"
#include "player/term/layout.h"

namespace glidebar::player {

// What the screen shows: its colour numbers and the colours of its
// palette, as the display keeps them between frames.
struct Picture {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kWidth * kHeight);
  std::array<Rgb, 16> colors{};
  // Takes the pixels of `r` (on the screen) and the palette from `screen`.
  void Take(const Screen& screen, const Rect& r);
};

// Cells of a layout, inclusive; empty when c1 < c0 or r1 < r0.
struct CellRect {
  int c0 = 0, r0 = 0, c1 = -1, r1 = -1;
  bool Empty() const { return c1 < c0 || r1 < r0; }
  bool operator==(const CellRect&) const = default;
};

class PixelGrid {
 public:
  explicit PixelGrid(const Layout& layout);

  const Layout& layout() const { return layout_; }
  // Every cell of the picture.
  CellRect All() const { return {0, 0, layout_.cols - 1, layout_.rows - 1}; }
  // The cells whose pixels show some pixel of screen rectangle `r`.
  CellRect CellsOf(const Rect& r) const;
  // Works out the pixels of `cells` from `picture`.
  void Draw(const Picture& picture, const CellRect& cells);
  // The grid's pixels, red, green and blue, row after row of stride(),
  // and kSlackRows black rows below them (for images of whole bands).
  const std::uint8_t* rgb() const { return rgb_.data(); }
  static constexpr int kSlackRows = 6;
  int stride() const { return layout_.grid_w() * 3; }

 private:
  // The source pixels one grid pixel averages along one axis: `count`
  // from `first`, their weights from `weights[at]` on, summing to the
  // axis's source length.
  struct Taps {
    int first = 0, count = 0, at = 0;
  };
  struct Axis {
    int source = 0;          // source pixels along the axis
    std::vector<Taps> taps;  // one a grid pixel of the picture
    std::vector<int> weights;
    // The grid pixels whose taps reach source pixels s0..s1.
    void Reach(int s0, int s1, int* d0, int* d1) const;
  };
  static Axis MakeAxis(int source, int dest);
  void DrawRow(const Picture& picture, int gy, int gx0, int gx1);

  Layout layout_;
  int picture_rows_;
  Axis x_, y_;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TERM_GRID_H_
