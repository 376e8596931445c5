// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/gif_writer.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace glidebar::player {
namespace {

// Encodes screens as a looping animated GIF through giflib, always one frame behind, because a
// frame's delay is known only when the next one arrives. The constructor writes the header, Frame
// writes out the pending frame and copies the new one in its place, and Finish writes the last and
// closes the file. The first failure is kept in error_, after which no more frames are written.
ColorMapObject* MakeMap(const std::array<std::uint8_t, 16>& palette) {
  GifColorType colors[16];
  for (int i = 0; i < 16; ++i) {
    Rgb c = MasterColor(palette[i]);
    colors[i] = GifColorType{c.r, c.g, c.b};
  }
  return GifMakeMapObject(16, colors);
}

}  // namespace

GifWriter::GifWriter(const std::string& path, int scale) : scale_(scale) {
  // Opened here rather than by giflib, so the file gets the usual
  // permissions (giflib would make it readable by its owner only).
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = path + ": " + std::strerror(errno);
    return;
  }
  int code = 0;
  gif_ = EGifOpenFileHandle(fd, &code);
  if (gif_ == nullptr) {
    ::close(fd);
    error_ = path + ": " + GifErrorString(code);
    return;
  }
  // Extension blocks need GIF89, and the version goes out with the screen descriptor, so it is set
  // first.
  EGifSetGifVersion(gif_, true);
  ColorMapObject* map = MakeMap(kDefaultPalette);
  if (EGifPutScreenDesc(gif_, kWidth * scale_, kHeight * scale_, 4, 0, map) == GIF_ERROR)
    Fail("screen", gif_->Error);
  // giflib keeps its own copy of the map, so this one is freed whether or not the call succeeded.
  GifFreeMapObject(map);
  // Loop for ever.
  static const GifByteType kLoop[] = {1, 0, 0};
  if (error_.empty() &&
      (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
       EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
       EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_ERROR ||
       EGifPutExtensionTrailer(gif_) == GIF_ERROR))
    Fail("loop", gif_->Error);
}

GifWriter::~GifWriter() {
  if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
}

void GifWriter::Fail(const char* what, int code) {
  if (error_.empty()) error_ = std::string("GIF ") + what + ": " + GifErrorString(code);
}

void GifWriter::Frame(const Screen& screen, double time) {
  if (!error_.empty() || gif_ == nullptr) return;
  // Absolute times are rounded, not differences, so rounding errors do not add up: frames at 1.004
  // and 1.016 s become 100 and 102, a delay of 2. Frames in the same hundredth still get 1.
  const long cs = std::lround(time * 100);
  if (pending_.present) Write(pending_, static_cast<int>(std::max(1L, cs - pending_.centiseconds)));
  // The part of the screen that changed since the frame before.
  const std::vector<std::uint8_t>& now = screen.pixels();
  Rect r = screen.dirty();
  if (first_) r = Rect{};
  if (r.x1 < r.x0) r = Rect{0, 0, 0, 0};  // nothing changed: one pixel keeps the time
  const int x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
  pending_.present = true;
  pending_.x0 = x0, pending_.y0 = y0, pending_.w = x1 - x0 + 1, pending_.h = y1 - y0 + 1;
  // The pixels are copied because the screen may have changed by the time this frame is written.
  pending_.pixels.resize(static_cast<std::size_t>(pending_.w) * pending_.h);
  for (int y = 0; y < pending_.h; ++y)
    std::memcpy(&pending_.pixels[static_cast<std::size_t>(y) * pending_.w],
                &now[static_cast<std::size_t>(y0 + y) * kWidth + x0], static_cast<std::size_t>(pending_.w));
  pending_.palette = screen.palette();
  pending_.centiseconds = cs;
  first_ = false;
}

void GifWriter::Write(const Pending& frame, int delay_cs) {
  GraphicsControlBlock gcb{};
  // Each frame stays under the next, so a frame needs to carry only its own rectangle.
  gcb.DisposalMode = DISPOSE_DO_NOT;
  // The delay field has 16 bits: a pause of 700 s, 70000 hundredths, is cut to 65535.
  gcb.DelayTime = std::min(delay_cs, 65535);
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_ERROR)
    return Fail("frame", gif_->Error);
  // A null map makes the image use the global one, which holds the default palette.
  ColorMapObject* map = frame.palette == kDefaultPalette ? nullptr : MakeMap(frame.palette);
  int rc = EGifPutImageDesc(gif_, frame.x0 * scale_, frame.y0 * scale_, frame.w * scale_,
                            frame.h * scale_, false, map);
  if (map != nullptr) GifFreeMapObject(map);
  if (rc == GIF_ERROR) return Fail("frame", gif_->Error);
  std::vector<GifPixelType> row(static_cast<std::size_t>(frame.w) * scale_);
  for (int y = 0; y < frame.h; ++y) {
    for (int x = 0; x < frame.w; ++x)
      for (int k = 0; k < scale_; ++k)
        row[static_cast<std::size_t>(x) * scale_ + k] = frame.pixels[static_cast<std::size_t>(y) * frame.w + x];
    // At scale 2 the pixels 5 6 become the row 5 5 6 6, written twice.
    for (int k = 0; k < scale_; ++k) {
      if (EGifPutLine(gif_, row.data(), static_cast<int>(row.size())) == GIF_ERROR)
        return Fail("pixels", gif_->Error);
    }
  }
}

void GifWriter::Finish(double) {
  if (gif_ == nullptr) return;
  if (error_.empty() && pending_.present) Write(pending_, kFinalDelayCs);
  pending_.present = false;
  int code = 0;
  if (EGifCloseFile(gif_, &code) == GIF_ERROR && error_.empty())
    error_ = std::string("GIF close: ") + GifErrorString(code);
  // Cleared even when closing failed, so the destructor does not close it again and later calls do
  // nothing.
  gif_ = nullptr;
}

}  // namespace glidebar::player
