// SPDX-License-Identifier: GPL-3.0-or-later
// The progress bar of a run: one line on standard error with the share of
// the scripts' bytes played, the frames so far and the time left; for a
// run of several scripts, how many are done.
#ifndef GLIDEBAR_PLAYER_CLI_PROGRESS_H_
#define GLIDEBAR_PLAYER_CLI_PROGRESS_H_

#include <chrono>
#include <string>

namespace glidebar::player {

// The time left of a play, from the bytes played so far and the time they
// took, kept steady: the estimate counts down with the clock and moves
// towards what the latest rate says over some seconds, so that a stretch
// of the script that plays faster or slower than the rest (or a burst of
// bytes read at once) does not make it jump.
class TimeLeft {
 public:
  // The estimate in seconds at `elapsed` seconds into the play, `done` of
  // `total` bytes played; negative while too little is known to tell.
  double Update(double elapsed, long done, long total);

 private:
  double shown_ = -1;
  double at_ = 0;  // the elapsed time of the last update
};

class Progress {
 public:
  // `scripts` scripts of `total` bytes in all (0 when unknown: a pipe);
  // `label` names the one script of a run of one (shown made safe for a
  // terminal, as every name is). When `shown`, the bar is
  // drawn: in place on a `terminal`, at once and redrawn a few times a
  // second; else as a line each second and a last one at the end.
  Progress(std::string label, int scripts, long total, bool shown, bool terminal);
  // `done` bytes played, `frames` taken, `finished` scripts done.
  void Update(long done, int frames, int finished);
  // Before other words on the terminal: the bar's line is wiped, to be
  // drawn again by the next Update.
  void Clear();
  // The end: the bar is wiped from a terminal, or its last line written;
  // it is not drawn again.
  void Done(long done, int frames, int finished);

 private:
  void Draw(long done, int frames, int finished);

  std::string label_;
  int scripts_;
  long total_;
  bool shown_, terminal_;
  bool drawn_ = false;  // the bar is on the terminal's line now
  std::chrono::steady_clock::time_point start_, last_;
  TimeLeft left_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_CLI_PROGRESS_H_
