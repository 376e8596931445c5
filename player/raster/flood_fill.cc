// SPDX-License-Identifier: GPL-3.0-or-later
// The flood fill: the region found as rows of bits, then painted.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "player/raster/raster.h"

namespace glidebar::player {

namespace {

constexpr int kWords = kWidth / 64;

// How many rows the row search may take before bands are tried: passes
// over the viewport's rows (the regions of real pictures take under five
// rows for each row they span) and some rows over.
constexpr int kSearchPasses = 4, kSearchRows = 64;

}  // namespace

// A row of the screen as bits, bit x % 64 of word x / 64 for column x.
using Bits = std::array<std::uint64_t, kWords>;

struct FloodScratch {
  // What the search keeps for each row, together so that a row's work
  // touches one block of memory.
  struct Row {
    Bits open;               // in the viewport and not the border colour
    Bits region;             // found to be in the region
    Bits pending;            // reached from a row beside, not yet spread
    std::uint16_t computed;  // the words of `open` worked out
    std::int8_t pending_lo, pending_hi;  // the words `pending` has bits in
    bool queued;
    std::uint32_t fill = 0;  // the fill the row was last set up for
    // The region's runs in the row when there are few (else run_count is
    // -1 and the row is painted through its bits), and for a row of many
    // runs whether all between its first and last pixel that is not in the
    // region is of the border colour.
    int run_count;
    bool walls_between;
  };
  static constexpr int kMaxRuns = 16;
  std::array<Row, kHeight> row;
  std::array<std::array<Screen::Run, kMaxRuns>, kHeight> runs;
  std::uint32_t current = 0;
  std::vector<int> rows;  // rows with pending bits

  // Bands: runs of rows whose open bits are the same, worked out for a
  // screen whose walls every fill since has kept. A region holds the same
  // pixels in every row of a band (its runs meet from row to row), so the
  // search can take a band as one row.
  struct Band {
    int first, last;  // rows
    Bits open, region, pending;
    bool queued;
    std::uint32_t fill = 0;  // the band search that last set it up
    int run_count;
    bool walls_between;
    std::array<Screen::Run, kMaxRuns> runs;
  };
  std::vector<Band> bands;
  std::array<std::int16_t, kHeight> band_of;  // each viewport row's band
  std::uint32_t band_fill = 0;
  // Walls change (a drawing, or a fill whose pattern holds the border
  // colour) only between generations; bands are kept for one.
  std::uint64_t generation = 0, bands_generation = ~std::uint64_t{0};
  bool bands_useful = false;
  bool banded = false;  // the last region was found by bands
  std::vector<int> band_stack;

  // The last fill, while the screen shows what it left: its region (rows
  // top to bottom of fill `current`), border colour and viewport, and
  // whether its pattern left its region open (none of the border colour).
  struct Last {
    bool valid = false;
    std::uint64_t changes = 0;
    std::uint8_t wall = 0;
    Rect viewport;
    int top = 0, bottom = -1;
  } last;
};

void FloodScratchDelete::operator()(FloodScratch* scratch) const { delete scratch; }

namespace {

void SetColumns(Bits& bits, int x0, int x1) {
  for (int x = x0; x <= x1;) {
    const int w = x / 64, lo = x % 64, hi = std::min(63, x1 - w * 64);
    const std::uint64_t ones = hi - lo == 63 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (hi - lo + 1)) - 1) << lo;
    bits[static_cast<std::size_t>(w)] |= ones;
    x = (w + 1) * 64;
  }
}

// Bit k set where p[k] == c, for 64 pixels.
std::uint64_t EqualBits(const std::uint8_t* p, std::uint8_t c) {
#if defined(__SSE2__)
  const __m128i cc = _mm_set1_epi8(static_cast<char>(c));
  auto sixteen = [&](int i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cc)))};
  };
  return sixteen(0) | (sixteen(1) << 16) | (sixteen(2) << 32) | (sixteen(3) << 48);
#else
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kHigh = 0x8080808080808080ULL;
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) {
    std::uint64_t v;
    std::memcpy(&v, p + 8 * i, 8);
    v ^= c * 0x0101010101010101ULL;
    const std::uint64_t equal = ~(((v & kLow7) + kLow7) | v) & kHigh;  // high bit of each zero byte
    bits |= (((equal >> 7) * 0x0102040810204080ULL) >> 56) << (8 * i);
  }
  return bits;
#endif
}

// Bits of `open` that join a set bit of `g` (all within `open`) by a run
// of set bits downwards: doubling shifts, each pass twice as far.
std::uint64_t SpreadDown(std::uint64_t g, std::uint64_t open) {
  std::uint64_t p = open;
  g |= p & (g >> 1), p &= p >> 1;
  g |= p & (g >> 2), p &= p >> 2;
  g |= p & (g >> 4), p &= p >> 4;
  g |= p & (g >> 8), p &= p >> 8;
  g |= p & (g >> 16), p &= p >> 16;
  return g | (p & (g >> 32));
}

// Whether any colour of the tile is `c`.
bool TileHas(const Tile& tile, std::uint8_t c) {
  for (std::uint64_t row : tile.key())
    for (int k = 0; k < 8; ++k)
      if (static_cast<std::uint8_t>(row >> (8 * k)) == c) return true;
  return false;
}

// The runs of set bits, into `runs`; -1 when there are more than `limit`.
int FindRuns(const Bits& bits, Screen::Run* runs, int limit) {
  int n = 0;
  for (int w = 0; w < kWords; ++w) {
    std::uint64_t b = bits[static_cast<std::size_t>(w)];
    while (b != 0) {
      const int start = w * 64 + std::countr_zero(b);
      // The run's end: the first clear bit after its start, words on.
      int end_word = w;
      std::uint64_t clear = ~b & (~std::uint64_t{0} << (start % 64));
      while (clear == 0 && ++end_word < kWords) clear = ~bits[static_cast<std::size_t>(end_word)];
      const int end = end_word < kWords ? end_word * 64 + std::countr_zero(clear) : kWidth;
      if (n == limit) return -1;
      runs[n++] = Screen::Run{static_cast<std::int16_t>(start), static_cast<std::int16_t>(end - 1)};
      if (end >= kWidth) return n;
      w = end / 64;
      b = bits[static_cast<std::size_t>(w)] & (~std::uint64_t{0} << (end % 64));
    }
  }
  return n;
}

// The runs of `bits` into `runs` (-1 when there are more than the scratch
// holds), and for a row of many runs whether all between its first and last
// pixel that is not in the region is of the border colour: then the row can
// be painted by colour (false for a row of few runs). `open(w)` gives word
// w of the row's open bits.
template <typename Open>
int SummariseRow(const Bits& region, int w0, int w1, Screen::Run* runs, bool* walls_between, Open open) {
  const int count = FindRuns(region, runs, FloodScratch::kMaxRuns);
  *walls_between = false;
  if (count >= 0) return count;
  int first_word = kWords, last_word = -1;
  for (int w = w0; w <= w1; ++w)
    if (region[static_cast<std::size_t>(w)] != 0) first_word = std::min(first_word, w), last_word = w;
  bool walls = true;
  for (int w = first_word; w <= last_word && walls; ++w) {
    const std::uint64_t bits = region[static_cast<std::size_t>(w)];
    std::uint64_t span = ~std::uint64_t{0};
    if (w == first_word) span &= ~std::uint64_t{0} << std::countr_zero(region[static_cast<std::size_t>(first_word)]);
    if (w == last_word) span &= ~std::uint64_t{0} >> std::countl_zero(region[static_cast<std::size_t>(last_word)]);
    walls = (open(w) & span) == bits;
  }
  *walls_between = walls;
  return count;
}

// The whole open runs of `open` that hold a bit of `seeds` (a subset of
// `open`), words w0 to w1: upwards by addition, whose carry runs through a
// run of set bits, then downwards by doubling shifts.
Bits SpreadRuns(const Bits& open, const Bits& seeds, int w0, int w1) {
  Bits up{};
  std::uint64_t carry = 0;
  for (int w = w0; w <= w1; ++w) {
    const auto k = static_cast<std::size_t>(w);
    const std::uint64_t o = open[k], x = seeds[k] | (carry & o);
    up[k] = (((o + x) ^ o) & o) | x;
    carry = up[k] >> 63;
  }
  carry = 0;
  for (int w = w1; w >= w0; --w) {
    const auto k = static_cast<std::size_t>(w);
    const std::uint64_t o = open[k];
    std::uint64_t g = up[k] | ((carry << 63) & o);
    if ((o & ~g & (g >> 1)) != 0) g = SpreadDown(g, o);
    up[k] = g;
    carry = g & 1;
  }
  return up;
}

// Bands are worth their search when they are few against the rows.
constexpr int BandLimit(int rows) { return rows / 4 + 1; }

// The viewport's rows as bands, from the screen's pixels; false, and no
// bands, when there would be more than BandLimit.
bool BuildBands(const Screen& screen, const Rect& v, std::uint8_t wall, const Bits& columns, FloodScratch& f) {
  const int w0 = v.x0 / 64, w1 = v.x1 / 64;
  const auto words = static_cast<std::size_t>(w1 - w0 + 1) * sizeof(std::uint64_t);
  f.bands.clear();
  for (int y = v.y0; y <= v.y1; ++y) {
    Bits open{};
    for (int w = w0; w <= w1; ++w) {
      const auto k = static_cast<std::size_t>(w);
      open[k] = ~EqualBits(screen.Row(y) + 64 * w, wall) & columns[k];
    }
    if (f.bands.empty() || std::memcmp(&open[static_cast<std::size_t>(w0)],
                                       &f.bands.back().open[static_cast<std::size_t>(w0)], words) != 0) {
      if (static_cast<int>(f.bands.size()) == BandLimit(v.y1 - v.y0 + 1)) {
        f.bands.clear();
        return false;
      }
      f.bands.emplace_back();
      f.bands.back().first = y;
      f.bands.back().open = open;
    }
    f.bands.back().last = y;
    f.band_of[static_cast<std::size_t>(y)] = static_cast<std::int16_t>(f.bands.size() - 1);
  }
  return true;
}

// The region of `seed` (in band seed_band) over the bands, as each band's
// region bits; returns the first and last band it reaches. Passes from band
// to band only through the columns of `inner`.
std::pair<int, int> SearchBands(FloodScratch& f, std::size_t seed_band, const Bits& seed, const Bits& inner, int w0,
                                int w1) {
  if (++f.band_fill == 0) {
    for (FloodScratch::Band& b : f.bands) b.fill = 0;
    f.band_fill = 1;
  }
  auto set_up = [&](FloodScratch::Band& b) {
    if (b.fill == f.band_fill) return;
    b.fill = f.band_fill;
    b.region = Bits{};
    b.pending = Bits{};
    b.queued = false;
  };
  set_up(f.bands[seed_band]);
  f.bands[seed_band].pending = seed;
  f.bands[seed_band].queued = true;
  f.band_stack.assign(1, static_cast<int>(seed_band));
  int top = static_cast<int>(seed_band), bottom = top;
  while (!f.band_stack.empty()) {
    FloodScratch::Band& b = f.bands[static_cast<std::size_t>(f.band_stack.back())];
    const int index = f.band_stack.back();
    f.band_stack.pop_back();
    b.queued = false;
    const Bits found = SpreadRuns(b.open, b.pending, w0, w1);
    b.pending = Bits{};
    Bits added{};
    bool any = false;
    for (int w = w0; w <= w1; ++w) {
      const auto k = static_cast<std::size_t>(w);
      added[k] = found[k] & ~b.region[k];
      b.region[k] |= added[k];
      any = any || added[k] != 0;
    }
    if (!any) continue;
    top = std::min(top, index);
    bottom = std::max(bottom, index);
    for (const int n : {index - 1, index + 1}) {
      if (n < 0 || n >= static_cast<int>(f.bands.size())) continue;
      FloodScratch::Band& next = f.bands[static_cast<std::size_t>(n)];
      set_up(next);
      bool reached = false;
      for (int w = w0; w <= w1; ++w) {
        const auto k = static_cast<std::size_t>(w);
        const std::uint64_t t = added[k] & inner[k] & next.open[k] & ~next.region[k];
        next.pending[k] |= t;
        reached = reached || t != 0;
      }
      if (reached && !next.queued) {
        next.queued = true;
        f.band_stack.push_back(n);
      }
    }
  }
  return {top, bottom};
}

}  // namespace

void Raster::FloodFill(int x, int y, int border) {
  const Rect& v = viewport_;
  const int sx = Tame(x) + v.x0, sy = Tame(y) + v.y0;
  const auto wall = static_cast<std::uint8_t>(border & 15);
  if (!viewport_on_ || !v.Contains(sx, sy) || screen_.At(sx, sy) == wall) return;
  if (LaysOnlyBlack()) return FillWithoutTurning(sx, sy, wall);
  if (!flood_) {
    flood_.reset(new FloodScratch);
    flood_->rows.reserve(kHeight);
    flood_->bands.reserve(kHeight);
    flood_->band_stack.reserve(kHeight);
  }
  FloodScratch& f = *flood_;
  FloodScratch::Last& last = f.last;
  const std::uint64_t seed_bit = std::uint64_t{1} << (sx % 64);
  // While every fill since the walls last changed has kept them (its
  // pattern holds no border colour) and nothing else has been drawn, the
  // open pixels are those the last fill saw.
  const bool walls_kept = last.valid && last.changes == screen_.changes() && last.wall == wall && last.viewport == v;
  if (!walls_kept) ++f.generation;
  // The same fill again, its seed in the last region: the region is the one
  // found then.
  auto region_of = [&](int row) -> const Bits& {
    return f.banded ? f.bands[static_cast<std::size_t>(f.band_of[static_cast<std::size_t>(row)])].region
                    : f.row[static_cast<std::size_t>(row)].region;
  };
  const bool again = walls_kept && sy >= last.top && sy <= last.bottom &&
                     (region_of(sy)[static_cast<std::size_t>(sx / 64)] & seed_bit) != 0;
  if (!again) {
    f.banded = walls_kept && FindRegionByBands(sx, sy, wall);
    // A region that winds back through the same rows again and again (a
    // serpentine) keeps the row search long, each turn a pass over its
    // rows: past a few passes the walls are worked out as bands after all,
    // whatever changed since the last fill, and the search takes them when
    // they pay.
    if (!f.banded && !FindRegion(sx, sy, wall, kSearchPasses * (v.y1 - v.y0 + 1) + kSearchRows)) {
      f.banded = FindRegionByBands(sx, sy, wall);
      if (!f.banded) FindRegion(sx, sy, wall, -1);
    }
  }
  // A row is painted run by run when it has few, else through its bits.
  auto paint = [&](int row, const Bits& region, int run_count, const Screen::Run* runs, bool walls_between) {
    if (run_count >= 0) screen_.SetRuns(row, runs, run_count, fill_.Row(row));
    else screen_.SetMasked(row, region, fill_.Row(row), walls_between ? wall : -1);
  };
  for (int row = last.top; row <= last.bottom; ++row) {
    const auto r = static_cast<std::size_t>(row);
    if (f.banded) {
      const FloodScratch::Band& b = f.bands[static_cast<std::size_t>(f.band_of[r])];
      paint(row, b.region, b.run_count, b.runs.data(), b.walls_between);
    } else {
      paint(row, f.row[r].region, f.row[r].run_count, f.runs[r].data(), f.row[r].walls_between);
    }
  }
  last.valid = !TileHas(fill_, wall);
  last.changes = screen_.changes();
}

bool Raster::FindRegionByBands(int sx, int sy, std::uint8_t wall) {
  FloodScratch& f = *flood_;
  const Rect& v = viewport_;
  Bits columns{}, inner{};
  SetColumns(columns, v.x0, v.x1);
  SetColumns(inner, v.x0 + 1, v.x1 - 1);
  if (f.bands_generation != f.generation) {
    f.bands_generation = f.generation;
    f.bands_useful = BuildBands(screen_, v, wall, columns, f);
  }
  if (!f.bands_useful) return false;
  const int w0 = v.x0 / 64, w1 = v.x1 / 64;
  const auto seed_band = static_cast<std::size_t>(f.band_of[static_cast<std::size_t>(sy)]);
  // A seed whose run lies in the viewport's first or last column alone does
  // not pass up or down: its region is that pixel, left to the row search.
  Bits seed{};
  seed[static_cast<std::size_t>(sx / 64)] = std::uint64_t{1} << (sx % 64);
  const Bits seed_run = SpreadRuns(f.bands[seed_band].open, seed, w0, w1);
  bool passes = false;
  for (int w = w0; w <= w1; ++w) passes = passes || (seed_run[static_cast<std::size_t>(w)] & inner[static_cast<std::size_t>(w)]) != 0;
  if (!passes) return false;
  const auto [top, bottom] = SearchBands(f, seed_band, seed, inner, w0, w1);
  for (int i = top; i <= bottom; ++i) {
    FloodScratch::Band& b = f.bands[static_cast<std::size_t>(i)];
    b.run_count = SummariseRow(b.region, w0, w1, b.runs.data(), &b.walls_between,
                               [&](int w) { return b.open[static_cast<std::size_t>(w)]; });
  }
  f.last.wall = wall;
  f.last.viewport = v;
  f.last.top = f.bands[static_cast<std::size_t>(top)].first;
  f.last.bottom = f.bands[static_cast<std::size_t>(bottom)].last;
  return true;
}

bool Raster::FindRegion(int sx, int sy, std::uint8_t wall, long budget) {
  FloodScratch& f = *flood_;
  const Rect& v = viewport_;
  if (++f.current == 0) {
    for (FloodScratch::Row& row : f.row) row.fill = 0;
    f.current = 1;
  }
  // The region is found whole before any of it is painted, so a pattern that
  // uses the border colour cannot leak or loop. A pixel is in it when it is
  // open (in the viewport, not the border colour) and joins one that is,
  // beside it in its row, or above or below it but for the viewport's first
  // and last columns, which the terminal does not pass up or down through.
  // Rows are taken as bits, 64 pixels to a word: a row's new seeds spread to
  // the whole open runs that hold them, which seed the rows above and below.
  Bits columns{}, inner{};
  SetColumns(columns, v.x0, v.x1);
  SetColumns(inner, v.x0 + 1, v.x1 - 1);
  const int w0 = v.x0 / 64, w1 = v.x1 / 64;
  auto set_up = [&](int row) {
    const auto r = static_cast<std::size_t>(row);
    if (f.row[r].fill == f.current) return;
    f.row[r].fill = f.current;
    f.row[r].region = Bits{};
    f.row[r].pending = Bits{};
    f.row[r].pending_lo = kWords;
    f.row[r].pending_hi = -1;
    f.row[r].queued = false;
    // A row with no pixel of the border colour (a blank one) is open
    // throughout, found at the speed of memchr.
    f.row[r].computed = 0;
    if (std::memchr(screen_.Row(row) + v.x0, wall, static_cast<std::size_t>(v.x1 - v.x0 + 1)) == nullptr) {
      f.row[r].open = columns;
      f.row[r].computed = 0xFFFF;
    }
  };
  // Else a row's open bits are worked out a word at a time as the search
  // needs them, so a small region reads little more than its own pixels.
  auto open = [&](std::size_t r, int w) {
    const auto k = static_cast<std::size_t>(w);
    if (!((f.row[r].computed >> w) & 1)) {
      f.row[r].computed = static_cast<std::uint16_t>(f.row[r].computed | (1u << w));
      f.row[r].open[k] = ~EqualBits(screen_.Row(static_cast<int>(r)) + 64 * w, wall) & columns[k];
    }
    return f.row[r].open[k];
  };
  auto reach = [&](std::size_t r, int w, std::uint64_t bits) {
    f.row[r].pending[static_cast<std::size_t>(w)] |= bits;
    if (w < f.row[r].pending_lo) f.row[r].pending_lo = static_cast<std::int8_t>(w);
    if (w > f.row[r].pending_hi) f.row[r].pending_hi = static_cast<std::int8_t>(w);
    if (f.row[r].queued) return;
    f.row[r].queued = true;
    f.rows.push_back(static_cast<int>(r));
  };
  set_up(sy);
  reach(static_cast<std::size_t>(sy), sx / 64, std::uint64_t{1} << (sx % 64));
  int top = sy, bottom = sy;
  // A row whose new seeds lie in one word, with runs through them that stay
  // in it (a narrow corridor), is taken in a few steps; and when just one
  // row beside it gains seeds, that row is taken next at once, and so on,
  // so that a region winding through narrow corridors is walked along each
  // rather than pushed and popped a row at a time. 1 when done, 0 when the
  // first row's runs reach another word (it is left to the search below),
  // -1 when the budget ran out.
  auto walk = [&](int row, int w) {
    const auto k = static_cast<std::size_t>(w);
    for (bool first = true;; first = false) {
      const auto r = static_cast<std::size_t>(row);
      FloodScratch::Row& here = f.row[r];
      const std::uint64_t o = open(r, w), x = here.pending[k] & o & ~here.region[k];
      std::uint64_t g = (((o + x) ^ o) & o) | x;
      if ((o & ~g & (g >> 1)) != 0) g = SpreadDown(g, o);
      if (((g >> 63) != 0 && w < w1 && (open(r, w + 1) & 1) != 0) ||
          ((g & 1) != 0 && w > w0 && (open(r, w - 1) >> 63) != 0)) {
        if (first) return 0;
        reach(r, w, 0);  // its seeds are pending already
        return 1;
      }
      here.pending[k] = 0;
      if (g == 0) return 1;
      here.region[k] |= g;
      top = std::min(top, row);
      bottom = std::max(bottom, row);
      const std::uint64_t passes = g & inner[k];
      int next = -1;
      for (const int n : {row - 1, row + 1}) {
        if (n < v.y0 || n > v.y1) continue;
        set_up(n);
        const auto m = static_cast<std::size_t>(n);
        std::uint64_t t = passes & ~f.row[m].region[k];
        if (t == 0 || (t &= open(m, w)) == 0) continue;
        if (f.row[m].queued || next >= 0) {
          reach(m, w, t);
        } else {
          f.row[m].pending[k] |= t;
          next = n;
        }
      }
      if (next < 0) return 1;
      if (budget >= 0 && budget-- == 0) return -1;
      row = next;
    }
  };
  Bits up{};
  while (!f.rows.empty()) {
    if (budget >= 0 && budget-- == 0) {
      f.rows.clear();  // the rows' state is set up anew by the next search
      return false;
    }
    const int row = f.rows.back();
    const auto r = static_cast<std::size_t>(row);
    f.rows.pop_back();
    f.row[r].queued = false;
    const int lo = f.row[r].pending_lo, hi = f.row[r].pending_hi;
    f.row[r].pending_lo = kWords;
    f.row[r].pending_hi = -1;
    if (lo == hi) {
      const int walked = walk(row, lo);
      if (walked < 0) {
        f.rows.clear();
        return false;
      }
      if (walked > 0) continue;
    }
    // Upwards: each new seed's run from the seed to its end, by addition,
    // whose carry runs through a run of set bits (and on into the next
    // word when the run reaches the top of this one).
    std::uint64_t carry = 0;
    int end = -1;
    for (int w = lo; w <= w1 && (w <= hi || carry != 0); ++w) {
      const auto k = static_cast<std::size_t>(w);
      const std::uint64_t o = open(r, w);
      const std::uint64_t x = (f.row[r].pending[k] & o & ~f.row[r].region[k]) | (carry & o);
      f.row[r].pending[k] = 0;
      up[k] = (((o + x) ^ o) & o) | x;
      carry = up[k] >> 63;
      if (up[k] != 0) end = w;
    }
    if (end < 0) continue;
    top = std::min(top, row);
    bottom = std::max(bottom, row);
    const int above = row - 1 >= v.y0 ? row - 1 : -1, below = row + 1 <= v.y1 ? row + 1 : -1;
    if (above >= 0) set_up(above);
    if (below >= 0) set_up(below);
    // Downwards: the runs' parts below their lowest seeds, then the whole
    // runs into the region and on to the rows above and below.
    const int beside[2] = {above, below};
    int reach_lo[2] = {kWords, kWords}, reach_hi[2] = {-1, -1};
    carry = 0;
    for (int w = end; w >= w0; --w) {
      const auto k = static_cast<std::size_t>(w);
      if (w < lo && carry == 0) break;
      const std::uint64_t o = open(r, w);
      std::uint64_t g = (w >= lo ? up[k] : 0) | ((carry << 63) & o);
      up[k] = 0;
      if ((o & ~g & (g >> 1)) != 0) g = SpreadDown(g, o);
      carry = g & 1;
      if (g == 0) continue;
      f.row[r].region[k] |= g;
      const std::uint64_t passes = g & inner[k];
      for (int side = 0; side < 2; ++side) {
        if (beside[side] < 0) continue;
        const auto n = static_cast<std::size_t>(beside[side]);
        std::uint64_t t = passes & ~f.row[n].region[k];
        if (t == 0 || (t &= open(n, w)) == 0) continue;
        f.row[n].pending[k] |= t;
        reach_lo[side] = w;
        if (reach_hi[side] < 0) reach_hi[side] = w;
      }
    }
    for (int side = 0; side < 2; ++side) {
      if (reach_hi[side] < 0) continue;
      const auto n = static_cast<std::size_t>(beside[side]);
      f.row[n].pending_lo = static_cast<std::int8_t>(std::min<int>(f.row[n].pending_lo, reach_lo[side]));
      f.row[n].pending_hi = static_cast<std::int8_t>(std::max<int>(f.row[n].pending_hi, reach_hi[side]));
      if (!f.row[n].queued) {
        f.row[n].queued = true;
        f.rows.push_back(beside[side]);
      }
    }
  }
  for (int row = top; row <= bottom; ++row) {
    const auto r = static_cast<std::size_t>(row);
    f.row[r].run_count = SummariseRow(f.row[r].region, w0, w1, f.runs[r].data(), &f.row[r].walls_between,
                                      [&](int w) { return open(r, w); });
  }
  f.last.wall = wall;
  f.last.viewport = v;
  f.last.top = top;
  f.last.bottom = bottom;
  return true;
}

}  // namespace glidebar::player
