// SPDX-License-Identifier: GPL-3.0-or-later
// The play inside the terminal: the terminal taken, asked what it shows,
// the picture fitted to it and kept up to date at most `fps` times a
// second, one status line under it, and the user's keys and mouse.
//
// A change of the screen is taken at once but sent only when the frame
// before it has reached the terminal and 1/fps has passed since; changes
// meanwhile add up and go as one, so a slow link gets fewer frames rather
// than a growing queue, and the picture is never behind by more than one
// frame. Waiting blocks in poll(): nothing runs while nothing happens.
#ifndef GLIDEBAR_PLAYER_TERM_TERM_SESSION_H_
#define GLIDEBAR_PLAYER_TERM_TERM_SESSION_H_

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "player/raster/screen.h"
#include "player/term/encoder.h"
#include "player/term/grid.h"
#include "player/term/input.h"
#include "player/term/layout.h"
#include "player/term/probe.h"
#include "player/term/tty.h"

namespace glidebar::player {

struct TermDisplayOptions {
  TermProtocol protocol = TermProtocol::kAuto;
  int fps = 25;         // at most this many pictures a second reach the terminal
  bool aspect = false;  // the 4:3 picture, as ripplay's --aspect
};

// What the user did: a key (a CP437 character or a kTermKey* code), the
// left button pressed, released or dragged at a screen pixel (-1, -1 off
// the picture), the terminal resized or taken back after a stop (and
// redrawn), the terminal gone, or the descriptor watched ready.
struct TermEvent {
  enum class Kind { kNone, kKey, kPress, kRelease, kMotion, kResize, kQuit, kReady };
  Kind kind = Kind::kNone;
  int key = 0;
  int x = -1, y = -1;
  double stopped = 0;  // kResize after a stop: the seconds the terminal was given back
};

class TermSession {
 public:
  // Takes the controlling terminal; nullptr, with the reason, when there is
  // none or it is a dumb one (TERM=dumb: nothing is sent to it). `tty` and `environment` (NAME=value entries) are for
  // tests; by default /dev/tty and the process's own.
  static std::unique_ptr<TermSession> Open(const TermDisplayOptions& options, std::string* error,
                                           const char* tty = "/dev/tty",
                                           const std::vector<std::string>* environment = nullptr);
  ~TermSession();

  void Show(const Screen& screen, const Rect& changed);
  void SetStatus(const std::string& status);
  // Rings the terminal's bell (BEL), the one byte of the session's own it
  // sends besides the picture and the status line.
  void Beep();
  // Waits at most `seconds` (infinity: no limit; 0: only what is there);
  // but while the process runs in the background, until the terminal is
  // taken back, so the play does not go on unseen. `watch_fd` (-1 for
  // none) is watched too, for `watch_events` (poll()'s), in
  // the background as well: kReady once it is, after the user's events.
  TermEvent Wait(double seconds, int watch_fd = -1, short watch_events = POLLIN);
  // Sends the changes and the status not sent yet and waits until the
  // terminal has taken all, for at most `seconds`: the play's last
  // picture arrives whole before the terminal is given back. A key typed
  // meanwhile, or the terminal gone, ends the wait.
  void Flush(double seconds);

  TermProtocol protocol() const { return protocol_; }
  const Layout& layout() const { return layout_; }

 private:
  using Clock = std::chrono::steady_clock;
  TermSession(std::unique_ptr<Tty> tty, const std::vector<std::string>& environment, const TermDisplayOptions& options);
  void Probe();
  void Relayout();
  // Sends the changes taken, and the status line, if their time has come.
  void Pump();
  void Render();
  void StatusBytes(std::string* out);
  // Turns decoded input into events; false when none came of it.
  bool TakeInput();
  int MillisToNextFrame() const;

  std::unique_ptr<Tty> tty_;
  TermDescription term_;
  TermDisplayOptions options_;
  TermAnswers answers_;
  TermProtocol protocol_ = TermProtocol::kSymbols;
  Layout layout_;
  std::unique_ptr<PixelGrid> grid_;
  std::unique_ptr<Encoder> encoder_;
  Picture picture_;
  bool have_picture_ = false;
  Rect pending_ = Rect::None();  // changed and not yet sent
  std::string status_;
  bool status_due_ = false;
  Clock::duration interval_;
  Clock::time_point next_frame_{};
  InputDecoder decoder_;
  Clock::time_point pending_since_{};  // when the decoder began holding bytes back
  std::deque<TermInput> early_;        // keys typed while the terminal was asked
  std::deque<TermEvent> events_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TERM_TERM_SESSION_H_
