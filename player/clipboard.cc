#include "player/clipboard.h"

#include <algorithm>
#include <cstddef>

namespace glidebar::player {

void Clipboard::Get(const Screen& screen, int x0, int y0, int x1, int y1) {
  x1 = std::min(x1, kWidth - 1);
  y1 = std::min(y1, kHeight - 1);
  if (x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1) return;
  w_ = x1 - x0 + 1;
  h_ = y1 - y0 + 1;
  pixels_.resize(static_cast<std::size_t>(w_) * h_);
  for (int y = 0; y < h_; ++y)
    std::copy_n(&screen.pixels()[static_cast<std::size_t>(y0 + y) * kWidth + x0], w_,
                &pixels_[static_cast<std::size_t>(y) * w_]);
}

void Clipboard::Put(Screen& screen, int x, int y, PasteMode mode) const {
  if (w_ == 0 || x < 0 || y < 0 || x + w_ > kWidth) return;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w_));
  for (int r = 0; r < h_ && y + r < kHeight; ++r) {
    const std::uint8_t* src = &pixels_[static_cast<std::size_t>(r) * w_];
    // A row at a time: the crawl moves its whole band with every character.
    if (mode == PasteMode::kCopy) {
      screen.SetRow(y + r, x, x + w_ - 1, src);
      continue;
    }
    const std::uint8_t* dst = &screen.pixels()[static_cast<std::size_t>(y + r) * kWidth + x];
    for (int c = 0; c < w_; ++c) {
      switch (mode) {
        case PasteMode::kXor: row[c] = dst[c] ^ src[c]; break;
        case PasteMode::kOr: row[c] = dst[c] | src[c]; break;
        case PasteMode::kAnd: row[c] = dst[c] & src[c]; break;
        default: row[c] = static_cast<std::uint8_t>(~src[c] & 15); break;
      }
    }
    screen.SetRow(y + r, x, x + w_ - 1, row.data());
  }
}

void CopyRegion(Screen& screen, int x0, int y0, int x1, int y1, int dest_y) {
  x0 = x0 / 8 * 8;
  x1 = (x1 + 7) / 8 * 8;
  x1 = std::min(x1, kWidth - 1);
  if (x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1 || y1 >= kHeight || dest_y == y0) return;
  const int h = y1 - y0 + 1;
  if (dest_y < 0 || dest_y + h > kHeight) return;
  const int w = x1 - x0 + 1;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    std::copy_n(&screen.pixels()[static_cast<std::size_t>(y0 + y) * kWidth + x0], w,
                &rows[static_cast<std::size_t>(y) * w]);
  for (int y = 0; y < h; ++y) screen.SetRow(dest_y + y, x0, x1, &rows[static_cast<std::size_t>(y) * w]);
}

}  // namespace glidebar::player
