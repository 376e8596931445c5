#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "player/raster.h"

namespace glidebar::player {

void Raster::FillPolygon(const std::vector<Point>& pts) {
  if (pts.size() < 2) return;
  // Each edge, but the level ones, from its upper end down. It covers the
  // rows from its upper end to just above its lower end, so a vertex that
  // two edges share counts once, and on each row it sits at its upper x
  // plus the row's share of its run, truncated.
  struct Edge {
    int x, y, y_end;  // upper end, and the row below its last
    std::int64_t run;
  };
  std::vector<Edge> edges;
  edges.reserve(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    Point a{Tame(pts[i].first), Tame(pts[i].second)};
    Point b{Tame(pts[(i + 1) % pts.size()].first), Tame(pts[(i + 1) % pts.size()].second)};
    if (a.second == b.second) continue;
    if (a.second > b.second) std::swap(a, b);
    edges.push_back(Edge{a.first, a.second, b.second, std::int64_t(b.first) - a.first});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y < r.y; });
  // Only the viewport's rows are scanned, with the edges that cross them.
  const int bottom = viewport_.y1 - viewport_.y0;
  std::vector<const Edge*> active;
  std::vector<std::int64_t> xs;
  std::size_t next = 0;
  int y = edges.empty() ? 0 : std::max(edges.front().y, 0);
  for (; !edges.empty() && y <= bottom; ++y) {
    while (next < edges.size() && edges[next].y <= y) active.push_back(&edges[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->y_end <= y; }),
                 active.end());
    if (active.empty() && next == edges.size()) break;
    xs.clear();
    for (const Edge* e : active) xs.push_back(e->x + (std::int64_t(y) - e->y) * e->run / (e->y_end - e->y));
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
      FillSpan(y, static_cast<int>(xs[i]), static_cast<int>(xs[i + 1]));
  }
  // The terminal draws no outline in colour 0: the fill's own edge shows.
  if (color_ != 0) Polygon(pts, true);
}

// A row of the screen as bits, bit x % 64 of word x / 64 for column x.
using Bits = std::array<std::uint64_t, kWidth / 64>;

struct FloodScratch {
  std::array<Bits, kHeight> open;     // in the viewport and not the border colour
  std::array<Bits, kHeight> region;   // found to be in the region
  std::array<Bits, kHeight> pending;  // reached from a row beside, not yet spread
  std::array<bool, kHeight> all_open;
  std::array<bool, kHeight> queued;
  std::array<std::uint32_t, kHeight> fill{};  // the fill a row was last set up for
  std::uint32_t current = 0;
  std::vector<int> rows;  // rows with pending bits
};

void FloodScratchDelete::operator()(FloodScratch* scratch) const { delete scratch; }

namespace {

constexpr int kWords = kWidth / 64;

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
  std::uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cc)))} << (16 * i);
  }
  return bits;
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

// The runs of `open` that hold a bit of `seeds` (a subset of it), words
// w0 to w1: upwards by addition, whose carry runs through a run of set bits
// from each seed, then downwards by doubling shifts.
Bits Spread(const Bits& seeds, const Bits& open, int w0, int w1) {
  Bits out{};
  std::uint64_t carry = 0;
  for (int w = w0; w <= w1; ++w) {
    const std::uint64_t f = open[static_cast<std::size_t>(w)];
    const std::uint64_t x = seeds[static_cast<std::size_t>(w)] | (carry & f);
    const std::uint64_t up = (((f + x) ^ f) & f) | x;
    out[static_cast<std::size_t>(w)] = up;
    carry = up >> 63;
  }
  carry = 0;
  for (int w = w1; w >= w0; --w) {
    std::uint64_t p = open[static_cast<std::size_t>(w)];
    std::uint64_t g = out[static_cast<std::size_t>(w)] | ((carry << 63) & p);
    g |= p & (g >> 1), p &= p >> 1;
    g |= p & (g >> 2), p &= p >> 2;
    g |= p & (g >> 4), p &= p >> 4;
    g |= p & (g >> 8), p &= p >> 8;
    g |= p & (g >> 16), p &= p >> 16;
    g |= p & (g >> 32);
    out[static_cast<std::size_t>(w)] = g;
    carry = g & 1;
  }
  return out;
}

// The first set bit at or after column x, or kWidth.
int NextSet(const Bits& bits, int x) {
  for (int w = x / 64; w < kWords; ++w) {
    std::uint64_t b = bits[static_cast<std::size_t>(w)];
    if (w == x / 64) b &= ~std::uint64_t{0} << (x % 64);
    if (b != 0) return w * 64 + std::countr_zero(b);
  }
  return kWidth;
}

int NextClear(const Bits& bits, int x) {
  for (int w = x / 64; w < kWords; ++w) {
    std::uint64_t b = ~bits[static_cast<std::size_t>(w)];
    if (w == x / 64) b &= ~std::uint64_t{0} << (x % 64);
    if (b != 0) return w * 64 + std::countr_zero(b);
  }
  return kWidth;
}

// The number of runs of set bits.
int Runs(const Bits& bits) {
  int runs = 0;
  std::uint64_t below = 0;  // the top bit of the word before
  for (std::uint64_t b : bits) {
    runs += std::popcount(b & ~((b << 1) | below));
    below = b >> 63;
  }
  return runs;
}

// Beyond this many runs in a row, one masked pass paints it faster than a
// copy for each run.
constexpr int kMaxRunsCopied = 8;

}  // namespace

void Raster::FloodFill(int x, int y, int border) {
  const Rect& v = viewport_;
  const int sx = Tame(x) + v.x0, sy = Tame(y) + v.y0;
  const auto wall = static_cast<std::uint8_t>(border & 15);
  if (!viewport_on_ || !v.Contains(sx, sy) || screen_.At(sx, sy) == wall) return;
  if (!flood_) {
    flood_.reset(new FloodScratch);
    flood_->rows.reserve(kHeight);
  }
  FloodScratch& f = *flood_;
  if (++f.current == 0) {
    f.fill.fill(0);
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
    if (f.fill[r] == f.current) return;
    f.fill[r] = f.current;
    f.region[r] = Bits{};
    f.pending[r] = Bits{};
    f.queued[r] = false;
    const std::uint8_t* pixels = screen_.Row(row);
    f.all_open[r] = std::memchr(pixels + v.x0, wall, static_cast<std::size_t>(v.x1 - v.x0 + 1)) == nullptr;
    if (f.all_open[r]) {
      f.open[r] = columns;
      return;
    }
    f.open[r] = Bits{};
    for (int w = w0; w <= w1; ++w)
      f.open[r][static_cast<std::size_t>(w)] = ~EqualBits(pixels + 64 * w, wall) & columns[static_cast<std::size_t>(w)];
  };
  auto queue = [&](int row) {
    if (f.queued[static_cast<std::size_t>(row)]) return;
    f.queued[static_cast<std::size_t>(row)] = true;
    f.rows.push_back(row);
  };
  set_up(sy);
  f.pending[static_cast<std::size_t>(sy)][static_cast<std::size_t>(sx / 64)] |= std::uint64_t{1} << (sx % 64);
  queue(sy);
  int top = sy, bottom = sy;
  while (!f.rows.empty()) {
    const int row = f.rows.back();
    const auto r = static_cast<std::size_t>(row);
    f.rows.pop_back();
    f.queued[r] = false;
    Bits seeds{};
    bool any = false;
    for (int w = w0; w <= w1; ++w) {
      const auto k = static_cast<std::size_t>(w);
      seeds[k] = f.pending[r][k] & f.open[r][k] & ~f.region[r][k];
      f.pending[r][k] = 0;
      any = any || seeds[k] != 0;
    }
    if (!any) continue;
    const Bits grown = f.all_open[r] ? columns : Spread(seeds, f.open[r], w0, w1);
    for (int w = w0; w <= w1; ++w) f.region[r][static_cast<std::size_t>(w)] |= grown[static_cast<std::size_t>(w)];
    top = std::min(top, row);
    bottom = std::max(bottom, row);
    for (const int next : {row - 1, row + 1}) {
      if (next < v.y0 || next > v.y1) continue;
      set_up(next);
      const auto n = static_cast<std::size_t>(next);
      bool reached = false;
      for (int w = w0; w <= w1; ++w) {
        const auto k = static_cast<std::size_t>(w);
        const std::uint64_t t = grown[k] & inner[k] & f.open[n][k] & ~f.region[n][k];
        f.pending[n][k] |= t;
        reached = reached || t != 0;
      }
      if (reached) queue(next);
    }
  }
  for (int row = top; row <= bottom; ++row) PaintRegionRow(row, f.region[static_cast<std::size_t>(row)]);
}

void Raster::PaintRegionRow(int y, const Bits& bits) {
  if (Runs(bits) > kMaxRunsCopied) {
    screen_.SetMasked(y, bits, fill_.Row(y));
    return;
  }
  for (int x = NextSet(bits, 0); x < kWidth;) {
    const int end = NextClear(bits, x);
    screen_.SetRow(y, x, end - 1, fill_.Row(y) + x);
    x = end < kWidth ? NextSet(bits, end) : kWidth;
  }
}

}  // namespace glidebar::player
