// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/screen.h"

#include <algorithm>
#include <cstring>

namespace glidebar::player {

// Each channel adds 0xAA for its high bit and 0x55 for its low one. Index 20 is binary 010100: bit
// 2 gives red 0xAA, bit 4 gives green 0x55, and blue stays 0, which is brown.
Rgb MasterColor(int index) {
  auto level = [&](int hi, int lo) {
    return static_cast<std::uint8_t>(((index >> hi) & 1) * 0xAA + ((index >> lo) & 1) * 0x55);
  };
  return Rgb{level(2, 5), level(1, 4), level(0, 3)};
}

// Slot 6 holds 20 rather than 6, since 6 would give red and green 0xAA each, a dark yellow instead
// of brown.
const std::array<std::uint8_t, 16> kDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                      56, 57, 58, 59, 60, 61, 62, 63};

namespace {

// The number of places where a[i] != b[i], eight bytes at a time: a row
// copy (a scroll moves hundreds of them) then costs about as much as the
// copy itself.
std::uint64_t CountDiffering(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
  std::uint64_t count = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    std::uint64_t d = x ^ y;
    // Bits that spill over from the neighbouring byte never reach the lowest bit, and the mask
    // drops them. Three differing bytes leave three ones, which the multiplication adds up in the
    // top byte as 3; the sum is at most 8, so it cannot overflow.
    d |= d >> 4;  // fold each byte's bits into its lowest bit
    d |= d >> 2;
    d |= d >> 1;
    count += ((d & kLowBits) * kLowBits) >> 56;  // the sum of those bits
  }
  for (; i < n; ++i) count += a[i] != b[i];
  return count;
}

}  // namespace

Screen::Screen() : pixels_(static_cast<std::size_t>(kWidth) * kHeight, 0), palette_(kDefaultPalette) {}

// Grows the dirty rectangle to take in this one; both corners are inclusive.
void Screen::MarkDirty(int x0, int y0, int x1, int y1) {
  dirty_.x0 = std::min(dirty_.x0, x0);
  dirty_.y0 = std::min(dirty_.y0, y0);
  dirty_.x1 = std::max(dirty_.x1, x1);
  dirty_.y1 = std::max(dirty_.y1, y1);
}

void Screen::Set(int x, int y, std::uint8_t c) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  std::uint8_t& p = pixels_[Index(x, y)];
  if (p != c) {
    p = c;
    ++changes_;
    MarkDirty(x, y, x, y);
  }
}

// Only the row is checked: the caller must keep x0 and x1 on the screen and supply x1 - x0 + 1
// bytes.
void Screen::SetRow(int y, int x0, int x1, const std::uint8_t* src) {
  if (y < 0 || y >= kHeight || x0 > x1) return;
  std::uint8_t* dst = &pixels_[Index(x0, y)];
  const std::size_t n = static_cast<std::size_t>(x1 - x0 + 1);
  if (std::memcmp(dst, src, n) == 0) return;
  // Counted before the copy, while the old pixels are still there; memmove allows src to overlap
  // the row.
  changes_ += CountDiffering(dst, src, n);
  std::memmove(dst, src, n);
  MarkDirty(x0, y, x1, y);
}

void Screen::FillRow(int y, int x0, int x1, std::uint8_t c) {
  if (y < 0 || y >= kHeight) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, kWidth - 1);
  if (x0 > x1) return;
  std::uint8_t* row = &pixels_[Index(x0, y)];
  const std::size_t n = static_cast<std::size_t>(x1 - x0 + 1);
  const std::size_t differ = n - static_cast<std::size_t>(std::count(row, row + n, c));
  if (differ == 0) return;
  changes_ += differ;
  std::memset(row, c, n);
  MarkDirty(x0, y, x1, y);
}

// Going through FillRow counts only pixels that were not 0; the palette stays.
void Screen::Clear() {
  for (int y = 0; y < kHeight; ++y) FillRow(y, 0, kWidth - 1, 0);
}

void Screen::SetPalette(int slot, int master) {
  // Both numbers wrap: slot 17 means 1, and master 64 means 0.
  auto m = static_cast<std::uint8_t>(master & 63);
  if (palette_[slot & 15] != m) {
    palette_[slot & 15] = m;
    ++changes_;
    // No pixel changes, but those using the slot look different wherever they are, so the whole
    // screen is marked.
    MarkDirty(0, 0, kWidth - 1, kHeight - 1);
  }
}

void Screen::ResetPalette() {
  if (palette_ == kDefaultPalette) return;
  palette_ = kDefaultPalette;
  ++changes_;
  MarkDirty(0, 0, kWidth - 1, kHeight - 1);
}

}  // namespace glidebar::player
