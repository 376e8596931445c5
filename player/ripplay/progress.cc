// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ripplay/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "player/text/safe_text.h"

namespace glidebar::player {
namespace {

// Standard error gets the run's progress, redrawn in place on a terminal or added line by line to
// a log. Progress::Update holds back calls that come too soon and hands the rest to Draw, which
// asks TimeLeft for the estimate, so the estimate moves only when a line is drawn. Done clears
// shown_, and from then on Update, Clear and Done return at once.
constexpr int kBarWidth = 30;
// The least time between two drawings: on a terminal, and in a log.
constexpr std::chrono::milliseconds kTerminalGap{200}, kLogGap{1000};
// The time left is not told before this much of the play: the rate of
// its first moments says little.
constexpr double kFirstEstimate = 0.5;
// The estimate moves about two thirds of the way to what the latest rate
// says in this many seconds.
constexpr double kSteadiness = 4;

std::string Plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

double TimeLeft::Update(double elapsed, long done, long total) {
  if (total <= 0 || done <= 0) return -1;
  if (done >= total) {
    shown_ = 0, at_ = elapsed;
    return 0;
  }
  if (elapsed < kFirstEstimate) return -1;
  const double rate_says = elapsed * static_cast<double>(total - done) / static_cast<double>(done);
  // A negative shown_ means that no estimate has been given yet, so the first one is taken whole.
  if (shown_ < 0) {
    shown_ = rate_says;
  } else {
    const double dt = std::max(0.0, elapsed - at_);
    const double counted_down = std::max(0.0, shown_ - dt);
    // With 100 s shown, 4 s gone by and a rate that says 60 s, the count down gives 96 and the
    // step covers 1 - 1/e, about 0.63, of the way to 60: about 73 s is shown.
    shown_ = counted_down + (1 - std::exp(-dt / kSteadiness)) * (rate_says - counted_down);
  }
  at_ = elapsed;
  return shown_;
}

Progress::Progress(std::string label, int scripts, long total, bool shown, bool terminal)
    : label_(TerminalSafe(label)),
      scripts_(scripts),
      total_(total),
      shown_(shown),
      terminal_(terminal),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

void Progress::Update(long done, int frames, int finished) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  // last_ starts at the construction, so a log's first line waits a second. A terminal's bar is
  // drawn at once whenever it is not on the line, as after Clear.
  if (terminal_ ? drawn_ && now - last_ < kTerminalGap : now - last_ < kLogGap) return;
  last_ = now;
  Draw(done, frames, finished);
}

void Progress::Clear() {
  if (!shown_ || !terminal_ || !drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

void Progress::Done(long done, int frames, int finished) {
  if (!shown_) return;
  if (terminal_) {
    Clear();
  } else {
    Draw(done, frames, finished);
  }
  shown_ = false;
}

void Progress::Draw(long done, int frames, int finished) {
  std::string line =
      scripts_ == 1 ? label_ + " " : std::to_string(finished) + " of " + std::to_string(scripts_) + " scripts ";
  if (total_ > 0) {
    // Capped at the total, or filled could pass kBarWidth and the count of dots, negative, would
    // become a huge size_t.
    const long shown = std::min(done, total_);
    const int percent = static_cast<int>(shown * 100 / total_);
    const int filled = static_cast<int>(shown * kBarWidth / total_);
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    line += "] " + std::to_string(percent) + "%  " + Plural(frames, "frame", "frames");
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double left = left_.Update(elapsed, shown, total_);
    if (left >= 0) {
      const long seconds = std::lround(left);
      char buf[32];
      std::snprintf(buf, sizeof buf, "  %ld:%02ld left", seconds / 60, seconds % 60);
      line += buf;
    }
  } else {
    line += std::to_string(done / 1024) + " KiB read  " + Plural(frames, "frame", "frames");
  }
  // The wipe to the end of the line removes what a longer line left behind.
  std::fprintf(stderr, "%s%s%s", terminal_ ? "\r" : "", line.c_str(), terminal_ ? "\033[K" : "\n");
  std::fflush(stderr);
  drawn_ = terminal_;
}

}  // namespace glidebar::player
