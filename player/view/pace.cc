// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/pace.h"

#include <time.h>

#include <limits>

namespace glidebar::player {
namespace {

// Play time runs as a straight line from an anchor, and each setter moves the anchor to `now`
// before its change, so time already played keeps its old pace.
class Steady : public Clock {
 public:
  double Now() override {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
};

}  // namespace

Clock& SteadyClock() {
  static Steady clock;
  return clock;
}

Pace::Pace(double now, double speed) : wall_(now), speed_(speed) {}

double Pace::At(double now) const {
  if (stopped() || now <= wall_) return base_;
  return base_ + (now - wall_) * speed_;
}

double Pace::WallWhen(double play_time) const {
  // Comes before the test for a stop, so a time at or before the anchor gets a finite answer even
  // while paused.
  if (play_time <= base_) return wall_;
  if (stopped()) return std::numeric_limits<double>::infinity();
  return wall_ + (play_time - base_) / speed_;
}

void Pace::Rebase(double now) {
  // Must read the old wall_: from anchor 100 at speed 1, `now` 102 gives base_ 2; speed 4 then
  // makes 103 play time 6.
  base_ = At(now);
  if (now > wall_) wall_ = now;
}

void Pace::SetPaused(double now, bool paused) {
  Rebase(now);
  paused_ = paused;
}

void Pace::SetHeld(double now, bool held) {
  Rebase(now);
  held_ = held;
}

void Pace::SetSpeed(double now, double speed) {
  Rebase(now);
  speed_ = speed;
}

void Pace::JumpTo(double now, double play_time) {
  Rebase(now);
  base_ = play_time;
}

}  // namespace glidebar::player
