// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/cli/progress.h"

#include <cstdio>

namespace glidebar::player {
namespace {

// Draws one line on standard error, spaced out by a steady clock. Update drops calls that come too
// soon after the last drawing, Done ignores that limit, and both leave the formatting to Draw.
// Draw sets drawn_, which with done_ tells Done and the destructor whether a line on the terminal
// needs wiping.
constexpr int kBarWidth = 30;
// The least time between two drawings: on a terminal, and in a log.
constexpr std::chrono::milliseconds kTerminalGap{200}, kLogGap{1000};

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

Progress::Progress(std::string name, long total, bool shown, bool terminal)
    : name_(std::move(name)), total_(total), shown_(shown), terminal_(terminal),
      start_(std::chrono::steady_clock::now()) {}

Progress::~Progress() {
  if (shown_ && terminal_ && drawn_ && !done_) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
}

void Progress::Update(long done, int frames) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first call passes whatever last_ holds. A dropped call leaves last_ alone, so the gap runs
  // from the last drawing.
  if (drawn_ && now - last_ < (terminal_ ? kTerminalGap : kLogGap)) return;
  last_ = now;
  // The escape clears what a longer line before this one left to the right.
  Draw(done, frames, terminal_ ? "\033[K" : "\n");
}

void Progress::Done(long done, int frames) {
  if (!shown_) return;
  done_ = true;
  if (!terminal_) {
    Draw(done, frames, "\n");
  } else if (drawn_) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
}

void Progress::Draw(long done, int frames, const char* end) {
  drawn_ = true;
  std::string line = name_ + " ";
  if (total_ > 0) {
    // Capped, since a done above total_ would make the count of dots negative, and huge once cast.
    const long shown = done < total_ ? done : total_;
    const int percent = static_cast<int>(shown * 100 / total_);
    // Rounded down: 500 of 2000 bytes give 7 marks and 23 dots, at 25%.
    const int filled = static_cast<int>(shown * kBarWidth / total_);
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    line += "] ";
    line += std::to_string(percent) + "%  " + Plural(frames, "frame", "frames");
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (shown > 0) {
      // Assumes a steady pace: 10 s for 500 of 2000 bytes leave 10 * 1500 / 500 = 30 s, "0:30".
      const long left = static_cast<long>(elapsed * static_cast<double>(total_ - shown) / static_cast<double>(shown) + 0.5);
      char buf[32];
      std::snprintf(buf, sizeof buf, "  %ld:%02ld left", left / 60, left % 60);
      line += buf;
    }
  } else {
    line += std::to_string(done / 1024) + " KiB read  " + Plural(frames, "frame", "frames");
  }
  std::fprintf(stderr, "%s%s%s", terminal_ ? "\r" : "", line.c_str(), end);
  std::fflush(stderr);
}

}  // namespace glidebar::player
