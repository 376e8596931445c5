// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/clipboard.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace glidebar::player {

// Keeps a copied piece of the screen for pasting, and copies bands of rows within the screen
// without touching that piece. An empty copy leaves the earlier image in place, so a later Put
// pastes that one.
void Clipboard::Get(const Screen& screen, int x0, int y0, int x1, int y1) {
  Image copy = CopyFromScreen(screen, x0, y0, x1, y1);
  if (!copy.empty()) image_ = std::move(copy);
}

void Clipboard::Put(Screen& screen, int x, int y, PasteMode mode) const { Paste(screen, image_, x, y, mode); }

void CopyRegion(Screen& screen, int x0, int y0, int x1, int y1, int dest_y) {
  x0 = x0 / 8 * 8;
  x1 = (x1 + 7) / 8 * 8;
  // Rounding up can pass the last column; x1 is inclusive.
  x1 = std::min(x1, kWidth - 1);
  if (x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1 || y1 >= kHeight || dest_y == y0) return;
  const int h = y1 - y0 + 1;
  if (dest_y < 0 || dest_y + h > kHeight) return;
  const int w = x1 - x0 + 1;
  // All rows are saved before any is written, as the two bands may overlap.
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    std::copy_n(&screen.pixels()[static_cast<std::size_t>(y0 + y) * kWidth + x0], w,
                &rows[static_cast<std::size_t>(y) * w]);
  for (int y = 0; y < h; ++y) screen.SetRow(dest_y + y, x0, x1, &rows[static_cast<std::size_t>(y) * w]);
}

}  // namespace glidebar::player
