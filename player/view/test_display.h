// SPDX-License-Identifier: GPL-3.0-or-later
// A display for the live play's tests: a clock of its own that moves only
// when the play waits, the user's events at set times, and the picture as
// shown, kept from the changed rectangles alone, so a rectangle that
// leaves out a change shows in the picture.
#ifndef GLIDEBAR_PLAYER_VIEW_TEST_DISPLAY_H_
#define GLIDEBAR_PLAYER_VIEW_TEST_DISPLAY_H_

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "player/view/colors.h"
#include "player/view/display.h"
#include "player/view/pace.h"

namespace glidebar::player::testing {

class FakeClock : public Clock {
 public:
  double Now() override { return now; }
  double now = 0;
};

class ScriptedDisplay : public Display {
 public:
  // More waits than any test's play takes: the play is ended as a quit.
  static constexpr std::size_t kMostWaits = 100000;
  struct At {
    double time;
    ViewEvent event;
  };
  ScriptedDisplay(FakeClock& clock, std::vector<At> events)
      : shown(static_cast<std::size_t>(kWidth) * kHeight * 4, 0), clock_(clock), events_(std::move(events)) {}

  void Show(const Screen& screen, const Rect& changed) override {
    ToRgba(screen, changed, &shown[(static_cast<std::size_t>(changed.y0) * kWidth + changed.x0) * 4], kWidth * 4);
    if (keep_frames) frames.push_back(shown);
    show_times.push_back(clock_.now);
    clock_.now += show_cost;
  }
  void SetStatus(const std::string& status) override { statuses.push_back(status); }
  // The next event when it comes within `seconds`, else the time runs out;
  // with no event left, a wait for ever ends the play as a quit. An event
  // that ends a stop (`stopped` above 0) comes in the first wait after the
  // stop began, and the clock jumps over the stop, as a stopped process
  // sees it.
  using Display::Wait;
  ViewEvent Wait(double seconds, const Watched& line) override {
    timeouts.push_back(seconds);
    if (line.fd >= 0 && LineReady(line)) return ViewEvent{ViewEvent::Kind::kReady};
    if (timeouts.size() > kMostWaits) return ViewEvent{ViewEvent::Kind::kQuit};  // a play that never waits for long
    if (next_ < events_.size() && events_[next_].time - events_[next_].event.stopped <= clock_.now + seconds) {
      clock_.now = std::max(clock_.now, events_[next_].time);
      return events_[next_++].event;
    }
    if (seconds == std::numeric_limits<double>::infinity()) {
      forever_at.push_back(clock_.now);
      return ViewEvent{ViewEvent::Kind::kQuit};
    }
    clock_.now += seconds;
    return {};
  }
  void ToggleFullScreen() override { ++full_screen_toggles; }
  // A line watched is ready when it is, now: its bytes are there before
  // the play starts, and the clock moves only while they wait.
  static bool LineReady(const Watched& line) {
    pollfd p{line.fd, line.events(), 0};
    return ::poll(&p, 1, 0) > 0;
  }

  // Each event kind at a time.
  static At Key(double time, int key) { return {time, ViewEvent{ViewEvent::Kind::kKey, key}}; }
  static At Mouse(double time, ViewEvent::Kind kind, int x, int y) { return {time, ViewEvent{kind, 0, x, y}}; }
  // Back at `time` from a stop of `stopped` seconds (Ctrl-Z, then fg).
  static At Resumed(double time, double stopped) {
    return {time, ViewEvent{ViewEvent::Kind::kResize, 0, -1, -1, stopped}};
  }

  std::vector<std::uint8_t> shown;  // RGBA, 640 x 350
  std::vector<double> show_times;
  bool keep_frames = false;  // each picture as shown, in frames
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<std::string> statuses;
  std::vector<double> timeouts;    // of every wait
  std::vector<double> forever_at;  // the times of waits without end
  int full_screen_toggles = 0;
  double show_cost = 0;  // seconds each Show takes on the clock
  FakeClock& fake_clock() { return clock_; }

 private:
  FakeClock& clock_;
  std::vector<At> events_;
  std::size_t next_ = 0;
};

// A screen's pixels as the fake display keeps them.
inline std::vector<std::uint8_t> RgbaOf(const Screen& screen) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
  ToRgba(screen, Rect{}, rgba.data(), kWidth * 4);
  return rgba;
}

}  // namespace glidebar::player::testing

#endif  // GLIDEBAR_PLAYER_VIEW_TEST_DISPLAY_H_
