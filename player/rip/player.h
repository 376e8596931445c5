// SPDX-License-Identifier: GPL-3.0-or-later
// Playing a script as it arrives over a modem line: the play's clock, and
// the frames a viewer of the terminal's screen would see.
#ifndef GLIDEBAR_PLAYER_RIP_PLAYER_H_
#define GLIDEBAR_PLAYER_RIP_PLAYER_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "player/raster/screen.h"
#include "player/rip/parse.h"
#include "player/rip/terminal.h"

namespace glidebar::player {

// Receives the frames of a play.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // The screen as it is shown from `time` (seconds into the play) on;
  // screen.dirty() holds what changed since the frame before.
  virtual void Frame(const Screen& screen, double time) = 0;
  // The play (or the part of it that is shown) ends at `time`.
  virtual void Finish(double time) = 0;
};

// The terminal's modem line: 9600 baud, 10 bits a byte.
inline constexpr int kDefaultBaud = 9600;
inline constexpr double kSecondsPerByte = 10.0 / kDefaultBaud;
// Frames a second of play, at most.
inline constexpr int kDefaultFps = 25;
// Drawing that goes on without pause still shows at least this often.
inline constexpr double kMaxFrameGap = 0.1;

// How the play's time runs and how often it is looked at.
struct PlayClock {
  // Seconds each byte of the script takes to arrive; 0 plays it all at once.
  double seconds_per_byte = kSecondsPerByte;
  // Frames are at least this far apart, the first this far from the start.
  double frame_interval = 1.0 / kDefaultFps;
  // No frame starts at or after this time; the play itself goes on.
  double duration = std::numeric_limits<double>::infinity();
};

// Plays bytes of a script on a terminal. Each command is drawn when the
// line that completes it has arrived: a logical line, or, for one that is
// continued with backslashes, each of its physical lines (LineSplitter's
// parts), which count as lines below. A frame is wanted after a line
// that changed the screen when the line before it did not (a pause, as the
// crawl's repeated copy lines are), when drawing has gone on for
// kMaxFrameGap since the last frame, and at the end. A frame wanted sooner
// than the frame interval after the one before is put off until the
// interval is over and then shows the screen as it stands at that moment,
// so every change within one interval shows in one frame.
class Player {
 public:
  Player(Terminal& terminal, FrameSink& sink, PlayClock clock = {});
  // Plays bytes of the script; those from its first Ctrl-Z on are passed
  // over, and take no time.
  void Feed(std::string_view bytes);
  void Finish();
  // True once the script's Ctrl-Z has been fed: nothing more is played.
  bool ended() const { return lines_.ended(); }
  // Frames passed to the sink so far.
  int frames() const { return frames_; }
  // Seconds of play so far.
  double clock() const { return clock_; }
  // True while what has been fed waits for one more byte to be drawn: a
  // continued line's part (LineSplitter::waiting).
  bool waiting() const { return lines_.waiting(); }

 private:
  void Line(const LinePart& part);
  void Want();
  void EmitFrame(double time);
  bool Unshown() const { return terminal_.screen().changes() != changes_at_frame_; }

  Terminal& terminal_;
  FrameSink& sink_;
  PlayClock play_clock_;
  LineSplitter lines_;
  std::uint64_t bytes_ = 0;
  double clock_ = 0;
  double last_frame_time_ = 0;  // the start of play counts as a frame time
  bool due_ = false;            // a frame is put off until due_time_
  double due_time_ = 0;
  bool cut_ = false;  // past the duration: no more frames
  std::uint64_t changes_at_frame_ = 0;
  bool previous_changed_ = false;
  int frames_ = 0;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RIP_PLAYER_H_
