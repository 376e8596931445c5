// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/player.h"

namespace glidebar::player {

// Turns a script's bytes into timed frames for a sink. Bytes pass through the line splitter, which
// calls Line; that advances the clock, runs the line on the terminal and decides on a frame. The
// screen's change count tells whether anything was drawn.
Player::Player(Terminal& terminal, FrameSink& sink, double seconds_per_byte)
    : terminal_(terminal),
      sink_(sink),
      seconds_per_byte_(seconds_per_byte),
      lines_([this](std::string_view line, std::size_t bytes) { Line(line, bytes); }),
      changes_at_frame_(terminal.screen().changes()) {}

void Player::Feed(std::string_view bytes) { lines_.Feed(bytes); }

void Player::Finish() {
  lines_.Finish();
  // A play that drew nothing still gives one frame, so the sink has a picture before it finishes.
  if (frames_ == 0 || terminal_.screen().changes() != changes_at_frame_) EmitFrame();
  sink_.Finish(clock_);
}

void Player::Line(std::string_view line, std::size_t bytes) {
  const std::uint64_t before = terminal_.screen().changes();
  clock_ += static_cast<double>(bytes) * seconds_per_byte_;
  terminal_.Line(line);
  const bool changed = terminal_.screen().changes() != before;
  if (changed && (!previous_changed_ || clock_ - last_frame_time_ >= kMaxFrameGap)) EmitFrame();
  previous_changed_ = changed;
}

void Player::EmitFrame() {
  sink_.Frame(terminal_.screen(), clock_);
  terminal_.screen().ClearDirty();
  changes_at_frame_ = terminal_.screen().changes();
  last_frame_time_ = clock_;
  ++frames_;
}

}  // namespace glidebar::player
