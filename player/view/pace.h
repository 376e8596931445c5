// SPDX-License-Identifier: GPL-3.0-or-later
// The play's time against the wall clock: how many seconds of the play
// have passed at a moment of the wall clock, with the user's speed, the
// pauses and the jumps taken into account. Times are seconds of a steady
// clock; only differences between them count.
#ifndef GLIDEBAR_PLAYER_VIEW_PACE_H_
#define GLIDEBAR_PLAYER_VIEW_PACE_H_

namespace glidebar::player {

// A steady clock, in seconds; tests bring their own.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() = 0;
};
// The process's steady clock (CLOCK_MONOTONIC).
Clock& SteadyClock();

class Pace {
 public:
  // Play time 0 at wall time `now`, running at `speed` (above 0).
  Pace(double now, double speed);

  // The play's time at wall time `now` (not before the last change).
  double At(double now) const;
  // The wall time at which the play reaches `play_time`; infinity while
  // stopped, `now`-like times in the past when it is already there.
  double WallWhen(double play_time) const;

  // Stops and starts the clock: paused by the user, or held while the
  // mouse holds a button down. Time runs only while neither is set.
  void SetPaused(double now, bool paused);
  void SetHeld(double now, bool held);
  bool paused() const { return paused_; }
  bool stopped() const { return paused_ || held_; }

  // The speed from `now` on; the play's time so far is kept.
  void SetSpeed(double now, double speed);
  double speed() const { return speed_; }
  // The play's time becomes `play_time` at `now`.
  void JumpTo(double now, double play_time);

 private:
  // Makes `now` the anchor: the play time there is kept in base_.
  void Rebase(double now);

  double wall_ = 0;  // the anchor on the wall clock
  double base_ = 0;  // the play's time at the anchor
  double speed_;
  bool paused_ = false, held_ = false;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_PACE_H_
