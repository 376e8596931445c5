// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/picture/lzw.h"

#include <algorithm>
#include <cstring>

namespace glidebar::player {
namespace {

constexpr std::uint32_t kCodes = 4096;  // 12 bits
constexpr int kMaxSize = 12;
constexpr std::size_t kBlock = 255;

}  // namespace

void LzwEncoder::Begin(int bits, std::vector<std::uint8_t>* out) {
  bits_ = bits;
  clear_ = 1u << bits;
  out_ = out;
  if (table_.size() < (static_cast<std::size_t>(kCodes) << bits))
    table_.resize(static_cast<std::size_t>(kCodes) << bits);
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
  std::uint16_t* const table = table_.data();
  const int bits = bits_;
  for (; i < n; ++i) {
    const std::uint32_t colour = pixels[i];
    const std::uint32_t slot = (cur << bits) | colour;
    if (table[slot] != 0) {
      cur = table[slot];
      continue;
    }
    Emit(cur);
    if (next_ < kCodes) {
      table[slot] = static_cast<std::uint16_t>(next_);
      std::memset(&table[static_cast<std::size_t>(next_) << bits], 0, sizeof(std::uint16_t) << bits);
      // The decoder reads one code behind: it widens its codes once the
      // code after this one would not fit.
      if (next_ == (1u << size_) && size_ < kMaxSize) ++size_;
      ++next_;
    } else {
      Emit(clear_);
      Reset();
    }
    cur = colour;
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
