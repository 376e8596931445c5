// SPDX-License-Identifier: GPL-3.0-or-later
// The play as an animated GIF, written frame by frame: each frame is the
// rectangle of the pixels whose colour changed since the frame before, held
// until the next one tells how long it shows. Where that is smaller, the
// pixels of the rectangle that did not change are transparent (a palette
// change that touches one colour of a busy picture), so a frame costs about
// what it changes. The file is written here, block by block, with the LZW
// coding of lzw.h.
#ifndef GLIDEBAR_PLAYER_PICTURE_GIF_WRITER_H_
#define GLIDEBAR_PLAYER_PICTURE_GIF_WRITER_H_

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "player/files/output_file.h"
#include "player/picture/geometry.h"
#include "player/picture/lzw.h"
#include "player/raster/screen.h"
#include "player/rip/player.h"

namespace glidebar::player {

// How long the last frame of a GIF shows, in hundredths of a second.
inline constexpr int kFinalDelayCs = 300;

// A frame on its way into the GIF: a rectangle of the screen.
struct GifWriterFrame {
  bool present = false;
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint8_t, 16> palette{};
  bool transparent = false;  // the colour past the palette marks pixels kept from before
  double centiseconds = 0;   // when it starts to show, in hundredths of a second
};

class GifWriter : public FrameSink {
 public:
  // Starts the GIF in `out`, which must outlive the writer; once a write
  // to it fails, error() says why and no more is written.
  GifWriter(OutputFile& out, Geometry geometry);
  ~GifWriter() override;
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  void Frame(const Screen& screen, double time) override;
  // The text of a comment extension, written after the last frame (so it
  // may come from the script's end); "" for none.
  void SetComment(std::string text) { comment_ = std::move(text); }
  // Writes the last frame, the comment and the trailer; the output is then complete,
  // for its owner to commit.
  void Finish(double time) override;
  // Empty while all is well.
  std::string error() const;

 private:
  using Pending = GifWriterFrame;
  // Takes the pixels of `area` that show another colour than the GIF does
  // into the pending frame.
  void Take(const Screen& screen, Rect area);
  // Writes a frame that shows for `delay_cs`, 1 to 65535.
  void Write(const Pending& frame, int delay_cs);
  // The frame's pixels, scaled and stretched as the geometry says, through
  // the LZW coder.
  void Code(const Pending& frame);
  // Hands the bytes made so far to the output file.
  void Flush();

  OutputFile& out_;
  Geometry geometry_;
  std::string comment_;
  bool first_ = true;
  bool finished_ = false;
  std::vector<std::uint8_t> bytes_;  // the file's next bytes
  std::vector<std::uint8_t> row_;    // a row of a scaled frame
  LzwEncoder lzw_;
  Pending pending_;
  // The screen the GIF shows after the frames so far: its colour numbers
  // and its palette.
  std::vector<std::uint8_t> last_;
  std::array<std::uint8_t, 16> last_palette_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_PICTURE_GIF_WRITER_H_
