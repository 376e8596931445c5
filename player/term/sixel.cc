// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/term/sixel.h"

#include <algorithm>
#include <array>
#include <vector>

namespace glidebar::player {
namespace {

// Turns an RGB picture into one sixel string in two passes over the same pixels. The first, in the
// palette's constructor, settles which colours own a register, falling back to a colour cube once
// there are too many; the definitions are then written. The second goes down the picture in bands
// of six rows, asks the palette for each pixel's register, gathers a row of column bits per
// register met and writes those rows run-length coded. Lookups rely on the first pass having seen
// the same pixels.
constexpr int kRegisters = 256;

// The levels a channel of the cube has with `registers`: about 5/6 of them
// the cube's (216 of 256), the rest exact colours kept beside it.
int CubeLevels(int registers) {
  // The largest n with n³ ≤ registers × 27/32: 256 gives 216, so 6; 255 gives 215, so only 5; 16
  // gives 13, so 2; 2 gives 1.
  int levels = 1;
  while ((levels + 1) * (levels + 1) * (levels + 1) * 32 <= registers * 27) ++levels;
  return levels;
}

std::uint32_t Pack(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

// The registers of one image: a colour's register found by open hashing,
// the last one asked for remembered, as pixels come in runs.
class Palette {
 public:
  Palette(const std::uint8_t* rgb, int width, int height, int stride, int registers)
      : registers_(registers), cube_(CubeLevels(registers)), own_when_mixed_(registers - cube_ * cube_ * cube_) {
    keys_.fill(kEmpty);
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* p = rgb + static_cast<std::ptrdiff_t>(y) * stride;
      for (int x = 0; x < width; ++x, p += 3) {
        const std::uint32_t c = Pack(p);
        if (c == last_color_ || Find(c) >= 0) continue;
        // Tested before adding, so a picture of exactly `registers_` colours stays exact; one more
        // distinct colour mixes, and the rest need no scan.
        if (static_cast<int>(colors_.size()) == registers_) {
          Mix();
          return;
        }
        Add(c);
      }
    }
  }

  int Register(std::uint32_t c) {
    if (c == last_color_) return last_register_;
    int r = Find(c);
    if (r < 0) {
      const int red = Level(static_cast<int>(c >> 16)), green = Level(static_cast<int>(c >> 8 & 0xff)),
                blue = Level(static_cast<int>(c & 0xff));
      // Only after Mix() can a colour be missing. With 256 registers, (200, 100, 0) has levels 4,
      // 2, 0 and gets 40 + (4 × 6 + 2) × 6 + 0 = 196; the order must match Mix()'s loops.
      r = own_when_mixed_ + (red * cube_ + green) * cube_ + blue;
    }
    last_color_ = c;
    last_register_ = r;
    return r;
  }

  // "#n;2;r;g;b" for every register, in percent.
  void Define(std::string* out) const {
    for (std::size_t i = 0; i < colors_.size(); ++i) {
      const std::uint32_t c = colors_[i];
      *out += '#';
      *out += std::to_string(i);
      *out += ";2";
      for (int shift : {16, 8, 0}) {
        *out += ';';
        *out += std::to_string(((c >> shift & 0xff) * 100 + 127) / 255);
      }
    }
  }

 private:
  // Pack() leaves the top byte zero, so no colour equals this.
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr std::size_t kSlots = 1024;

  // The product wraps at 32 bits and its top 10 are kept, 0 to 1023: the shift and kSlots must
  // change together.
  static std::size_t Hash(std::uint32_t c) { return (c * 2654435761u) >> 22; }

  int Level(int v) const { return cube_ == 1 ? 0 : (v * (cube_ - 1) + 127) / 255; }
  // A cube of one level is a single mid grey; the test also avoids dividing by zero.
  int Shade(int level) const { return cube_ == 1 ? 128 : level * 255 / (cube_ - 1); }

  int Find(std::uint32_t c) const {
    // Ends because at most 256 of the 1024 slots are filled, so a probe meets an empty one.
    for (std::size_t i = Hash(c);; i = (i + 1) % kSlots) {
      if (keys_[i] == kEmpty) return -1;
      if (keys_[i] == c) return values_[i];
    }
  }

  void Add(std::uint32_t c) {
    std::size_t i = Hash(c);
    while (keys_[i] != kEmpty) i = (i + 1) % kSlots;
    keys_[i] = c;
    values_[i] = static_cast<std::int16_t>(colors_.size());
    colors_.push_back(c);
  }

  // Too many colours for a register each: the first keep theirs, the
  // cube takes the rest.
  void Mix() {
    std::vector<std::uint32_t> own(colors_.begin(), colors_.begin() + own_when_mixed_);
    colors_.clear();
    keys_.fill(kEmpty);
    for (std::uint32_t c : own) Add(c);
    // Cube colours go into `colors_` alone, not the hash: Register() reaches them by arithmetic,
    // and Define() still lists them.
    for (int r = 0; r < cube_; ++r)
      for (int g = 0; g < cube_; ++g)
        for (int b = 0; b < cube_; ++b)
          colors_.push_back(static_cast<std::uint32_t>(Shade(r)) << 16 | static_cast<std::uint32_t>(Shade(g)) << 8 |
                            static_cast<std::uint32_t>(Shade(b)));
    last_color_ = kEmpty;
  }

  int registers_, cube_, own_when_mixed_;
  std::vector<std::uint32_t> colors_;
  std::array<std::uint32_t, kSlots> keys_;
  std::array<std::int16_t, kSlots> values_{};
  std::uint32_t last_color_ = kEmpty;
  int last_register_ = 0;
};

// One colour's sixels across a band, run-length coded, trailing empty
// columns left out.
void Runs(const std::uint8_t* bits, int width, std::string* out) {
  int end = width;
  while (end > 0 && bits[end - 1] == 0) --end;
  for (int x = 0; x < end;) {
    int n = 1;
    while (x + n < end && bits[x + n] == bits[x]) ++n;
    const char c = static_cast<char>('?' + bits[x]);
    // "!4" and the character take three bytes against four; for a run of three, nothing is gained.
    if (n > 3) {
      *out += '!';
      *out += std::to_string(n);
      *out += c;
    } else {
      out->append(static_cast<std::size_t>(n), c);
    }
    x += n;
  }
}

}  // namespace

void EncodeSixel(const std::uint8_t* rgb, int width, int height, int stride, std::string* out, int registers) {
  Palette palette(rgb, width, height, stride, std::clamp(registers, 2, kRegisters));
  *out += "\x1bP0;1;0q\"1;1;";
  *out += std::to_string(width);
  *out += ';';
  *out += std::to_string(height);
  palette.Define(out);
  // A band's colours, in the order met, each with its sixels.
  std::array<int, kRegisters> slot_of;
  std::vector<int> used;
  std::vector<std::uint8_t> bits;
  for (int y0 = 0; y0 < height; y0 += 6) {
    const int rows = std::min(6, height - y0);
    // Slots are per band, so a band writes only the registers it uses.
    slot_of.fill(-1);
    used.clear();
    for (int k = 0; k < rows; ++k) {
      const std::uint8_t* p = rgb + static_cast<std::ptrdiff_t>(y0 + k) * stride;
      for (int x = 0; x < width; ++x, p += 3) {
        const int r = palette.Register(Pack(p));
        int& slot = slot_of[static_cast<std::size_t>(r)];
        if (slot < 0) {
          slot = static_cast<int>(used.size());
          used.push_back(r);
          bits.resize(used.size() * static_cast<std::size_t>(width));
          // A band's first colour shrinks `bits` to one row still holding the previous band's
          // columns, which resize() does not clear.
          std::fill(bits.end() - width, bits.end(), 0);
        }
        // The top row is the lowest bit: rows 0 and 2 set give 5, sent as '?' + 5 = 'D'.
        bits[static_cast<std::size_t>(slot) * width + x] |= static_cast<std::uint8_t>(1 << k);
      }
    }
    if (y0 > 0) *out += '-';
    for (std::size_t s = 0; s < used.size(); ++s) {
      // '$' goes back to the band's left edge, so the next colour overlays the same six rows.
      if (s > 0) *out += '$';
      *out += '#';
      *out += std::to_string(used[s]);
      Runs(&bits[s * static_cast<std::size_t>(width)], width, out);
    }
  }
  *out += "\x1b\\";
}

}  // namespace glidebar::player
