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
  // A global table of 16 colours (2 to the 3 + 1), 4 bits of colour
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

// Eight pixels at a time, for a frame in the same palette as the one
// before, where comparing colour numbers tells what changed.
std::uint64_t Load(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// 0x80 in each byte where a and b differ, 0 in the others.
std::uint64_t Differ(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t x = a ^ b;
  return (((x & kLow7) + kLow7) | x) & ~kLow7;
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

// The offset of the first byte where a and b differ; n if none does.
std::size_t FirstDiff(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const std::uint64_t x = Load(a + k) ^ Load(b + k);
    if (x != 0) return k + BytesBefore(x);
  }
  while (k < n && a[k] == b[k]) ++k;
  return k;
}

// The offset of the last byte where a and b differ; one must.
std::size_t LastDiff(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t k = n;
  for (; k >= 8; k -= 8) {
    const std::uint64_t x = Load(a + k - 8) ^ Load(b + k - 8);
    if (x != 0) return k - 1 - BytesAfter(x);
  }
  while (a[k - 1] == b[k - 1]) --k;
  return k - 1;
}

// Whether pixel i shows the colour the GIF already shows there. After each
// frame the GIF shows exactly the screen of that frame, so that is the
// last frame's colour number in the last frame's palette; with the palette
// unchanged, the colour numbers alone tell.
template <bool kSamePalette>
struct Kept {
  const std::uint8_t* now;
  const std::uint8_t* last;
  const std::array<std::uint8_t, 16>& palette;
  const std::array<std::uint8_t, 16>& last_palette;
  bool operator()(std::size_t i) const {
    if constexpr (kSamePalette) return now[i] == last[i];
    return palette[now[i]] == last_palette[last[i]];
  }
};

// The span of row `row` (the index of its pixel x0) to x1 that holds
// every pixel not kept: false if there is none.
template <bool kSamePalette>
bool ChangedSpan(const Kept<kSamePalette>& kept, std::size_t row, int& x0, int& x1) {
  const std::size_t w = static_cast<std::size_t>(x1 - x0 + 1);
  if constexpr (kSamePalette) {
    if (std::memcmp(kept.now + row, kept.last + row, w) == 0) return false;
    const int from = x0;
    x0 = from + static_cast<int>(FirstDiff(kept.now + row, kept.last + row, w));
    x1 = from + static_cast<int>(LastDiff(kept.now + row, kept.last + row, w));
    return true;
  }
  const int from = x0;
  while (x0 <= x1 && kept(row + (x0 - from))) ++x0;
  if (x0 > x1) return false;
  while (kept(row + (x1 - from))) --x1;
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

// Of pixels i to end (each after another pixel of the row), how many start
// a new run as they are (`plain`) and with those kept made transparent.
template <bool kSamePalette>
void CountRuns(const Kept<kSamePalette>& kept, std::size_t i, std::size_t end, long& plain, long& transparent) {
  if constexpr (kSamePalette) {
    for (; i + 8 <= end; i += 8) {
      const std::uint64_t changed = Differ(Load(kept.now + i), Load(kept.last + i));
      const std::uint64_t changed_before = Differ(Load(kept.now + i - 1), Load(kept.last + i - 1));
      const std::uint64_t differ = Differ(Load(kept.now + i), Load(kept.now + i - 1));
      plain += std::popcount(differ);
      transparent += std::popcount((changed ^ changed_before) | (changed & differ));
    }
  }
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
  if constexpr (kSamePalette) {
    constexpr std::uint64_t kAll = 0x0101010101010101ull;
    for (; x + 8 <= n; x += 8) {
      const std::uint64_t now = Load(kept.now + i + x);
      const std::uint64_t changed = (Differ(now, Load(kept.last + i + x)) >> 7) * 0xFF;
      const std::uint64_t mixed = (now & changed) | (kAll * kTransparent & ~changed);
      std::memcpy(out + x, &mixed, 8);
    }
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
    TakeInto(pending_, Kept<false>{now, last_.data(), palette, last_palette_}, area, first_);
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
