// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/raster/clipboard.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace glidebar::player {

void Clipboard::Get(const Screen& screen, int x0, int y0, int x1, int y1) {
  // The terminal swaps corners given the wrong way round rather than
  // ignoring the copy, as its screenshots show.
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  if (x0 < 0 || y0 < 0 || x0 >= kWidth || y0 >= kHeight) return;
  // Into the clipboard's own buffer: a copy a command allocates nothing.
  CopyFromScreen(screen, x0, y0, x1, y1, &image_);
  x_ = x0, y_ = y0;
}

void Clipboard::Put(Screen& screen, int x, int y, PasteMode mode) const { Paste(screen, image_, x, y, mode); }

void CopyRegion(Screen& screen, int x0, int y0, int x1, int y1, int dest_y) {
  x0 = x0 / 8 * 8;
  x1 = (x1 + 7) / 8 * 8;
  x1 = std::min(x1, kWidth - 1);
  if (x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1 || y1 >= kHeight || dest_y == y0) return;
  const int h = y1 - y0 + 1;
  if (dest_y < 0 || dest_y + h > kHeight) return;
  screen.MoveRows(x0, x1, y0, dest_y, h);
}

}  // namespace glidebar::player
