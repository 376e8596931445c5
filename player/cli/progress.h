// SPDX-License-Identifier: GPL-3.0-or-later
// The progress bar of a script being played: one line on standard error
// with the frames so far, the share of the script read and the time left.
#ifndef GLIDEBAR_PLAYER_CLI_PROGRESS_H_
#define GLIDEBAR_PLAYER_CLI_PROGRESS_H_

#include <chrono>
#include <string>

namespace glidebar::player {

class Progress {
 public:
  // `total` is the script's size in bytes, 0 when unknown (a pipe). When
  // `shown`, the bar is drawn: in place on a `terminal`, else as a line
  // now and then and a last one at the end.
  Progress(std::string name, long total, bool shown, bool terminal);
  // A bar still drawn on a terminal (the play ended by an error) is wiped.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  // `done` bytes read, `frames` taken; redraws a few times a second at most.
  void Update(long done, int frames);
  // The end: the bar is wiped from a terminal, or its last line written.
  void Done(long done, int frames);

 private:
  void Draw(long done, int frames, const char* end);

  std::string name_;
  long total_;
  bool shown_, terminal_;
  bool drawn_ = false;
  bool done_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_CLI_PROGRESS_H_
