// SPDX-License-Identifier: GPL-3.0-or-later
// The controlling terminal, taken for a display of its own: the alternate
// screen, the cursor hidden, keys read one by one without echo, the mouse
// reported; and everything given back as it was on every way out.
//
// The terminal's settings and screen are restored when the Tty is
// destroyed, at exit(), and from the handler of every signal that ends the
// process (Ctrl-C, SIGTERM, SIGHUP, SIGPIPE, the faults of a crash...),
// which restores in async-signal-safe calls only and then lets the signal
// go on to what was there before: an earlier handler, or the default
// action. Signals the process was started to ignore stay ignored. Ctrl-Z
// gives the terminal back while the process is stopped; it is taken again
// when the process goes on in the foreground (`fg`, SIGCONT), and not
// while it runs in the background (`bg`): then nothing is read from it or
// written to it. Ctrl-C stays the terminal's interrupt, so it ends the
// process as everywhere else.
//
// Output is queued and written as the terminal takes it, never blocking,
// so a slow link holds back the next frame rather than the play; the
// display asks whether the queue has drained before it sends another.
// One Tty at a time.
#ifndef GLIDEBAR_PLAYER_TERM_TTY_H_
#define GLIDEBAR_PLAYER_TERM_TTY_H_

#include <poll.h>

#include <memory>
#include <string>
#include <string_view>

#include "player/term/layout.h"

namespace glidebar::player {

class Tty {
 public:
  // Opens /dev/tty (or `path`, for tests) and takes it. nullptr, with the
  // reason in `error`, when there is no terminal or it cannot be set up.
  static std::unique_ptr<Tty> Open(std::string* error, const char* path = "/dev/tty");
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  // The terminal's size now; its cell's pixels where the terminal says.
  TermSize Size() const;

  // Sequences sent after the modes Open sets, now and whenever the
  // terminal is taken again, and before the modes are given back; at most
  // a few hundred bytes each (the signal handlers keep them).
  void SetModes(std::string_view enter, std::string_view leave);

  // True while the terminal is the display's: not while the process is
  // stopped or in the background.
  bool taken() const;
  // Queues bytes for the terminal and writes what it takes now; while the
  // terminal is not taken they are dropped (all is redrawn on its return).
  void Send(std::string_view bytes);
  // True when everything queued has been written.
  bool drained() const { return queued_.size() == sent_; }
  std::size_t queued() const { return queued_.size() - sent_; }

  // What ended a Wait.
  struct Woken {
    bool input = false;    // bytes were read (appended to the string)
    bool resized = false;  // the terminal's size changed
    bool resumed = false;  // the terminal is taken back after a stop: redraw all
    double stopped = 0;    // with resumed: the seconds since Ctrl-Z gave it back
    bool away = false;     // the process goes on in the background, without it
    bool drained = false;  // the queue emptied
    bool hangup = false;   // the terminal is gone
    bool watched = false;  // the descriptor watched is ready
  };
  // Blocks until one of those or `timeout_ms` (negative: no limit), and
  // writes queued output meanwhile. `watch_fd` (-1 for none) is watched
  // too, for `watch_events` (poll()'s).
  Woken Wait(int timeout_ms, std::string* input, int watch_fd = -1, short watch_events = POLLIN);

 private:
  explicit Tty(int fd) : fd_(fd) {}
  void WriteSome();
  // Reads what the signal handlers left in the wake-up pipe into `woken`.
  void TakeWakeUps(Woken* woken);

  int fd_;
  std::string queued_;
  std::size_t sent_ = 0;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TERM_TTY_H_
