// SPDX-License-Identifier: GPL-3.0-or-later
// The play as an animated GIF, written frame by frame: each frame is the
// screen's changed rectangle, held until the next one tells how long it
// shows.
#ifndef GLIDEBAR_PLAYER_GIF_WRITER_H_
#define GLIDEBAR_PLAYER_GIF_WRITER_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "player/player.h"
#include "player/screen.h"

struct GifFileType;

namespace glidebar::player {

// How long the last frame of a GIF shows, in hundredths of a second.
inline constexpr int kFinalDelayCs = 300;

class GifWriter : public FrameSink {
 public:
  // Opens `path`; on failure error() says why and no frame is written.
  GifWriter(const std::string& path, int scale);
  ~GifWriter() override;
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  void Frame(const Screen& screen, double time) override;
  void Finish(double time) override;
  // Empty while all is well.
  const std::string& error() const { return error_; }

 private:
  struct Pending {
    bool present = false;
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, 16> palette{};
    long centiseconds = 0;
  };
  void Write(const Pending& frame, int delay_cs);
  void Fail(const char* what, int code);

  GifFileType* gif_ = nullptr;
  int scale_;
  std::string error_;
  bool first_ = true;
  Pending pending_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_GIF_WRITER_H_
