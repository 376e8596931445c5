// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/rip/player.h"

#include <algorithm>

namespace glidebar::player {

Player::Player(Terminal& terminal, FrameSink& sink, PlayClock clock)
    : terminal_(terminal),
      sink_(sink),
      play_clock_(clock),
      lines_([this](const LinePart& part) { Line(part); }),
      changes_at_frame_(terminal.screen().changes()) {}

void Player::Feed(std::string_view bytes) { lines_.Feed(bytes); }

void Player::Finish() {
  lines_.Finish();
  if (!cut_ && (frames_ == 0 || Unshown())) {
    // A GIF needs one frame; the frame of the end keeps its distance from
    // the one before, unless it is the only one.
    double time = clock_;
    if (frames_ > 0) time = std::max(time, last_frame_time_ + play_clock_.frame_interval);
    if (time >= play_clock_.duration) time = frames_ == 0 ? play_clock_.duration : -1;
    if (time >= 0) EmitFrame(time);
  }
  sink_.Finish(std::min(clock_, play_clock_.duration));
}

void Player::Line(const LinePart& part) {
  // Bytes are counted and the clock made from the count, so no error
  // builds up over a long play.
  bytes_ += part.bytes;
  const double end = static_cast<double>(bytes_) * play_clock_.seconds_per_byte;
  // Until this line has arrived the screen shows what it shows now: the
  // picture at the moment a put-off frame falls due, or at the cut.
  if (due_ && end > due_time_ && due_time_ < play_clock_.duration) EmitFrame(due_time_);
  if (!cut_ && end > play_clock_.duration) {
    if (frames_ == 0) EmitFrame(play_clock_.duration);
    cut_ = true;
  }
  clock_ = end;
  const std::uint64_t before = terminal_.screen().changes();
  terminal_.Line(part);
  const bool changed = terminal_.screen().changes() != before;
  if (changed && (!previous_changed_ || clock_ - last_frame_time_ >= kMaxFrameGap)) Want();
  previous_changed_ = changed;
}

void Player::Want() {
  if (cut_ || due_) return;
  const double earliest = last_frame_time_ + play_clock_.frame_interval;
  if (clock_ >= earliest) {
    EmitFrame(clock_);
  } else {
    due_ = true;
    due_time_ = earliest;
  }
}

void Player::EmitFrame(double time) {
  sink_.Frame(terminal_.screen(), time);
  terminal_.screen().ClearDirty();
  changes_at_frame_ = terminal_.screen().changes();
  last_frame_time_ = time;
  due_ = false;
  ++frames_;
}

}  // namespace glidebar::player
