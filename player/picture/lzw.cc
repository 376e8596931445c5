// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/picture/lzw.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace glidebar::player {
namespace {

constexpr std::uint32_t kCodes = 4096;  // 12 bits
constexpr int kMaxSize = 12;
constexpr std::size_t kBlock = 255;
constexpr std::size_t kRunSlots = kCodes + 1;  // a run is at most as long as there are codes

// How many of the first `n` bytes of `p` are `c`, sixteen at a time in
// the compiler's vectors, then eight.
std::size_t RunLength(const std::uint8_t* p, std::size_t n, std::uint8_t c) {
  using Lanes = std::uint8_t __attribute__((vector_size(16)));
  std::size_t k = 0;
  for (; k + 16 <= n; k += 16) {
    Lanes v;
    std::memcpy(&v, p + k, 16);
    v ^= c;
    std::uint64_t lo, hi;
    std::memcpy(&lo, &v, 8);
    std::memcpy(&hi, reinterpret_cast<const std::uint8_t*>(&v) + 8, 8);
    if ((lo | hi) != 0) break;
  }
  const std::uint64_t pattern = 0x0101010101010101ull * c;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + k, 8);
    w ^= pattern;
    if (w == 0) continue;
    if constexpr (std::endian::native == std::endian::little) return k + std::countr_zero(w) / 8;
    return k + std::countl_zero(w) / 8;
  }
  while (k < n && p[k] == c) ++k;
  return k;
}

}  // namespace

void LzwEncoder::Begin(int bits, std::vector<std::uint8_t>* out) {
  bits_ = bits;
  clear_ = 1u << bits;
  out_ = out;
  if (table_.size() < (static_cast<std::size_t>(kCodes) << bits))
    table_.resize(static_cast<std::size_t>(kCodes) << bits);
  if (runs_.size() < (kRunSlots << bits)) runs_.resize(kRunSlots << bits);
  if (longest_.size() < clear_) longest_.resize(clear_);
  data_size_ = 0;
  acc_ = 0;
  acc_bits_ = 0;
  started_ = false;
  Reset();
  Emit(clear_);
}

void LzwEncoder::Reset() {
  next_ = clear_ + 2;
  size_ = bits_ + 1;
  // The rows of the single colours; a longer string's row is cleared when
  // its code is given out.
  std::memset(table_.data(), 0, sizeof(std::uint16_t) << (2 * bits_));
  for (std::uint32_t c = 0; c < clear_; ++c) {
    runs_[c * kRunSlots + 1] = static_cast<std::uint16_t>(c);
    longest_[c] = 1;
  }
}

void LzwEncoder::Grow(std::uint32_t cur, std::uint32_t colour) {
  if (next_ == kCodes) {
    Emit(clear_);
    Reset();
    return;
  }
  table_[(cur << bits_) | colour] = static_cast<std::uint16_t>(next_);
  std::memset(&table_[static_cast<std::size_t>(next_) << bits_], 0, sizeof(std::uint16_t) << bits_);
  // Only the longest run of a colour can grow into a new string.
  std::uint16_t& longest = longest_[colour];
  if (runs_[colour * kRunSlots + longest] == cur)
    runs_[colour * kRunSlots + ++longest] = static_cast<std::uint16_t>(next_);
  // The decoder reads one code behind: it widens its codes once the code
  // after this one would not fit.
  if (next_ == (1u << size_) && size_ < kMaxSize) ++size_;
  ++next_;
}

std::uint32_t LzwEncoder::Run(std::uint32_t colour, std::uint32_t length, std::size_t count) {
  const std::uint16_t* runs = &runs_[colour * kRunSlots];
  for (;;) {
    // Along the runs the table holds, as the pixel-by-pixel walk would go.
    const std::size_t step = std::min<std::size_t>(count, longest_[colour] - length);
    length += static_cast<std::uint32_t>(step);
    count -= step;
    if (count == 0) return runs[length];
    Emit(runs[length]);
    Grow(runs[length], colour);
    length = 1;
    --count;
  }
}

void LzwEncoder::Emit(std::uint32_t code) {
  acc_ |= static_cast<std::uint64_t>(code) << acc_bits_;
  acc_bits_ += size_;
  if (acc_bits_ < 32) return;
  if (data_.size() < data_size_ + 4) data_.resize(std::max<std::size_t>(4096, data_.size() * 2));
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(acc_), static_cast<std::uint8_t>(acc_ >> 8),
                                 static_cast<std::uint8_t>(acc_ >> 16), static_cast<std::uint8_t>(acc_ >> 24)};
  std::memcpy(&data_[data_size_], bytes, 4);
  data_size_ += 4;
  acc_ >>= 32;
  acc_bits_ -= 32;
}

void LzwEncoder::Add(const std::uint8_t* pixels, std::size_t n) {
  if (n == 0) return;
  std::size_t i = 0;
  if (!started_) {
    cur_ = pixels[0];
    started_ = true;
    i = 1;
  }
  std::uint32_t cur = cur_;
  const std::uint16_t* const table = table_.data();
  const int bits = bits_;
  for (; i < n; ++i) {
    const std::uint32_t colour = pixels[i];
    const std::uint32_t slot = (cur << bits) | colour;
    if (table[slot] != 0) {
      cur = table[slot];
      continue;
    }
    Emit(cur);
    Grow(cur, colour);
    cur = colour;
    // A run starts here: skip along it.
    if (i + 1 < n && pixels[i + 1] == colour) {
      const std::size_t count = RunLength(pixels + i + 1, n - i - 1, static_cast<std::uint8_t>(colour));
      cur = Run(colour, 1, count);
      i += count;
    }
  }
  cur_ = cur;
}

void LzwEncoder::End() {
  if (started_) Emit(cur_);
  // The decoder makes a string of the last code too, and may widen its
  // codes for it before it reads the end code.
  if (next_ == (1u << size_) && size_ < kMaxSize) ++size_;
  Emit(clear_ + 1);
  if (data_.size() < data_size_ + 8) data_.resize(data_size_ + 8);
  for (; acc_bits_ > 0; acc_bits_ -= 8, acc_ >>= 8) data_[data_size_++] = static_cast<std::uint8_t>(acc_);
  acc_bits_ = 0;
  std::vector<std::uint8_t>& out = *out_;
  out.reserve(out.size() + 2 + data_size_ + data_size_ / kBlock + 1);
  out.push_back(static_cast<std::uint8_t>(bits_));
  for (std::size_t at = 0; at < data_size_; at += kBlock) {
    const std::size_t n = std::min(kBlock, data_size_ - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data_.begin() + static_cast<std::ptrdiff_t>(at),
               data_.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  out.push_back(0);
}

}  // namespace glidebar::player
