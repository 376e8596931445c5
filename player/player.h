// SPDX-License-Identifier: GPL-3.0-or-later
// Playing a script as it arrives over a modem line: the play's clock, and
// the frames a viewer of the terminal's screen would see.
#ifndef GLIDEBAR_PLAYER_PLAYER_H_
#define GLIDEBAR_PLAYER_PLAYER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "player/parse.h"
#include "player/screen.h"
#include "player/terminal.h"

namespace glidebar::player {

// Receives the frames of a play.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // The screen as it is shown from `time` (seconds into the play) on;
  // screen.dirty() holds what changed since the frame before.
  virtual void Frame(const Screen& screen, double time) = 0;
  // The play ends at `time`.
  virtual void Finish(double time) = 0;
};

// The transfer speed the play's clock follows: 9600 baud, 10 bits a byte.
inline constexpr double kSecondsPerByte = 10.0 / 9600.0;
// Drawing that goes on without pause still shows at least this often.
inline constexpr double kMaxFrameGap = 0.1;

// Plays bytes of a script on a terminal. A frame is taken after a line that
// changed the screen when the line before it did not (a pause, as the
// crawl's repeated copy lines are), or when drawing has gone on for
// kMaxFrameGap since the last frame, and at the end.
class Player {
 public:
  Player(Terminal& terminal, FrameSink& sink, double seconds_per_byte = kSecondsPerByte);
  void Feed(std::string_view bytes);
  void Finish();
  int frames() const { return frames_; }

 private:
  void Line(std::string_view line, std::size_t bytes);
  void EmitFrame();

  Terminal& terminal_;
  FrameSink& sink_;
  double seconds_per_byte_;
  LineSplitter lines_;
  double clock_ = 0;
  double last_frame_time_ = 0;
  std::uint64_t changes_at_frame_ = 0;
  bool previous_changed_ = false;
  int frames_ = 0;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_PLAYER_H_
