// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/picture/gif_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace glidebar::player {
namespace {

// The colour index of pixels a frame leaves as they were, in a colour map
// of 32: the palette's 16, then this one.
constexpr std::uint8_t kTransparent = 16;
// Bytes gathered before they go to the output file.
constexpr std::size_t kFlushAt = 1 << 16;

void Put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// A colour table of 16 colours, or of 32 with the transparent one (and
// the 15 after it, unused) black.
void PutColours(std::vector<std::uint8_t>& out, const std::array<std::uint8_t, 16>& palette, bool transparent) {
  for (std::uint8_t index : palette) {
    const Rgb c = MasterColor(index);
    out.insert(out.end(), {c.r, c.g, c.b});
  }
  if (transparent) out.insert(out.end(), 16 * 3, 0);
}

}  // namespace

GifWriter::GifWriter(OutputFile& out, Geometry geometry)
    : out_(out),
      geometry_(geometry),
      last_(static_cast<std::size_t>(kWidth) * kHeight, 0),
      last_palette_(kDefaultPalette) {
  static const char kHeader[] = "GIF89a";
  bytes_.assign(kHeader, kHeader + 6);
  Put16(bytes_, geometry_.width());
  Put16(bytes_, geometry_.height());
  // A global table of 2 to the 3 + 1 colours, 4 bits of colour
  // resolution; background colour 0, square pixels.
  bytes_.insert(bytes_.end(), {0x80 | (3 << 4) | 3, 0, 0});
  PutColours(bytes_, kDefaultPalette, false);
  // Loop for ever.
  static const std::uint8_t kLoop[] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                       'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
  bytes_.insert(bytes_.end(), std::begin(kLoop), std::end(kLoop));
}

GifWriter::~GifWriter() = default;

std::string GifWriter::error() const { return out_.error(); }

void GifWriter::Flush() {
  if (!bytes_.empty()) out_.Write(bytes_.data(), bytes_.size());
  bytes_.clear();
}

void GifWriter::Frame(const Screen& screen, double time) {
  if (!error().empty() || finished_) return;
  // Times are rounded to hundredths before they are subtracted, so that
  // no rounding error builds up; the delay is capped while it is a double,
  // as a long play's gaps do not fit a GIF's 16 bits (or an int).
  const double cs = std::round(time * 100);
  if (pending_.present) Write(pending_, static_cast<int>(std::clamp(cs - pending_.centiseconds, 1.0, 65535.0)));
  // The first frame paints the whole picture; later ones what changed.
  Rect area = first_ ? Rect{} : screen.dirty();
  Take(screen, area);
  pending_.centiseconds = cs;
  first_ = false;
}

namespace {

// Sixteen pixels at a time, in the compiler's vectors (SSE2 or NEON where
// there are such registers): a lane of a mask is 0xFF or 0.
using Lanes = std::uint8_t __attribute__((vector_size(16)));
constexpr std::size_t kLanes = 16;

Lanes LoadLanes(const std::uint8_t* p) {
  Lanes v;
  std::memcpy(&v, p, kLanes);
  return v;
}

// The two halves of a mask, in memory order.
void Halves(Lanes m, std::uint64_t& lo, std::uint64_t& hi) {
  std::memcpy(&lo, &m, 8);
  std::memcpy(&hi, reinterpret_cast<const std::uint8_t*>(&m) + 8, 8);
}

bool Any(Lanes m) {
  std::uint64_t lo, hi;
  Halves(m, lo, hi);
  return (lo | hi) != 0;
}

// How many bytes of a nonzero word come before its first nonzero one in
// memory, and after its last.
int BytesBefore(std::uint64_t x) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(x) / 8;
  return std::countl_zero(x) / 8;
}
int BytesAfter(std::uint64_t x) {
  if constexpr (std::endian::native == std::endian::little) return std::countl_zero(x) / 8;
  return std::countr_zero(x) / 8;
}

// The first and the last lane set in a mask with one set.
std::size_t FirstLane(Lanes m) {
  std::uint64_t lo, hi;
  Halves(m, lo, hi);
  return lo != 0 ? BytesBefore(lo) : 8 + BytesBefore(hi);
}
std::size_t LastLane(Lanes m) {
  std::uint64_t lo, hi;
  Halves(m, lo, hi);
  return hi != 0 ? 15 - BytesAfter(hi) : 7 - BytesAfter(lo);
}

// Of lanes 0 or 1 each, the sum.
long Sum(Lanes ones) {
  long n = 0;
  for (std::size_t k = 0; k < kLanes; ++k) n += ones[k];
  return n;
}

// Whether pixel i shows the colour the GIF already shows there. After each
// frame the GIF shows exactly the screen of that frame, so that is the
// last frame's colour number in the last frame's palette; with the palette
// unchanged, the colour numbers alone tell. With it changed, a pixel of the
// same number changed just where its slot shows another colour now.
template <bool kSamePalette>
struct Kept {
  const std::uint8_t* now;
  const std::uint8_t* last;
  const std::array<std::uint8_t, 16>& palette;
  const std::array<std::uint8_t, 16>& last_palette;
  std::array<std::uint8_t, 16> changed_slots{};  // with the palette changed
  int changed_count = 0;

  bool operator()(std::size_t i) const {
    if constexpr (kSamePalette) return now[i] == last[i];
    return palette[now[i]] == last_palette[last[i]];
  }
  // The lanes of pixels i to i + 15 that changed.
  Lanes Changed(std::size_t i) const {
    const Lanes n = LoadLanes(now + i);
    const Lanes other = reinterpret_cast<Lanes>(n != LoadLanes(last + i));
    if constexpr (kSamePalette) return other;
    if (Any(other)) {
      Lanes m;
      for (std::size_t k = 0; k < kLanes; ++k) m[k] = (*this)(i + k) ? 0 : 0xFF;
      return m;
    }
    Lanes m = {};
    for (int k = 0; k < changed_count; ++k) m |= reinterpret_cast<Lanes>(n == changed_slots[k]);
    return m;
  }
};

// The span of row `row` (the index of its pixel x0) to x1 that holds
// every pixel not kept: false if there is none.
template <bool kSamePalette>
bool ChangedSpan(const Kept<kSamePalette>& kept, std::size_t row, int& x0, int& x1) {
  const std::size_t w = static_cast<std::size_t>(x1 - x0 + 1);
  if (kSamePalette && std::memcmp(kept.now + row, kept.last + row, w) == 0) return false;
  std::size_t first = 0;
  while (first + kLanes <= w && !Any(kept.Changed(row + first))) first += kLanes;
  if (first + kLanes <= w) {
    first += FirstLane(kept.Changed(row + first));
  } else {
    while (first < w && kept(row + first)) ++first;
    if (first == w) return false;
  }
  std::size_t end = w;  // one past the last
  while (end >= first + kLanes && !Any(kept.Changed(row + end - kLanes))) end -= kLanes;
  if (end >= first + kLanes) {
    end = end - kLanes + LastLane(kept.Changed(row + end - kLanes)) + 1;
  } else {
    while (kept(row + end - 1)) --end;
  }
  x1 = x0 + static_cast<int>(end) - 1;
  x0 += static_cast<int>(first);
  return true;
}

// The smallest rectangle of `area` that holds every pixel not kept.
template <bool kSamePalette>
Rect ChangedIn(const Kept<kSamePalette>& kept, Rect area) {
  Rect box = Rect::None();
  for (int y = area.y0; y <= area.y1; ++y) {
    int x0 = area.x0, x1 = area.x1;
    if (!ChangedSpan(kept, static_cast<std::size_t>(y) * kWidth + area.x0, x0, x1)) continue;
    box.x0 = std::min(box.x0, x0), box.x1 = std::max(box.x1, x1);
    box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
  }
  return box;
}

// Of pixels i to end (each after another pixel of the row, at most a row),
// how many start a new run as they are (`plain`) and with those kept made
// transparent.
template <bool kSamePalette>
void CountRuns(const Kept<kSamePalette>& kept, std::size_t i, std::size_t end, long& plain, long& transparent) {
  // Counted in lanes: a row's 640 pixels add at most 40 to each.
  Lanes plain_ones = {}, transparent_ones = {};
  for (; i + kLanes <= end; i += kLanes) {
    const Lanes changed = kept.Changed(i), changed_before = kept.Changed(i - 1);
    const Lanes differ = reinterpret_cast<Lanes>(LoadLanes(kept.now + i) != LoadLanes(kept.now + i - 1));
    plain_ones += differ & 1;
    transparent_ones += ((changed ^ changed_before) | (changed & differ)) & 1;
  }
  plain += Sum(plain_ones);
  transparent += Sum(transparent_ones);
  for (; i < end; ++i) {
    const bool kept_here = kept(i), kept_before = kept(i - 1);
    const bool differ = kept.now[i] != kept.now[i - 1];
    plain += differ;
    transparent += (kept_here != kept_before) | (!kept_here & differ);
  }
}

// LZW codes a run of one value in few codes, so the form with fewer runs
// is the smaller: the pixels as they are, or with those kept from before
// made transparent (which costs a bit a code more, and a colour map). Every
// fourth row tells well enough, at a quarter of the cost.
template <bool kSamePalette>
bool TransparencyPays(const Kept<kSamePalette>& kept, Rect box) {
  long plain = 0, transparent = 0;
  for (int y = box.y0; y <= box.y1; y += 4) {
    const std::size_t row = static_cast<std::size_t>(y) * kWidth;
    CountRuns(kept, row + box.x0 + 1, row + box.x1 + 1, plain, transparent);
  }
  return transparent < plain;
}

// The `n` pixels from `i` into `out`, those kept as the transparent colour.
template <bool kSamePalette>
void MarkKept(const Kept<kSamePalette>& kept, std::size_t i, std::size_t n, std::uint8_t* out) {
  std::size_t x = 0;
  for (; x + kLanes <= n; x += kLanes) {
    const Lanes changed = kept.Changed(i + x);
    const Lanes mixed = (LoadLanes(kept.now + i + x) & changed) | (kTransparent & ~changed);
    std::memcpy(out + x, &mixed, kLanes);
  }
  // Without branches: which pixels were kept follows no pattern.
  for (; x < n; ++x) {
    const std::uint8_t keep = static_cast<std::uint8_t>(-static_cast<int>(kept(i + x)));
    out[x] = static_cast<std::uint8_t>((kept.now[i + x] & ~keep) | (kTransparent & keep));
  }
}

template <bool kSamePalette>
void TakeInto(GifWriterFrame& p, const Kept<kSamePalette>& kept, Rect area, bool whole) {
  Rect box = whole ? Rect{} : ChangedIn(kept, area);
  if (box.Empty()) box = Rect{0, 0, 0, 0};  // nothing changed: one pixel keeps the time
  p.x0 = box.x0, p.y0 = box.y0, p.w = box.x1 - box.x0 + 1, p.h = box.y1 - box.y0 + 1;
  p.transparent = !whole && TransparencyPays(kept, box);
  p.pixels.resize(static_cast<std::size_t>(p.w) * p.h);
  for (int y = 0; y < p.h; ++y) {
    const std::size_t row = static_cast<std::size_t>(p.y0 + y) * kWidth + p.x0;
    std::uint8_t* out = &p.pixels[static_cast<std::size_t>(y) * p.w];
    if (p.transparent) {
      MarkKept(kept, row, static_cast<std::size_t>(p.w), out);
    } else {
      std::memcpy(out, kept.now + row, static_cast<std::size_t>(p.w));
    }
  }
}

}  // namespace

void GifWriter::Take(const Screen& screen, Rect area) {
  const std::uint8_t* now = screen.pixels().data();
  const std::array<std::uint8_t, 16>& palette = screen.palette();
  pending_.present = true;
  pending_.palette = palette;
  if (palette == last_palette_) {
    TakeInto(pending_, Kept<true>{now, last_.data(), palette, last_palette_}, area, first_);
  } else {
    Kept<false> kept{now, last_.data(), palette, last_palette_};
    for (int slot = 0; slot < 16; ++slot)
      if (palette[slot] != last_palette_[slot])
        kept.changed_slots[kept.changed_count++] = static_cast<std::uint8_t>(slot);
    TakeInto(pending_, kept, area, first_);
  }
  // The GIF now shows this screen: every pixel that changed lies in `area`.
  for (int y = area.y0; y <= area.y1; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * kWidth + area.x0;
    std::memcpy(&last_[row], now + row, static_cast<std::size_t>(area.x1 - area.x0 + 1));
  }
  last_palette_ = palette;
}

void GifWriter::Write(const Pending& frame, int delay_cs) {
  // The control extension: left in place, the delay, the transparent
  // colour if any.
  bytes_.insert(bytes_.end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>((1 << 2) | (frame.transparent ? 1 : 0))});
  Put16(bytes_, delay_cs);
  bytes_.insert(bytes_.end(), {frame.transparent ? kTransparent : std::uint8_t{0}, 0});
  const int s = geometry_.scale;
  const int top = geometry_.FirstRow(frame.y0);
  const int height = geometry_.FirstRow(frame.y0 + frame.h) - top;
  bytes_.push_back(0x2C);
  Put16(bytes_, frame.x0 * s);
  Put16(bytes_, top);
  Put16(bytes_, frame.w * s);
  Put16(bytes_, height);
  // A colour table of its own, unless the global one serves.
  const bool own = frame.transparent || frame.palette != kDefaultPalette;
  bytes_.push_back(!own ? 0 : frame.transparent ? 0x80 | 4 : 0x80 | 3);
  if (own) PutColours(bytes_, frame.palette, frame.transparent);
  Code(frame);
  if (bytes_.size() >= kFlushAt) Flush();
}

void GifWriter::Code(const Pending& frame) {
  lzw_.Begin(frame.transparent ? 5 : 4, &bytes_);
  const int s = geometry_.scale;
  if (s == 1 && !geometry_.aspect) {
    lzw_.Add(frame.pixels.data(), frame.pixels.size());
    lzw_.End();
    return;
  }
  row_.resize(static_cast<std::size_t>(frame.w) * s);
  for (int y = 0; y < frame.h; ++y) {
    const std::uint8_t* src = &frame.pixels[static_cast<std::size_t>(y) * frame.w];
    if (s == 1) {
      std::memcpy(row_.data(), src, row_.size());
    } else {
      for (int x = 0; x < frame.w; ++x) std::fill_n(&row_[static_cast<std::size_t>(x) * s], s, src[x]);
    }
    const int repeats = geometry_.FirstRow(frame.y0 + y + 1) - geometry_.FirstRow(frame.y0 + y);
    for (int k = 0; k < repeats; ++k) lzw_.Add(row_.data(), row_.size());
  }
  lzw_.End();
}

void GifWriter::Finish(double) {
  if (finished_) return;
  finished_ = true;
  if (pending_.present) Write(pending_, kFinalDelayCs);
  pending_.present = false;
  // The comment, up to a NUL, in sub-blocks of at most 255 bytes; then
  // the trailer.
  comment_.resize(std::min(comment_.size(), comment_.find('\0')));
  if (!comment_.empty()) {
    bytes_.insert(bytes_.end(), {0x21, 0xFE});
    for (std::size_t at = 0; at < comment_.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, comment_.size() - at);
      bytes_.push_back(static_cast<std::uint8_t>(n));
      bytes_.insert(bytes_.end(), comment_.begin() + static_cast<std::ptrdiff_t>(at),
                    comment_.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    bytes_.push_back(0);
  }
  bytes_.push_back(0x3B);
  Flush();
}

}  // namespace glidebar::player
