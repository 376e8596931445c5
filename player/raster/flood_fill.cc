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

// Word w of a row of bits.
inline std::uint64_t& Word(Bits& bits, int w) { return bits[static_cast<std::size_t>(w)]; }
inline std::uint64_t Word(const Bits& bits, int w) { return bits[static_cast<std::size_t>(w)]; }

struct FloodScratch {
  // What the search keeps for each row, together so that a row's work
  // touches one block of memory.
  struct Row {
    Bits open;                           // in the viewport and not the border colour
    Bits region;                         // found to be in the region
    Bits pending;                        // reached from a row beside, not yet spread
    std::uint16_t computed;              // the words of `open` worked out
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

  // The spans a fill enters within its region, when the region holds
  // pixels that already show what the fill lays (SpanFill).
  std::array<Bits, kHeight> entered, seeds;
  std::array<bool, kHeight> span_queued;
  std::vector<int> span_rows;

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

  // Screen row y's state and runs, band i, and the band that holds viewport
  // row y.
  Row& RowAt(int y) { return row[static_cast<std::size_t>(y)]; }
  Screen::Run* RunsAt(int y) { return runs[static_cast<std::size_t>(y)].data(); }
  Band& BandAt(int i) { return bands[static_cast<std::size_t>(i)]; }
  Band& BandOfRow(int y) { return BandAt(band_of[static_cast<std::size_t>(y)]); }
};

void FloodScratchDelete::operator()(FloodScratch* scratch) const { delete scratch; }

namespace {

void SetColumns(Bits& bits, int x0, int x1) {
  for (int x = x0; x <= x1;) {
    const int w = x / 64, lo = x % 64, hi = std::min(63, x1 - w * 64);
    const std::uint64_t ones = hi - lo == 63 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (hi - lo + 1)) - 1) << lo;
    Word(bits, w) |= ones;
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

// Bit k set where p[k] == q[k], for 64 pixels.
std::uint64_t SameBits(const std::uint8_t* p, const std::uint8_t* q) {
#if defined(__SSE2__)
  auto sixteen = [&](int i) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i));
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))};
  };
  return sixteen(0) | (sixteen(1) << 16) | (sixteen(2) << 32) | (sixteen(3) << 48);
#else
  std::uint64_t bits = 0;
  for (int k = 0; k < 64; ++k) bits |= std::uint64_t{p[k] == q[k]} << k;
  return bits;
#endif
}

// Bits of `open` from each set bit of `seeds` (all within `open`) up to the
// end of its run of set bits: the carry of an addition runs through a run
// of set bits.
constexpr std::uint64_t SpreadUp(std::uint64_t seeds, std::uint64_t open) {
  return (((open + seeds) ^ open) & open) | seeds;
}

// Bits of `open` that join a set bit of `g` (all within `open`) by a run
// of set bits downwards: doubling shifts, each pass twice as far.
std::uint64_t SpreadDownByShifts(std::uint64_t g, std::uint64_t open) {
  std::uint64_t p = open;
  g |= p & (g >> 1), p &= p >> 1;
  g |= p & (g >> 2), p &= p >> 2;
  g |= p & (g >> 4), p &= p >> 4;
  g |= p & (g >> 8), p &= p >> 8;
  g |= p & (g >> 16), p &= p >> 16;
  return g | (p & (g >> 32));
}

// The same, at the cost of a test where no run goes on below a bit of `g`.
inline std::uint64_t SpreadDown(std::uint64_t g, std::uint64_t open) {
  return (open & ~g & (g >> 1)) == 0 ? g : SpreadDownByShifts(g, open);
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
    std::uint64_t b = Word(bits, w);
    while (b != 0) {
      const int start = w * 64 + std::countr_zero(b);
      // The run's end: the first clear bit after its start, words on.
      int end_word = w;
      std::uint64_t clear = ~b & (~std::uint64_t{0} << (start % 64));
      while (clear == 0 && ++end_word < kWords) clear = ~Word(bits, end_word);
      const int end = end_word < kWords ? end_word * 64 + std::countr_zero(clear) : kWidth;
      if (n == limit) return -1;
      runs[n++] = Screen::Run{static_cast<std::int16_t>(start), static_cast<std::int16_t>(end - 1)};
      if (end >= kWidth) return n;
      w = end / 64;
      b = Word(bits, w) & (~std::uint64_t{0} << (end % 64));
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
    if (Word(region, w) != 0) first_word = std::min(first_word, w), last_word = w;
  bool walls = true;
  for (int w = first_word; w <= last_word && walls; ++w) {
    const std::uint64_t bits = Word(region, w);
    std::uint64_t span = ~std::uint64_t{0};
    if (w == first_word) span &= ~std::uint64_t{0} << std::countr_zero(bits);
    if (w == last_word) span &= ~std::uint64_t{0} >> std::countl_zero(bits);
    walls = (open(w) & span) == bits;
  }
  *walls_between = walls;
  return count;
}

// The whole open runs of `open` that hold a bit of `seeds` (a subset of
// `open`), words w0 to w1: upwards by addition, whose carry runs through a
// run of set bits, then downwards by doubling shifts.
Bits SpreadRuns(const Bits& open, const Bits& seeds, int w0, int w1) {
  Bits runs{};
  std::uint64_t carry = 0;
  for (int w = w0; w <= w1; ++w) {
    const std::uint64_t o = Word(open, w);
    Word(runs, w) = SpreadUp(Word(seeds, w) | (carry & o), o);
    carry = Word(runs, w) >> 63;
  }
  carry = 0;
  for (int w = w1; w >= w0; --w) {
    const std::uint64_t o = Word(open, w);
    Word(runs, w) = SpreadDown(Word(runs, w) | ((carry << 63) & o), o);
    carry = Word(runs, w) & 1;
  }
  return runs;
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
    for (int w = w0; w <= w1; ++w) Word(open, w) = ~EqualBits(screen.Row(y) + 64 * w, wall) & Word(columns, w);
    if (f.bands.empty() || std::memcmp(&Word(open, w0), &Word(f.bands.back().open, w0), words) != 0) {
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
std::pair<int, int> SearchBands(FloodScratch& f, int seed_band, const Bits& seed, const Bits& inner, int w0, int w1) {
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
  set_up(f.BandAt(seed_band));
  f.BandAt(seed_band).pending = seed;
  f.BandAt(seed_band).queued = true;
  f.band_stack.assign(1, seed_band);
  int top = seed_band, bottom = top;
  while (!f.band_stack.empty()) {
    const int index = f.band_stack.back();
    FloodScratch::Band& b = f.BandAt(index);
    f.band_stack.pop_back();
    b.queued = false;
    const Bits found = SpreadRuns(b.open, b.pending, w0, w1);
    b.pending = Bits{};
    Bits added{};
    bool any = false;
    for (int w = w0; w <= w1; ++w) {
      Word(added, w) = Word(found, w) & ~Word(b.region, w);
      Word(b.region, w) |= Word(added, w);
      any = any || Word(added, w) != 0;
    }
    if (!any) continue;
    top = std::min(top, index);
    bottom = std::max(bottom, index);
    for (const int n : {index - 1, index + 1}) {
      if (n < 0 || n >= static_cast<int>(f.bands.size())) continue;
      FloodScratch::Band& next = f.BandAt(n);
      set_up(next);
      bool reached = false;
      for (int w = w0; w <= w1; ++w) {
        const std::uint64_t t = Word(added, w) & Word(inner, w) & Word(next.open, w) & ~Word(next.region, w);
        Word(next.pending, w) |= t;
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

// Whether a pixel of the region, rows top to bottom (region(y) gives row
// y's bits), already shows what the tile lays there.
template <typename RegionOf>
bool AnyLooksFilled(const Screen& screen, const Tile& tile, int top, int bottom, int w0, int w1, RegionOf region) {
  for (int y = top; y <= bottom; ++y) {
    const Bits& r = region(y);
    for (int w = w0; w <= w1; ++w)
      if (Word(r, w) != 0 && (Word(r, w) & SameBits(screen.Row(y) + 64 * w, tile.Row(y) + 64 * w)) != 0) return true;
  }
  return false;
}

// The terminal's fill within the region found: it takes the seed's run of
// the region, and a run above or below one taken (beside it but for the
// viewport's first and last columns) only from a pixel that does not
// already show what the tile lays there, so a line across the region that
// already looks filled stops it. The runs taken are left in f.entered.
template <typename RegionOf>
void SpanFill(FloodScratch& f, const Screen& screen, const Tile& tile, const Rect& v, int sx, int sy, int top,
              int bottom, RegionOf region) {
  const int w0 = v.x0 / 64, w1 = v.x1 / 64;
  auto entered = [&](int y) -> Bits& { return f.entered[static_cast<std::size_t>(y)]; };
  auto seeds = [&](int y) -> Bits& { return f.seeds[static_cast<std::size_t>(y)]; };
  auto queued = [&](int y) -> bool& { return f.span_queued[static_cast<std::size_t>(y)]; };
  Bits inner{};
  SetColumns(inner, v.x0 + 1, v.x1 - 1);
  for (int y = top; y <= bottom; ++y) entered(y) = Bits{}, seeds(y) = Bits{}, queued(y) = false;
  Word(seeds(sy), sx / 64) = std::uint64_t{1} << (sx % 64);
  queued(sy) = true;
  f.span_rows.assign(1, sy);
  while (!f.span_rows.empty()) {
    const int y = f.span_rows.back();
    f.span_rows.pop_back();
    queued(y) = false;
    const Bits found = SpreadRuns(region(y), seeds(y), w0, w1);
    seeds(y) = Bits{};
    Bits added{};
    bool any = false;
    for (int w = w0; w <= w1; ++w) {
      Word(added, w) = Word(found, w) & ~Word(entered(y), w);
      Word(entered(y), w) |= Word(added, w);
      any = any || Word(added, w) != 0;
    }
    if (!any) continue;
    for (const int n : {y - 1, y + 1}) {
      if (n < top || n > bottom) continue;
      bool reached = false;
      for (int w = w0; w <= w1; ++w) {
        std::uint64_t t = Word(added, w) & Word(inner, w) & Word(region(n), w) & ~Word(entered(n), w);
        if (t != 0) t &= ~SameBits(screen.Row(n) + 64 * w, tile.Row(n) + 64 * w);
        Word(seeds(n), w) |= t;
        reached = reached || t != 0;
      }
      if (reached && !queued(n)) {
        queued(n) = true;
        f.span_rows.push_back(n);
      }
    }
  }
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
  const bool again = walls_kept && sy >= last.top && sy <= last.bottom &&
                     (Word(f.banded ? f.BandOfRow(sy).region : f.RowAt(sy).region, sx / 64) & seed_bit) != 0;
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
  auto region_of = [&](int row) -> const Bits& { return f.banded ? f.BandOfRow(row).region : f.RowAt(row).region; };
  // A region none of whose pixels already looks filled is taken whole;
  // else the fill takes the runs it reaches from pixels that do not.
  if (AnyLooksFilled(screen_, fill_, last.top, last.bottom, v.x0 / 64, v.x1 / 64, region_of)) {
    SpanFill(f, screen_, fill_, v, sx, sy, last.top, last.bottom, region_of);
    for (int row = last.top; row <= last.bottom; ++row)
      screen_.SetMasked(row, f.entered[static_cast<std::size_t>(row)], fill_.Row(row));
  } else {
    for (int row = last.top; row <= last.bottom; ++row) {
      if (f.banded) {
        const FloodScratch::Band& b = f.BandOfRow(row);
        paint(row, b.region, b.run_count, b.runs.data(), b.walls_between);
      } else {
        const FloodScratch::Row& r = f.RowAt(row);
        paint(row, r.region, r.run_count, f.RunsAt(row), r.walls_between);
      }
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
  const int seed_band = f.band_of[static_cast<std::size_t>(sy)];
  // A seed whose run lies in the viewport's first or last column alone does
  // not pass up or down: its region is that pixel, left to the row search.
  Bits seed{};
  Word(seed, sx / 64) = std::uint64_t{1} << (sx % 64);
  const Bits seed_run = SpreadRuns(f.BandAt(seed_band).open, seed, w0, w1);
  bool passes = false;
  for (int w = w0; w <= w1; ++w) passes = passes || (Word(seed_run, w) & Word(inner, w)) != 0;
  if (!passes) return false;
  const auto [top, bottom] = SearchBands(f, seed_band, seed, inner, w0, w1);
  for (int i = top; i <= bottom; ++i) {
    FloodScratch::Band& b = f.BandAt(i);
    b.run_count =
        SummariseRow(b.region, w0, w1, b.runs.data(), &b.walls_between, [&](int w) { return Word(b.open, w); });
  }
  f.last.wall = wall;
  f.last.viewport = v;
  f.last.top = f.BandAt(top).first;
  f.last.bottom = f.BandAt(bottom).last;
  return true;
}

namespace {

// The row search of a flood fill. The region is found whole before any of
// it is painted, so a pattern that uses the border colour cannot leak or
// loop. A pixel is in it when it is open (in the viewport, not the border
// colour) and joins one that is, beside it in its row, or above or below it
// but for the viewport's first and last columns, which the terminal does
// not pass up or down through. Rows are taken as bits, 64 pixels to a word:
// a row's new seeds spread to the whole open runs that hold them, which
// seed the rows above and below.
class RowSearch {
 public:
  // A search of `screen` in viewport `v` for the region bounded by colour
  // `wall`, that may take `budget` rows (-1 for no bound).
  RowSearch(FloodScratch& f, const Screen& screen, const Rect& v, std::uint8_t wall, long budget)
      : f_(f), screen_(screen), v_(v), wall_(wall), budget_(budget), w0_(v.x0 / 64), w1_(v.x1 / 64) {
    SetColumns(columns_, v.x0, v.x1);
    SetColumns(inner_, v.x0 + 1, v.x1 - 1);
  }

  // Finds the region of screen pixel (sx, sy), which is open, into the
  // scratch, with its runs and the rows it spans; false, with nothing
  // found, when the budget runs out first.
  bool Find(int sx, int sy);

 private:
  // How a walk along a corridor ended: done; the first row's runs reach
  // another word, left to TakeRow; or the budget ran out.
  enum class Walk { kDone, kWide, kOutOfBudget };
  // A row beside the one taken, and the words in which it gained seeds.
  struct Beside {
    int y;  // -1 when outside the viewport
    int lo = kWords, hi = -1;
  };

  FloodScratch::Row& Row(int y) { return f_.RowAt(y); }
  void StartFill();
  void SetUp(int y);
  std::uint64_t Open(int y, int w);
  void Queue(int y, int lo, int hi);
  // Counts one row taken against the budget; true when there was none left.
  bool Spent() { return budget_ >= 0 && budget_-- == 0; }
  // Ends a search whose budget ran out.
  bool GiveUp() {
    f_.rows.clear();  // the rows' state is set up anew by the next search
    return false;
  }
  void Include(int y) {
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y);
  }
  Walk WalkCorridor(int y, int w);
  bool LeavesWord(int y, int w, std::uint64_t runs);
  int PassAlong(int y, int w, std::uint64_t passes);
  void TakeRow(int y, int lo, int hi);
  int SpreadRowUp(int y, int lo, int hi);
  void SpreadRowDown(int y, int lo, int end, std::array<Beside, 2>& beside);
  void Finish();

  FloodScratch& f_;
  const Screen& screen_;
  const Rect& v_;
  const std::uint8_t wall_;
  long budget_;
  const int w0_, w1_;         // the viewport's words
  Bits columns_{}, inner_{};  // the viewport's columns, and those but its first and last
  Bits up_{};                 // a row's runs upwards from its seeds, zero between rows
  int top_ = 0, bottom_ = 0;  // the rows the region spans
};

bool RowSearch::Find(int sx, int sy) {
  StartFill();
  SetUp(sy);
  Word(Row(sy).pending, sx / 64) |= std::uint64_t{1} << (sx % 64);
  Queue(sy, sx / 64, sx / 64);
  top_ = bottom_ = sy;
  while (!f_.rows.empty()) {
    if (Spent()) return GiveUp();
    const int y = f_.rows.back();
    f_.rows.pop_back();
    FloodScratch::Row& row = Row(y);
    row.queued = false;
    const int lo = row.pending_lo, hi = row.pending_hi;
    row.pending_lo = kWords;
    row.pending_hi = -1;
    const Walk walked = lo == hi ? WalkCorridor(y, lo) : Walk::kWide;
    if (walked == Walk::kOutOfBudget) return GiveUp();
    if (walked == Walk::kWide) TakeRow(y, lo, hi);
  }
  Finish();
  return true;
}

// A new fill number, so that each row is set up anew when first reached.
void RowSearch::StartFill() {
  if (++f_.current != 0) return;
  for (FloodScratch::Row& row : f_.row) row.fill = 0;
  f_.current = 1;
}

// Row y as the search first reaches it: nothing found or pending, and its
// open bits still to be worked out, but for a row with no pixel of the
// border colour (a blank one), open throughout, found at the speed of
// memchr.
inline void RowSearch::SetUp(int y) {
  FloodScratch::Row& row = Row(y);
  if (row.fill == f_.current) return;
  row.fill = f_.current;
  row.region = Bits{};
  row.pending = Bits{};
  row.pending_lo = kWords;
  row.pending_hi = -1;
  row.queued = false;
  row.computed = 0;
  if (std::memchr(screen_.Row(y) + v_.x0, wall_, static_cast<std::size_t>(v_.x1 - v_.x0 + 1)) == nullptr) {
    row.open = columns_;
    row.computed = 0xFFFF;
  }
}

// Word w of row y's open bits, worked out a word at a time as the search
// needs them, so that a small region reads little more than its own pixels.
inline std::uint64_t RowSearch::Open(int y, int w) {
  FloodScratch::Row& row = Row(y);
  if (!((row.computed >> w) & 1)) {
    row.computed = static_cast<std::uint16_t>(row.computed | (1u << w));
    Word(row.open, w) = ~EqualBits(screen_.Row(y) + 64 * w, wall_) & Word(columns_, w);
  }
  return Word(row.open, w);
}

// Row y, whose pending bits lie in words lo to hi besides those it had,
// onto the rows to take.
inline void RowSearch::Queue(int y, int lo, int hi) {
  FloodScratch::Row& row = Row(y);
  row.pending_lo = static_cast<std::int8_t>(std::min<int>(row.pending_lo, lo));
  row.pending_hi = static_cast<std::int8_t>(std::max<int>(row.pending_hi, hi));
  if (row.queued) return;
  row.queued = true;
  f_.rows.push_back(y);
}

// A row whose new seeds lie in word w, with runs through them that stay in
// it (a narrow corridor), is taken in a few steps; and when just one row
// beside it gains seeds, that row is taken next at once, and so on, so that
// a region winding through narrow corridors is walked along each rather
// than pushed and popped a row at a time.
RowSearch::Walk RowSearch::WalkCorridor(int y, int w) {
  for (bool first = true;; first = false) {
    FloodScratch::Row& row = Row(y);
    const std::uint64_t o = Open(y, w);
    const std::uint64_t runs = SpreadDown(SpreadUp(Word(row.pending, w) & o & ~Word(row.region, w), o), o);
    if (LeavesWord(y, w, runs)) {
      if (first) return Walk::kWide;
      Queue(y, w, w);  // its seeds are pending already
      return Walk::kDone;
    }
    Word(row.pending, w) = 0;
    if (runs == 0) return Walk::kDone;
    Word(row.region, w) |= runs;
    Include(y);
    y = PassAlong(y, w, runs & Word(inner_, w));
    if (y < 0) return Walk::kDone;
    if (Spent()) return Walk::kOutOfBudget;
  }
}

// Whether `runs`, in word w of row y, go on into the word to either side.
bool RowSearch::LeavesWord(int y, int w, std::uint64_t runs) {
  return ((runs >> 63) != 0 && w < w1_ && (Open(y, w + 1) & 1) != 0) ||
         ((runs & 1) != 0 && w > w0_ && (Open(y, w - 1) >> 63) != 0);
}

// Seeds `passes`, of word w of row y, in the rows above and below; returns
// the row to walk to next: the first of them that gained seeds and was not
// queued (any other is queued), or -1 for none.
int RowSearch::PassAlong(int y, int w, std::uint64_t passes) {
  int next = -1;
  for (const int n : {y - 1, y + 1}) {
    if (n < v_.y0 || n > v_.y1) continue;
    SetUp(n);
    FloodScratch::Row& row = Row(n);
    std::uint64_t seeds = passes & ~Word(row.region, w);
    if (seeds == 0 || (seeds &= Open(n, w)) == 0) continue;
    Word(row.pending, w) |= seeds;
    if (row.queued || next >= 0) Queue(n, w, w);
    else next = n;
  }
  return next;
}

// Row y's new seeds, pending in words lo to hi: their whole open runs into
// the region, and on to the rows above and below.
void RowSearch::TakeRow(int y, int lo, int hi) {
  const int end = SpreadRowUp(y, lo, hi);
  if (end < 0) return;
  Include(y);
  std::array<Beside, 2> beside{Beside{y - 1 >= v_.y0 ? y - 1 : -1}, Beside{y + 1 <= v_.y1 ? y + 1 : -1}};
  for (const Beside& b : beside)
    if (b.y >= 0) SetUp(b.y);
  SpreadRowDown(y, lo, end, beside);
  for (const Beside& b : beside)
    if (b.hi >= 0) Queue(b.y, b.lo, b.hi);
}

// Upwards: each new seed's run from the seed to its end, into up_ (on into
// the next word when the run reaches the top of this one). Returns the last
// word with bits, -1 for none.
int RowSearch::SpreadRowUp(int y, int lo, int hi) {
  FloodScratch::Row& row = Row(y);
  std::uint64_t carry = 0;
  int end = -1;
  for (int w = lo; w <= w1_ && (w <= hi || carry != 0); ++w) {
    const std::uint64_t o = Open(y, w);
    const std::uint64_t seeds = (Word(row.pending, w) & o & ~Word(row.region, w)) | (carry & o);
    Word(row.pending, w) = 0;
    Word(up_, w) = SpreadUp(seeds, o);
    carry = Word(up_, w) >> 63;
    if (Word(up_, w) != 0) end = w;
  }
  return end;
}

// Downwards from word `end`: the runs' parts below their lowest seeds, then
// the whole runs into the region and, as seeds, into the rows beside.
void RowSearch::SpreadRowDown(int y, int lo, int end, std::array<Beside, 2>& beside) {
  FloodScratch::Row& row = Row(y);
  std::uint64_t carry = 0;
  for (int w = end; w >= w0_ && (w >= lo || carry != 0); --w) {
    const std::uint64_t o = Open(y, w);
    const std::uint64_t runs = SpreadDown((w >= lo ? Word(up_, w) : 0) | ((carry << 63) & o), o);
    Word(up_, w) = 0;
    carry = runs & 1;
    if (runs == 0) continue;
    Word(row.region, w) |= runs;
    const std::uint64_t passes = runs & Word(inner_, w);
    for (Beside& b : beside) {
      if (b.y < 0) continue;
      FloodScratch::Row& next = Row(b.y);
      std::uint64_t seeds = passes & ~Word(next.region, w);
      if (seeds == 0 || (seeds &= Open(b.y, w)) == 0) continue;
      Word(next.pending, w) |= seeds;
      b.lo = w;
      if (b.hi < 0) b.hi = w;
    }
  }
}

// Each row's runs, and the rows and walls the region was found for.
void RowSearch::Finish() {
  for (int y = top_; y <= bottom_; ++y) {
    FloodScratch::Row& row = Row(y);
    row.run_count =
        SummariseRow(row.region, w0_, w1_, f_.RunsAt(y), &row.walls_between, [&](int w) { return Open(y, w); });
  }
  f_.last.wall = wall_;
  f_.last.viewport = v_;
  f_.last.top = top_;
  f_.last.bottom = bottom_;
}

}  // namespace

bool Raster::FindRegion(int sx, int sy, std::uint8_t wall, long budget) {
  return RowSearch(*flood_, screen_, viewport_, wall, budget).Find(sx, sy);
}

}  // namespace glidebar::player
