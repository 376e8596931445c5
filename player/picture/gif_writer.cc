// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/picture/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace glidebar::player {
namespace {

// The colour index of pixels a frame leaves as they were, in a colour map
// of 32: the palette's 16, then this one.
constexpr std::uint8_t kTransparent = 16;

ColorMapObject* MakeMap(const std::array<std::uint8_t, 16>& palette, bool transparent) {
  GifColorType colors[32] = {};
  for (int i = 0; i < 16; ++i) {
    Rgb c = MasterColor(palette[i]);
    colors[i] = GifColorType{c.r, c.g, c.b};
  }
  return GifMakeMapObject(transparent ? 32 : 16, colors);
}

int ToOutput(GifFileType* gif, const GifByteType* bytes, int size) {
  auto* out = static_cast<OutputFile*>(gif->UserData);
  return out->Write(bytes, static_cast<std::size_t>(size)) ? size : 0;
}

}  // namespace

GifWriter::GifWriter(OutputFile& out, Geometry geometry)
    : out_(out),
      geometry_(geometry),
      last_(static_cast<std::size_t>(kWidth) * kHeight, 0),
      last_palette_(kDefaultPalette) {
  int code = 0;
  gif_ = EGifOpen(&out_, ToOutput, &code);
  if (gif_ == nullptr) {
    error_ = std::string("GIF: ") + GifErrorString(code);
    return;
  }
  EGifSetGifVersion(gif_, true);
  ColorMapObject* map = MakeMap(kDefaultPalette, false);
  if (EGifPutScreenDesc(gif_, geometry_.width(), geometry_.height(), 4, 0, map) == GIF_ERROR)
    Fail("screen", gif_->Error);
  GifFreeMapObject(map);
  // Loop for ever.
  static const GifByteType kLoop[] = {1, 0, 0};
  if (error_.empty() &&
      (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
       EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
       EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR))
    Fail("loop", gif_->Error);
}

GifWriter::~GifWriter() {
  if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
}

std::string GifWriter::error() const { return out_.error().empty() ? error_ : out_.error(); }

void GifWriter::Fail(const char* what, int code) {
  if (error_.empty()) error_ = std::string("GIF ") + what + ": " + GifErrorString(code);
}

void GifWriter::Frame(const Screen& screen, double time) {
  if (!error().empty() || gif_ == nullptr) return;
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

// The smallest rectangle of `area` that holds every pixel not kept.
template <bool kSamePalette>
Rect ChangedIn(const Kept<kSamePalette>& kept, Rect area) {
  Rect box = Rect::None();
  const std::size_t w = static_cast<std::size_t>(area.x1 - area.x0 + 1);
  for (int y = area.y0; y <= area.y1; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * kWidth + area.x0;
    if (kSamePalette && std::memcmp(kept.now + row, kept.last + row, w) == 0) continue;
    int x0 = area.x0, x1 = area.x1;
    while (x0 <= x1 && kept(row + (x0 - area.x0))) ++x0;
    if (x0 > x1) continue;
    while (kept(row + (x1 - area.x0))) --x1;
    box.x0 = std::min(box.x0, x0), box.x1 = std::max(box.x1, x1);
    box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
  }
  return box;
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
    for (std::size_t i = row + box.x0 + 1; i <= row + box.x1; ++i) {
      const bool kept_here = kept(i), kept_before = kept(i - 1);
      const bool differ = kept.now[i] != kept.now[i - 1];
      plain += differ;
      transparent += (kept_here != kept_before) | (!kept_here & differ);
    }
  }
  return transparent < plain;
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
    if (!p.transparent) {
      std::memcpy(out, kept.now + row, static_cast<std::size_t>(p.w));
      continue;
    }
    // Without branches: which pixels were kept follows no pattern.
    for (int x = 0; x < p.w; ++x) {
      const std::uint8_t keep = static_cast<std::uint8_t>(-static_cast<int>(kept(row + x)));
      out[x] = static_cast<std::uint8_t>((kept.now[row + x] & ~keep) | (kTransparent & keep));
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
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.DelayTime = delay_cs;
  gcb.TransparentColor = frame.transparent ? kTransparent : NO_TRANSPARENT_COLOR;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_ERROR) return Fail("frame", gif_->Error);
  ColorMapObject* map =
      frame.palette == kDefaultPalette && !frame.transparent ? nullptr : MakeMap(frame.palette, frame.transparent);
  // giflib keeps a copy of each frame's own colour map and lets go of it
  // only when the next frame brings one: a frame without one must free the
  // copy itself.
  if (map == nullptr && gif_->Image.ColorMap != nullptr) {
    GifFreeMapObject(gif_->Image.ColorMap);
    gif_->Image.ColorMap = nullptr;
  }
  const int s = geometry_.scale;
  const int top = geometry_.FirstRow(frame.y0);
  const int height = geometry_.FirstRow(frame.y0 + frame.h) - top;
  int rc = EGifPutImageDesc(gif_, frame.x0 * s, top, frame.w * s, height, false, map);
  if (map != nullptr) GifFreeMapObject(map);
  if (rc == GIF_ERROR) return Fail("frame", gif_->Error);
  std::vector<GifPixelType> row(static_cast<std::size_t>(frame.w) * s);
  for (int y = 0; y < frame.h; ++y) {
    const std::uint8_t* src = &frame.pixels[static_cast<std::size_t>(y) * frame.w];
    if (s == 1) {
      std::memcpy(row.data(), src, row.size());
    } else {
      for (int x = 0; x < frame.w; ++x) std::fill_n(&row[static_cast<std::size_t>(x) * s], s, src[x]);
    }
    const int repeats = geometry_.FirstRow(frame.y0 + y + 1) - geometry_.FirstRow(frame.y0 + y);
    for (int k = 0; k < repeats; ++k) {
      if (EGifPutLine(gif_, row.data(), static_cast<int>(row.size())) == GIF_ERROR) return Fail("pixels", gif_->Error);
    }
  }
}

void GifWriter::Finish(double) {
  if (gif_ == nullptr) return;
  if (error().empty() && pending_.present) Write(pending_, kFinalDelayCs);
  pending_.present = false;
  if (error().empty() && !comment_.empty() && EGifPutComment(gif_, comment_.c_str()) == GIF_ERROR)
    Fail("comment", gif_->Error);
  int code = 0;
  if (EGifCloseFile(gif_, &code) == GIF_ERROR && error_.empty())
    error_ = std::string("GIF close: ") + GifErrorString(code);
  gif_ = nullptr;
}

}  // namespace glidebar::player
