// The play as an animated GIF, written frame by frame: each frame is the
// rectangle of the pixels whose colour changed since the frame before, held
// until the next one tells how long it shows. Where that is smaller, the
// pixels of the rectangle that did not change are transparent (a palette
// change that touches one colour of a busy picture), so a frame costs about
// what it changes.
#ifndef GLIDEBAR_PLAYER_GIF_WRITER_H_
#define GLIDEBAR_PLAYER_GIF_WRITER_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "player/geometry.h"
#include "player/output_file.h"
#include "player/player.h"
#include "player/screen.h"

struct GifFileType;

namespace glidebar::player {

// How long the last frame of a GIF shows, in hundredths of a second.
inline constexpr int kFinalDelayCs = 300;

class GifWriter : public FrameSink {
 public:
  // Starts the GIF in `out`, which must outlive the writer; on failure
  // error() says why and no frame is written.
  GifWriter(OutputFile& out, Geometry geometry);
  ~GifWriter() override;
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  void Frame(const Screen& screen, double time) override;
  // Writes the last frame and the trailer; the output is then complete,
  // for its owner to commit.
  void Finish(double time) override;
  // Empty while all is well.
  std::string error() const;

 private:
  struct Pending {
    bool present = false;
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, 16> palette{};
    bool transparent = false;  // kTransparent marks the pixels kept from before
    long centiseconds = 0;
  };
  // Finds the pixels of `area` that show another colour than the GIF does
  // and takes them into the pending frame.
  void Take(const Screen& screen, Rect area);
  // The smallest rectangle of `area` that holds every pixel whose colour
  // the GIF does not show yet.
  Rect Changed(const std::vector<std::uint8_t>& now, const std::array<std::uint8_t, 16>& palette, Rect area) const;
  // Whether `box` is smaller written with the pixels it keeps transparent.
  bool TransparencyPays(const std::vector<std::uint8_t>& now, const std::array<std::uint8_t, 16>& palette,
                        Rect box) const;
  void Write(const Pending& frame, int delay_cs);
  void Fail(const char* what, int code);

  OutputFile& out_;
  GifFileType* gif_ = nullptr;
  Geometry geometry_;
  std::string error_;
  bool first_ = true;
  Pending pending_;
  // The colour (in the master palette) the GIF shows at each pixel.
  std::vector<std::uint8_t> shown_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_GIF_WRITER_H_
