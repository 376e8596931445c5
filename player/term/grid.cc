// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/term/grid.h"

#include <algorithm>
#include <cstring>

namespace glidebar::player {
namespace {

// The first picture row that shows screen row y; FirstPictureRow(kHeight)
// is the picture's height.
int FirstPictureRow(int y, bool aspect) {
  // Rounded up to the first row at or past y * rows / kHeight. With 7 picture rows to 5 screen
  // rows, for example, y = 0 to 5 gives 0, 2, 3, 5, 6, 7, so y = kHeight comes out as exactly the
  // row count.
  const int rows = PictureRows(aspect);
  return aspect ? (y * rows + kHeight - 1) / kHeight : y;
}

}  // namespace

// Copies colour numbers, not colours, so a new palette recolours pixels outside `r` too. That is
// why the palette is taken before the test for an empty `r`: a palette change alone still gets
// through.
void Picture::Take(const Screen& screen, const Rect& r) {
  for (int i = 0; i < 16; ++i) colors[static_cast<std::size_t>(i)] = MasterColor(screen.palette()[i]);
  if (r.Empty()) return;
  // Both corners are inclusive. A rectangle partly off the screen is cut to it, and one wholly
  // outside leaves the pixels as they were.
  const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, kWidth - 1);
  const int y0 = std::max(r.y0, 0), y1 = std::min(r.y1, kHeight - 1);
  if (x1 < x0 || y1 < y0) return;
  for (int y = y0; y <= y1; ++y)
    std::memcpy(&pixels[static_cast<std::size_t>(y) * kWidth + x0], screen.Row(y) + x0,
                static_cast<std::size_t>(x1 - x0 + 1));
}

// Working in units of 1 / (source * dest) keeps the weights exact integers. With source 3 and dest
// 2, grid pixel 0 spans [0, 3) and takes source pixels 0 and 1 with weights 2 and 1; grid pixel 1
// takes pixels 1 and 2 with weights 1 and 2. Each set sums to 3, the source length.
PixelGrid::Axis PixelGrid::MakeAxis(int source, int dest) {
  // Source pixel s spans [s * dest, (s + 1) * dest) and grid pixel d spans
  // [d * source, (d + 1) * source): the overlaps are the weights.
  Axis axis;
  axis.source = source;
  axis.taps.resize(static_cast<std::size_t>(dest));
  for (int d = 0; d < dest; ++d) {
    const long lo = static_cast<long>(d) * source, hi = lo + source;
    Taps& t = axis.taps[static_cast<std::size_t>(d)];
    t.first = static_cast<int>(lo / dest);
    // All grid pixels share one weights vector, so the start must be noted before this pixel's
    // weights are pushed.
    t.at = static_cast<int>(axis.weights.size());
    // The strict comparison leaves out a source pixel that starts just where the grid pixel ends,
    // whose weight would be 0.
    for (int s = t.first; static_cast<long>(s) * dest < hi; ++s) {
      const long w = std::min(hi, static_cast<long>(s + 1) * dest) - std::max(lo, static_cast<long>(s) * dest);
      axis.weights.push_back(static_cast<int>(w));
      ++t.count;
    }
  }
  return axis;
}

// The inverse of the taps: the grid pixels holding the first and the last unit of the source span.
// With source 3 and dest 2, source pixel 1 spans [2, 4) and reaches grid pixels 2 / 3 = 0 to 3 / 3
// = 1.
void PixelGrid::Axis::Reach(int s0, int s1, int* d0, int* d1) const {
  const long dest = static_cast<long>(taps.size());
  *d0 = static_cast<int>(s0 * dest / source);
  *d1 = static_cast<int>(std::min(dest - 1, ((s1 + 1) * dest - 1) / source));
}

// y_ is built from picture_rows_, so picture_rows_ must stay declared before it. The zero fill is
// what makes the slack rows and the margin beyond the picture black, as Draw does not write there.
PixelGrid::PixelGrid(const Layout& layout)
    : layout_(layout),
      picture_rows_(PictureRows(layout.aspect)),
      x_(MakeAxis(kWidth, layout.pic_w)),
      y_(MakeAxis(picture_rows_, layout.pic_h)),
      rgb_(static_cast<std::size_t>(layout.grid_w()) * (layout.grid_h() + kSlackRows) * 3, 0) {}

CellRect PixelGrid::CellsOf(const Rect& r) const {
  const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, kWidth - 1);
  const int y0 = std::max(r.y0, 0), y1 = std::min(r.y1, kHeight - 1);
  if (x1 < x0 || y1 < y0) return {};
  int gx0, gx1, gy0, gy1;
  x_.Reach(x0, x1, &gx0, &gx1);
  // The last picture row of y1 is the one before the first row of y1 + 1; at the bottom edge that
  // asks for row kHeight, which FirstPictureRow allows.
  y_.Reach(FirstPictureRow(y0, layout_.aspect), FirstPictureRow(y1 + 1, layout_.aspect) - 1, &gy0, &gy1);
  return {gx0 / layout_.cell_w, gy0 / layout_.cell_h, gx1 / layout_.cell_w, gy1 / layout_.cell_h};
}

void PixelGrid::Draw(const Picture& picture, const CellRect& cells) {
  if (cells.Empty()) return;
  const int gx0 = cells.c0 * layout_.cell_w;
  // The last cells may stick out past the picture, where the axes have no taps to index, so both
  // ends are cut to the picture's size.
  const int gx1 = std::min((cells.c1 + 1) * layout_.cell_w, layout_.pic_w) - 1;
  const int gy1 = std::min((cells.r1 + 1) * layout_.cell_h, layout_.pic_h) - 1;
  for (int gy = cells.r0 * layout_.cell_h; gy <= gy1; ++gy) DrawRow(picture, gy, gx0, gx1);
}

void PixelGrid::DrawRow(const Picture& picture, int gy, int gx0, int gx1) {
  const Taps& yt = y_.taps[static_cast<std::size_t>(gy)];
  std::uint8_t* out = &rgb_[static_cast<std::size_t>(gy) * stride() + static_cast<std::size_t>(gx0) * 3];
  const std::uint8_t* first_row =
      &picture.pixels[static_cast<std::size_t>(ScreenRowOf(yt.first, layout_.aspect)) * kWidth];
  for (int gx = gx0; gx <= gx1; ++gx, out += 3) {
    const Taps& xt = x_.taps[static_cast<std::size_t>(gx)];
    // One tap each way means one source pixel, so its colour is copied without the weighted sum.
    // The mask keeps the index within the 16 colours.
    if (yt.count == 1 && xt.count == 1) {
      const Rgb c = picture.colors[first_row[xt.first] & 15];
      out[0] = c.r, out[1] = c.g, out[2] = c.b;
      continue;
    }
    unsigned long r = 0, g = 0, b = 0, total = 0;
    for (int i = 0; i < yt.count; ++i) {
      const std::uint8_t* row =
          &picture.pixels[static_cast<std::size_t>(ScreenRowOf(yt.first + i, layout_.aspect)) * kWidth];
      const unsigned long wy = static_cast<unsigned long>(y_.weights[static_cast<std::size_t>(yt.at + i)]);
      for (int j = 0; j < xt.count; ++j) {
        const unsigned long w = wy * static_cast<unsigned long>(x_.weights[static_cast<std::size_t>(xt.at + j)]);
        const Rgb c = picture.colors[row[xt.first + j] & 15];
        r += w * c.r, g += w * c.g, b += w * c.b, total += w;
      }
    }
    // Adding half the total rounds to nearest: 0 and 255 at weight 1 each give (255 + 1) / 2 =
    // 128. The total cannot be 0, since each axis gives a grid pixel at least one positive weight.
    out[0] = static_cast<std::uint8_t>((r + total / 2) / total);
    out[1] = static_cast<std::uint8_t>((g + total / 2) / total);
    out[2] = static_cast<std::uint8_t>((b + total / 2) / total);
  }
}

}  // namespace glidebar::player
