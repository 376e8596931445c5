// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/raster/screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glidebar::player {

// Keeps a raster of one-byte colour numbers and a 16-slot palette, and writes runs, rows, stamps,
// tiles and moved blocks into it. The row and rectangle writers first look for pixels that would
// really change; when there are none they return without reporting, otherwise they store, call
// PixelsChanged() and then MarkDirty() with the bounds. Fills and row moves also maintain known_,
// one rectangle recorded as holding a single tile, so that a repeated fill can be skipped. That
// record is stamped with pixel_version_, so it has to be written after PixelsChanged(), while its
// validity has to be read before.
Rgb MasterColor(int index) {
  auto level = [&](int hi, int lo) {
    // Each channel takes two bits of the index, one worth 0xAA and one worth 0x55. Index 20 has
    // bits 4 and 2 set, so red is 0xAA, green 0x55 and blue 0.
    return static_cast<std::uint8_t>(((index >> hi) & 1) * 0xAA + ((index >> lo) & 1) * 0x55);
  };
  return Rgb{level(2, 5), level(1, 4), level(0, 3)};
}

const std::array<std::uint8_t, 16> kDefaultPalette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

namespace {

// One mask bit per column, so kWidth must be a multiple of 64 or the last columns would have no
// bit.
constexpr int kWords = kWidth / 64;

// Multiplying a byte by this repeats it in all eight bytes: 0x0E becomes 0x0E0E0E0E0E0E0E0E.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// For each byte of mask bits, eight bytes: 0xFF where the bit is set, bit
// k (or, flipped, bit 7 - k) giving byte k.
template <bool kFlipped>
constexpr std::array<std::uint64_t, 256> ByteMasks() {
  std::array<std::uint64_t, 256> t{};
  // Mask 0x01 sets byte 0, or byte 7 when flipped. Byte k is the k-th pixel in memory only on a
  // little-endian machine, which the code that pairs these tables with Load8 and Store8 relies on.
  for (int m = 0; m < 256; ++m)
    for (int k = 0; k < 8; ++k)
      if ((m >> (kFlipped ? 7 - k : k)) & 1) t[static_cast<std::size_t>(m)] |= std::uint64_t{0xFF} << (8 * k);
  return t;
}
#if !defined(__SSE2__)
constexpr std::array<std::uint64_t, 256> kByteMasks = ByteMasks<false>();
#endif
// For glyph rows, whose highest bit is the leftmost pixel.
constexpr std::array<std::uint64_t, 256> kLeftFirstMasks = ByteMasks<true>();

// memcpy allows any alignment, so a run may start at any column.
std::uint64_t Load8(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

void Store8(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

// Copies n bytes of src over dst from the first that differs; false, with
// nothing written, when none does. Short runs are compared here, as a call
// to memcmp costs more than the compare.
bool CopyIfDiffers(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  std::size_t i = 0;
  if (n >= 64) {
    // i stays 0 on this path, so a long run that differs anywhere is copied whole.
    if (std::memcmp(dst, src, n) == 0) return false;
  } else {
    for (; i + 8 <= n && Load8(dst + i) == Load8(src + i); i += 8) {
    }
    // Either fewer than eight bytes are left, to be compared singly, or the loop stopped at a word
    // that differs and the copy starts there. With n = 10 and only byte 9 different, i goes to 8,
    // then 9, and one byte is copied.
    if (i + 8 > n) {
      while (i < n && dst[i] == src[i]) ++i;
      if (i == n) return false;
    }
  }
  std::memcpy(dst + i, src + i, n - i);
  return true;
}

bool Bit(const std::array<std::uint64_t, kWords>& mask, int x) { return (mask[x / 64] >> (x % 64)) & 1; }

// The first and last column of the run of set bits that holds column x.
int RunStart(const std::array<std::uint64_t, kWords>& mask, int x) {
  while (x > 0 && Bit(mask, x - 1)) {
    // Whole words of set bits at once.
    if ((x % 64) == 0 && mask[x / 64 - 1] == ~std::uint64_t{0}) x -= 64;
    else --x;
  }
  return x;
}

int RunEnd(const std::array<std::uint64_t, kWords>& mask, int x) {
  while (x < kWidth - 1 && Bit(mask, x + 1)) {
    // The mirror of RunStart: from column 63 with word 1 full, x becomes 127.
    if ((x % 64) == 63 && mask[x / 64 + 1] == ~std::uint64_t{0}) x += 64;
    else ++x;
  }
  return x;
}

// True when the union of the two is itself a rectangle: the same columns with rows that overlap or
// touch, or the reverse. Bounds are inclusive, hence the + 1: rows 0 to 7 and 8 to 15 join.
bool Joins(const Rect& a, const Rect& b) {
  return (a.x0 == b.x0 && a.x1 == b.x1 && a.y0 <= b.y1 + 1 && b.y0 <= a.y1 + 1) ||
         (a.y0 == b.y0 && a.y1 == b.y1 && a.x0 <= b.x1 + 1 && b.x0 <= a.x1 + 1);
}

}  // namespace

// Expands an 8 by 8 one-bit pattern, bit 7 leftmost, into colour bytes. key_ holds the 64 pixels
// for comparing tiles; rows_ repeats each row across the screen width, so a fill can compare and
// copy straight from it at its own column and the pattern stays aligned to the screen.
Tile::Tile(const std::array<std::uint8_t, 8>& rows, std::uint8_t color) : key_{}, solid_(true) {
  const std::uint8_t first = (rows[0] & 0x80) ? color : 0;
  for (std::size_t r = 0; r < 8; ++r) {
    std::uint8_t eight[8];
    for (int k = 0; k < 8; ++k) {
      eight[k] = ((rows[r] >> (7 - k)) & 1) ? color : 0;
      // Compared by colour, not by bit, so a pattern drawn in colour 0 counts as solid too.
      solid_ = solid_ && eight[k] == first;
    }
    std::memcpy(&key_[r], eight, 8);
    for (int x = 0; x < kWidth; x += 8) std::memcpy(&rows_[r][static_cast<std::size_t>(x)], eight, 8);
  }
}

// The sixteen tiles are built once, on the first call, and live until the program ends, so the
// reference may be kept. The colour wraps at 16: 17 gives tile 1.
const Tile& Tile::Solid(std::uint8_t color) {
  static const std::vector<Tile> tiles = [] {
    std::vector<Tile> t;
    t.reserve(16);
    for (int c = 0; c < 16; ++c)
      t.emplace_back(std::array<std::uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                     static_cast<std::uint8_t>(c));
    return t;
  }();
  return tiles[color & 15];
}

Screen::Screen() : pixels_(static_cast<std::size_t>(kWidth) * kHeight, 0), palette_(kDefaultPalette) {
  // The zeroed pixels already are a fill of colour 0, and there is no earlier record to merge
  // with.
  NoteFilled(Rect{}, Tile::Solid(0), false);
}

// Does no clipping: the caller must pass a row and columns that are on the screen.
void Screen::Plotter::SetRun(int x0, int x1, int y, std::uint8_t c, bool xor_c) {
  std::uint8_t* row = &pixels_[Index(0, y)];
  if (xor_c) {
    // XOR with 0 changes nothing, while any other c changes every pixel of the run, so the whole
    // run can be reported without comparing.
    if (c == 0) return;
    for (int x = x0; x <= x1; ++x) row[x] = static_cast<std::uint8_t>(row[x] ^ c);
    return Grow(x0, x1, y);
  }
  // The first and last pixel not yet of colour c, eight at a time; all
  // between them to c.
  const std::uint64_t cs = c * kOnes;
  int first = x0;
  for (; first + 8 <= x1 + 1 && Load8(row + first) == cs; first += 8) {
  }
  while (first <= x1 && row[first] == c) ++first;
  if (first > x1) return;
  // The pixel at `first` is known to differ from c, so the backward scan stops there at the latest
  // and needs no bound. For a run 10 to 30 with c already at 10 to 14 and 29 to 30, only 15 to 28
  // are written.
  int last = x1;
  for (; last - 7 >= first && Load8(row + last - 7) == cs; last -= 8) {
  }
  while (row[last] == c) --last;
  std::memset(row + first, c, static_cast<std::size_t>(last - first + 1));
  Grow(first, last, y);
}

void Screen::Plotter::SetSteps(int x, int y, std::int64_t count, std::int64_t err, std::int64_t up, std::int64_t down,
                               int along, int across, std::uint8_t c, bool xor_c) {
  // `along` and `across` are pointer offsets, added without a bounds test, so the caller must make
  // sure that all `count` pixels lie on the screen.
  std::uint8_t* p = &pixels_[Index(x, y)];
  // A line's pixels run one way in x and one in y, so the changed ones lie
  // in the rectangle of the first and the last that changed.
  std::uint8_t *first = nullptr, *last = nullptr;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint8_t v = xor_c ? static_cast<std::uint8_t>(*p ^ c) : c;
    if (*p != v) {
      *p = v;
      if (first == nullptr) first = p;
      last = p;
    }
    // The error term decides when the line steps sideways. With err = -1, up = 2 and down = 4, the
    // second pixel is drawn with err at 1, so the third moves across as well as along: one
    // sideways step for every two pixels.
    if (err >= 0) {
      p += across;
      err -= down;
    }
    err += up;
    p += along;
  }
  if (first == nullptr) return;
  // Both pointers are the same when a single pixel changed. The offset into the buffer is turned
  // back into a column and a row.
  for (const std::uint8_t* q : {first, last}) {
    const auto at = static_cast<int>(q - pixels_);
    Grow(at % kWidth, at % kWidth, at / kWidth);
  }
}

// src[0] is the pixel for column x0. Only y is checked against the screen; x0 and x1 must already
// be within it.
void Screen::SetRow(int y, int x0, int x1, const std::uint8_t* src) {
  if (y < 0 || y >= kHeight || x0 > x1) return;
  std::uint8_t* dst = &pixels_[Index(x0, y)];
  const std::size_t n = static_cast<std::size_t>(x1 - x0 + 1);
  if (std::memcmp(dst, src, n) == 0) return;
  // memmove, so that src may overlap the destination.
  std::memmove(dst, src, n);
  PixelsChanged();
  MarkDirty(x0, y, x1, y);
}

namespace {

// Thirty-two pixels as a vector of the compiler's: colour numbers combine
// bit by bit, so each mode is one operation on them, two SSE2 instructions
// or, where the processor has AVX2, one.
typedef std::uint8_t Pixels32 __attribute__((vector_size(32)));

#if defined(__x86_64__)
// The compiler builds the function once for each target and the choice is made at run time from
// the processor's features.
#define GLIDEBAR_AVX2_OR_NOT __attribute__((target_clones("avx2", "default")))
#else
#define GLIDEBAR_AVX2_OR_NOT
#endif

std::uint8_t CombineByte(Screen::Combine how, std::uint8_t d, std::uint8_t s) {
  switch (how) {
    case Screen::Combine::kXor: return d ^ s;
    case Screen::Combine::kOr: return d | s;
    case Screen::Combine::kAnd: return d & s;
    case Screen::Combine::kNotSource: break;
  }
  // The inverse is cut to four bits to remain a colour number: 5 becomes 10. The old pixel plays
  // no part.
  return static_cast<std::uint8_t>(~s & 15);
}

// The n pixels of `dst` combined with those of `src` in place, 32 and then
// one at a time; whether any changed. Inlined, so that it is built for
// the instructions of the function it is in.
template <Screen::Combine kHow>
__attribute__((always_inline)) inline bool CombineSome(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  Pixels32 differ{};
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    Pixels32 d, s, v;
    std::memcpy(&d, dst + i, sizeof d);
    std::memcpy(&s, src + i, sizeof s);
    if constexpr (kHow == Screen::Combine::kXor) v = d ^ s;
    else if constexpr (kHow == Screen::Combine::kOr) v = d | s;
    else if constexpr (kHow == Screen::Combine::kAnd) v = d & s;
    else v = ~s & 15;
    // Gathers differences without branching; which pixel changed is lost, so the caller learns
    // only that something did.
    differ |= d ^ v;
    std::memcpy(dst + i, &v, sizeof v);
  }
  std::uint64_t words[4];
  std::memcpy(words, &differ, sizeof words);
  std::uint64_t changed = words[0] | words[1] | words[2] | words[3];
  for (; i < n; ++i) {
    const std::uint8_t v = CombineByte(kHow, dst[i], src[i]);
    changed |= dst[i] ^ v;
    dst[i] = v;
  }
  return changed != 0;
}

GLIDEBAR_AVX2_OR_NOT bool CombineInPlace(Screen::Combine how, std::uint8_t* dst, const std::uint8_t* src,
                                         std::size_t n) {
  // The mode is settled once per call, so the pixel loops contain no switch.
  switch (how) {
    case Screen::Combine::kXor: return CombineSome<Screen::Combine::kXor>(dst, src, n);
    case Screen::Combine::kOr: return CombineSome<Screen::Combine::kOr>(dst, src, n);
    case Screen::Combine::kAnd: return CombineSome<Screen::Combine::kAnd>(dst, src, n);
    case Screen::Combine::kNotSource: return CombineSome<Screen::Combine::kNotSource>(dst, src, n);
  }
  return false;
}

}  // namespace

void Screen::CombineRow(int y, int x0, int x1, const std::uint8_t* src, Combine how) {
  if (y < 0 || y >= kHeight || x0 > x1) return;
  // The pixels are already stored when this returns. As the position of a change is not known, the
  // full span is marked below.
  if (!CombineInPlace(how, &pixels_[Index(x0, y)], src, static_cast<std::size_t>(x1 - x0 + 1))) return;
  PixelsChanged();
  MarkDirty(x0, y, x1, y);
}

void Screen::FillRow(int y, int x0, int x1, std::uint8_t c) {
  if (y < 0 || y >= kHeight) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, kWidth - 1);
  if (x0 > x1) return;
  std::uint8_t* row = &pixels_[Index(x0, y)];
  const std::size_t n = static_cast<std::size_t>(x1 - x0 + 1);
  // The solid tile's ready-made row gives memcmp something to compare with.
  if (std::memcmp(row, Tile::Solid(c).Row(y) + x0, n) == 0) return;
  std::memset(row, c, n);
  PixelsChanged();
  MarkDirty(x0, y, x1, y);
}

// Here src is indexed by screen column, not from the start of each run. Runs must be on the screen
// and go left to right, since the first and last that changed give the dirty span: changes in runs
// 8 to 15 and 40 to 47 mark 8 to 47, the gap included.
void Screen::SetRuns(int y, const Run* runs, int n, const std::uint8_t* src) {
  if (y < 0 || y >= kHeight) return;
  std::uint8_t* row = &pixels_[Index(0, y)];
  int first = -1, last = -1;
  for (int i = 0; i < n; ++i) {
    const std::size_t x0 = static_cast<std::size_t>(runs[i].x0),
                      count = static_cast<std::size_t>(runs[i].x1 - runs[i].x0 + 1);
    if (!CopyIfDiffers(row + x0, src + x0, count)) continue;
    if (first < 0) first = runs[i].x0;
    last = runs[i].x1;
  }
  if (first < 0) return;
  PixelsChanged();
  MarkDirty(first, y, last, y);
}

void Screen::Stamp(int x, int y, int width, int rows, const std::uint16_t* bits, std::uint8_t ink, int paper,
                   int count) {
  const int stride = rows;  // each stamp's rows in `bits`, those off the screen too
  // Only the bottom and right edges are clipped, so x and y must not be negative. At most 32 rows
  // fit the bit sets used below.
  rows = std::min(rows, kHeight - y);
  // A negative paper gives a byte that is never used, because eight() then takes the old pixels
  // instead.
  const std::uint64_t inks = ink * kOnes, papers = static_cast<std::uint8_t>(paper) * kOnes;
  // Pixels past a stamp's width keep their colour.
  const std::uint64_t keep0 = width >= 8 ? 0 : ~std::uint64_t{0} << (8 * width);
  // Shifting a 64-bit value by 64 is undefined, hence the separate zero cases. Width 7 keeps just
  // the eighth pixel of the first word; width 12 keeps the last four of the second.
  const std::uint64_t keep1 = width >= 16 ? 0 : width > 8 ? ~std::uint64_t{0} << (8 * (width - 8)) : ~std::uint64_t{0};
  const bool see_through = paper < 0;
  auto eight = [&](std::uint8_t* p, std::uint8_t mask_bits, std::uint64_t keep) {
    const std::uint64_t m = kLeftFirstMasks[mask_bits], old = Load8(p);
    // Two choices in turn: ink or background by the glyph's bits, then the old pixel wherever
    // `keep` is set.
    const std::uint64_t now = (((inks & m) | ((see_through ? old : papers) & ~m)) & ~keep) | (old & keep);
    Store8(p, now);
    return now != old;
  };
  std::uint32_t changed_rows = 0;  // bit r for row y + r
  int first = -1, last = -1;       // the first and last stamp that changed
  for (int c = 0; c < count; ++c) {
    const int left = x + c * width;
    const std::uint16_t* cell = bits + c * stride;
    std::uint32_t changed = 0;
    // A word store touches eight columns even for a stamp 7 wide, so the rounded-up width must fit
    // or the store would run into the next row.
    if (left + ((width + 7) / 8) * 8 <= kWidth) {
      // Eight pixels at a time.
      for (int r = 0; r < rows; ++r) {
        std::uint8_t* p = &pixels_[Index(left, y + r)];
        bool row_changed = eight(p, static_cast<std::uint8_t>(cell[r] >> 8), keep0);
        // eight() stands before the || so that it always runs; the other way round, a change in
        // the first half would skip drawing the second.
        if (width > 8) row_changed = eight(p + 8, static_cast<std::uint8_t>(cell[r]), keep1) || row_changed;
        changed |= static_cast<std::uint32_t>(row_changed) << r;
      }
    } else {
      // At the right edge: pixel by pixel.
      for (int r = 0; r < rows; ++r) {
        std::uint8_t* p = &pixels_[Index(left, y + r)];
        for (int k = 0; k < width && left + k < kWidth; ++k) {
          const std::uint8_t now = (cell[r] >> (15 - k)) & 1 ? ink
                                   : see_through             ? p[k]
                                                             : static_cast<std::uint8_t>(paper);
          if (now != p[k]) changed |= 1u << r;
          p[k] = now;
        }
      }
    }
    if (changed == 0) continue;
    changed_rows |= changed;
    if (first < 0) first = c;
    last = c;
  }
  if (first < 0) return;
  PixelsChanged();
  // The lowest and highest set bits are the first and last changed rows: 0b110 gives y + 1 to y +
  // 2.
  MarkDirty(x + first * width, y + std::countr_zero(changed_rows), std::min(x + (last + 1) * width, kWidth) - 1,
            y + 31 - std::countl_zero(changed_rows));
}

void Screen::SetRect(const Rect& r, const std::uint8_t* src, int stride) {
  const std::size_t n = static_cast<std::size_t>(r.x1 - r.x0 + 1);
  int top = kHeight, bottom = -1;
  for (int y = std::max(r.y0, 0); y <= std::min(r.y1, kHeight - 1); ++y) {
    // Counted from the unclipped top, so with r.y0 = -2 screen row 0 takes source row 2. Columns
    // are not clipped.
    const std::uint8_t* from = src + static_cast<std::ptrdiff_t>(y - r.y0) * stride;
    std::uint8_t* dst = &pixels_[Index(r.x0, y)];
    if (n == 8) {
      // Text cells are 8 pixels wide (or 16, or 7): words beat a call here.
      const std::uint64_t now = Load8(from);
      if (now == Load8(dst)) continue;
      Store8(dst, now);
    } else if (n % 8 == 0) {
      std::uint64_t differ = 0;
      for (std::size_t i = 0; i < n; i += 8) differ |= Load8(dst + i) ^ Load8(from + i);
      if (differ == 0) continue;
      for (std::size_t i = 0; i < n; i += 8) Store8(dst + i, Load8(from + i));
    } else {
      if (std::memcmp(dst, from, n) == 0) continue;
      std::memcpy(dst, from, n);
    }
    top = std::min(top, y);
    bottom = y;
  }
  if (bottom < 0) return;
  PixelsChanged();
  MarkDirty(r.x0, top, r.x1, bottom);
}

// False means only that the content is not known, not that it differs. Tiles are aligned to the
// screen, so any part of the known rectangle holds the same tile.
bool Screen::KnownHolds(const Rect& r, const Tile& tile) const {
  return KnownValid() && known_.key == tile.key() && known_.rect.Contains(r);
}

// `merge` says that the old record was still valid before the current write. With the same tile,
// fills of rows 0 to 7 and then 8 to 15 over equal columns become one record of 0 to 15; where the
// union is no rectangle, the newer fill replaces the older.
void Screen::NoteFilled(const Rect& r, const Tile& tile, bool merge) {
  Rect rect = r;
  if (merge && known_.key == tile.key()) {
    if (rect.Contains(known_.rect)) {
      // rect as it is
    } else if (known_.rect.Contains(rect)) {
      rect = known_.rect;
    } else if (Joins(rect, known_.rect)) {
      rect = Rect{std::min(rect.x0, known_.rect.x0), std::min(rect.y0, known_.rect.y0),
                  std::max(rect.x1, known_.rect.x1), std::max(rect.y1, known_.rect.y1)};
    }
  }
  known_ = Known{rect, tile.key(), tile.solid(), pixel_version_};
}

void Screen::FillRect(const Rect& area, const Tile& tile) {
  const Rect r{std::max(area.x0, 0), std::max(area.y0, 0), std::min(area.x1, kWidth - 1),
               std::min(area.y1, kHeight - 1)};
  if (r.Empty() || KnownHolds(r, tile)) return;
  // Read before the pixels are written, as the write moves the version on.
  const bool merge = KnownValid();
  const std::size_t n = static_cast<std::size_t>(r.x1 - r.x0 + 1);
  auto differs = [&](int y) { return std::memcmp(&pixels_[Index(r.x0, y)], tile.Row(y) + r.x0, n) != 0; };
  // Only the rows from the first that changes to the last are written, so
  // the changed rectangle is what it would be row by row.
  int top = r.y0;
  while (top <= r.y1 && !differs(top)) ++top;
  // The pixels already matched, so nothing is reported, but the area is now known and the next
  // such fill can skip the comparison.
  if (top > r.y1) return NoteFilled(r, tile, merge);
  int bottom = r.y1;
  while (!differs(bottom)) --bottom;
  // Full-width rows lie one after another in memory, so one memset covers them all.
  if (tile.solid() && n == static_cast<std::size_t>(kWidth)) {
    std::memset(&pixels_[Index(0, top)], tile.Row(0)[0], n * static_cast<std::size_t>(bottom - top + 1));
  } else {
    for (int y = top; y <= bottom; ++y) std::memmove(&pixels_[Index(r.x0, y)], tile.Row(y) + r.x0, n);
  }
  PixelsChanged();
  MarkDirty(r.x0, top, r.x1, bottom);
  NoteFilled(r, tile, merge);
}

void Screen::MoveRows(int x0, int x1, int from, int to, int rows) {
  if (rows <= 0 || from == to || x0 > x1) return;
  const bool was_valid = KnownValid();
  // A pattern repeats every 8 rows, so it stays aligned only when moved by a multiple of 8; a
  // solid colour may move any distance.
  const bool movable = known_.solid || (to - from) % 8 == 0;
  const Rect source{x0, from, x1, from + rows - 1}, dest{x0, to, x1, to + rows - 1};
  // A single fill moved onto itself changes nothing.
  if (was_valid && movable && known_.rect.Contains(source) && known_.rect.Contains(dest)) return;
  const std::size_t n = static_cast<std::size_t>(x1 - x0 + 1);
  // Compares both places as they are before the move, so rows trimmed at either end already hold
  // what they would receive.
  auto differs = [&](int i) { return std::memcmp(&pixels_[Index(x0, to + i)], &pixels_[Index(x0, from + i)], n) != 0; };
  int top = 0;
  while (top < rows && !differs(top)) ++top;
  if (top == rows) return CarryKnown(x0, x1, from, to, rows, was_valid && movable);
  int bottom = rows - 1;
  while (!differs(bottom)) --bottom;
  if (n == static_cast<std::size_t>(kWidth)) {
    std::memmove(&pixels_[Index(0, to + top)], &pixels_[Index(0, from + top)],
                 n * static_cast<std::size_t>(bottom - top + 1));
  } else if (to < from) {
    // Moving up goes top row first and moving down, below, bottom row first, so that where the
    // areas overlap each source row is read before it is overwritten.
    for (int i = top; i <= bottom; ++i) std::memmove(&pixels_[Index(x0, to + i)], &pixels_[Index(x0, from + i)], n);
  } else {
    for (int i = bottom; i >= top; --i) std::memmove(&pixels_[Index(x0, to + i)], &pixels_[Index(x0, from + i)], n);
  }
  PixelsChanged();
  MarkDirty(x0, to + top, x1, to + bottom);
  CarryKnown(x0, x1, from, to, rows, was_valid && movable);
}

// Works out which part of the known rectangle survives a move. Callers pass was_valid as false
// also when the tile would lose its alignment.
void Screen::CarryKnown(int x0, int x1, int from, int to, int rows, bool was_valid) {
  if (!was_valid) return;
  const Rect k = known_.rect;
  const bool overlaps = k.x0 <= x1 && x0 <= k.x1 && k.y0 <= to + rows - 1 && to <= k.y1;
  if (k.x0 != x0 || k.x1 != x1) {
    // Columns other than the moved ones: only a rectangle the move missed
    // is still known.
    if (!overlaps) known_.version = pixel_version_;
    return;
  }
  // The same columns: a row is known after the move when the row it came
  // from (or, if it was not moved into, the row itself) was.
  auto known_after = [&](int y) {
    // With rows 16 to 31 known and 32 rows moved from 8 to 0, row 8 comes from 16 and row 23 from
    // 31, so rows 8 to 23 are known afterwards.
    const int source = (y >= to && y < to + rows) ? y - to + from : y;
    return source >= k.y0 && source <= k.y1;
  };
  int best0 = 0, best1 = -1;
  for (int y = 0; y < kHeight; ++y) {
    if (!known_after(y)) continue;
    int end = y;
    while (end + 1 < kHeight && known_after(end + 1)) ++end;
    // A move can split the known rows, but there is one record, so the longest stretch is kept,
    // the upper one on a tie.
    if (end - y > best1 - best0) best0 = y, best1 = end;
    y = end;
  }
  if (best1 < best0) return;
  known_.rect = Rect{x0, best0, x1, best1};
  known_.version = pixel_version_;
}

namespace {

// The pixels of `row` where `mask` has a bit to those of `src`, calling
// changed(x0, x1) for each stretch that changed, left to right.
template <typename Changed>
void BlendByBits(std::uint8_t* row, const std::array<std::uint64_t, kWords>& mask, const std::uint8_t* src,
                 Changed changed) {
  for (int w = 0; w < kWords; ++w) {
    const std::uint64_t bits = mask[static_cast<std::size_t>(w)];
    if (bits == 0) continue;
#if defined(__SSE2__)
    // Sixteen pixels at a time: their mask bits as bytes, then a blend.
    const __m128i select = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    for (int q = 0; q < 4; ++q) {
      const auto b16 = static_cast<std::uint16_t>(bits >> (16 * q));
      if (b16 == 0) continue;
      const int x = w * 64 + q * 16;
      __m128i m = _mm_set1_epi8(-1);
      // A full mask needs no expansion, and m is already all ones.
      if (b16 != 0xFFFF) {
        const __m128i spread =
            _mm_set_epi64x(static_cast<long long>(kOnes * (b16 >> 8)), static_cast<long long>(kOnes * (b16 & 0xFF)));
        // Each byte of `spread` repeats eight mask bits; keeping its own one and comparing gives
        // 0xFF or 0. Mask 0x0005 selects pixels 0 and 2.
        m = _mm_cmpeq_epi8(_mm_and_si128(spread, select), select);
      }
      const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
      const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
      // Zero where the mask is clear or the colours agree, so XOR with the old pixels changes just
      // the rest.
      const __m128i diff = _mm_and_si128(_mm_xor_si128(old, now), m);
      const unsigned moved =
          ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128()))) & 0xFFFF;
      if (moved == 0) continue;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_xor_si128(old, diff));
      // Bit k of `moved` is pixel x + k: 0x0030 reports x + 4 to x + 5.
      changed(x + std::countr_zero(moved), x + 31 - std::countl_zero(moved));
    }
#else
    for (int g = 0; g < 8; ++g) {
      const auto m8 = static_cast<std::uint8_t>(bits >> (8 * g));
      if (m8 == 0) continue;
      const int x = w * 64 + g * 8;
      const std::uint64_t m = kByteMasks[m8], old = Load8(row + x);
      const std::uint64_t diff = (old ^ Load8(src + x)) & m;
      if (diff == 0) continue;
      Store8(row + x, old ^ diff);
      // Eight bits of `diff` belong to each pixel, so a bit position divided by 8 is the pixel's
      // offset.
      changed(x + std::countr_zero(diff) / 8, x + (63 - std::countl_zero(diff)) / 8);
    }
#endif
  }
}

}  // namespace

void Screen::SetMasked(int y, const std::array<std::uint64_t, kWords>& mask, const std::uint8_t* src, int walls) {
  if (y < 0 || y >= kHeight) return;
  std::uint8_t* row = &pixels_[Index(0, y)];
  int first = -1, last = -1;
  auto changed = [&](int x0, int x1) {
    if (first < 0) first = x0;
    last = x1;
  };
  // With a wall colour the mask supplies only its outermost columns. Gaps between them are written
  // as well, except where a pixel has the wall colour.
  if (walls >= 0) {
    // An empty mask leaves lo above hi, so neither loop below runs.
    int lo = kWidth, hi = -1;
    for (int w = 0; w < kWords; ++w) {
      const std::uint64_t bits = mask[static_cast<std::size_t>(w)];
      if (bits == 0) continue;
      if (lo == kWidth) lo = w * 64 + std::countr_zero(bits);
      hi = w * 64 + 63 - std::countl_zero(bits);
    }
    const auto wall = static_cast<std::uint8_t>(walls);
    int x = lo;
#if defined(__SSE2__)
    // Sixteen pixels at a time: those of the wall colour stay.
    const __m128i keep = _mm_set1_epi8(static_cast<char>(wall));
    for (; x + 15 <= hi; x += 16) {
      const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
      const __m128i stays = _mm_cmpeq_epi8(old, keep);
      const __m128i now =
          _mm_or_si128(_mm_and_si128(stays, old),
                       _mm_andnot_si128(stays, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x))));
      const unsigned moved = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(now, old))) & 0xFFFF;
      if (moved == 0) continue;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), now);
      changed(x + std::countr_zero(moved), x + 31 - std::countl_zero(moved));
    }
#endif
    // The last columns that do not fill sixteen, or the whole span without SSE2.
    for (; x <= hi; ++x) {
      if (row[x] == wall || row[x] == src[x]) continue;
      row[x] = src[x];
      changed(x, x);
    }
  } else {
    BlendByBits(row, mask, src, changed);
  }
  if (first < 0) return;
  PixelsChanged();
  // Widened to the mask runs around the outer changes: if the mask covers 10 to 20 and only 14
  // changed, 10 to 20 is marked.
  MarkDirty(RunStart(mask, first), y, RunEnd(mask, last), y);
}

void Screen::Clear() { FillRect(Rect{}, Tile::Solid(0)); }

// Both arguments wrap: slot 17 and master 70 set slot 1 to 6. A new colour can show anywhere, so
// the whole screen is marked, but the pixels and what is known of them stay as they are.
void Screen::SetPalette(int slot, int master) {
  auto m = static_cast<std::uint8_t>(master & 63);
  if (palette_[slot & 15] != m) {
    palette_[slot & 15] = m;
    ++palette_version_;
    MarkDirty(0, 0, kWidth - 1, kHeight - 1);
  }
}

void Screen::SetPalette(const std::array<std::uint8_t, 16>& masters) {
  std::array<std::uint8_t, 16> next;
  // Masked before comparing, so values that differ only above bit 5 count as no change; a real one
  // raises the version once for all sixteen slots.
  for (std::size_t i = 0; i < 16; ++i) next[i] = masters[i] & 63;
  if (next == palette_) return;
  palette_ = next;
  ++palette_version_;
  MarkDirty(0, 0, kWidth - 1, kHeight - 1);
}

void Screen::ResetPalette() { SetPalette(kDefaultPalette); }

}  // namespace glidebar::player
