// SPDX-License-Identifier: GPL-3.0-or-later
// Test helper: a process of the test's own on a new pseudo-terminal, with
// the test as the terminal: it reads everything the process writes,
// answers the questions a display asks as it is told to, types keys,
// resizes the window and sends signals.
#ifndef GLIDEBAR_PLAYER_TERM_TEST_PTY_H_
#define GLIDEBAR_PLAYER_TERM_TEST_PTY_H_

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace glidebar::player::testing {

class Pty {
 public:
  // Runs `child` in a new process whose controlling terminal is a new
  // pty of cols × rows cells (and xpixel × ypixel pixels, 0 for none);
  // its return value is the process's exit status. What it writes to fd 3
  // (with Report) comes back from Reports().
  Pty(int cols, int rows, int xpixel, int ypixel, std::function<int()> child);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // When output holds `question`, `answer` is typed back, once.
  void Answer(std::string question, std::string answer) {
    answers_.emplace_back(std::move(question), std::move(answer));
  }
  // Reads output until `text` has come (after what ReadUntil found before)
  // or `timeout_ms` passed; true if it came.
  bool ReadUntil(const std::string& text, int timeout_ms = 10000);
  // Reads what comes for `ms`.
  void Drain(int ms);
  void Type(const std::string& bytes);
  // Types `bytes` over and over for `ms`, as fast as the terminal takes
  // them (reading on meanwhile); the number of bytes typed.
  std::size_t Flood(const std::string& bytes, int ms);
  void Resize(int cols, int rows, int xpixel = 0, int ypixel = 0);
  void Signal(int sig);
  // Closes the terminal's side, as a terminal window closed or a link
  // dropped does.
  void Hangup();
  // Waits for the process to end (reading on meanwhile); its status as
  // waitpid gives it, -1 if it did not end in time.
  int Wait(int timeout_ms = 10000);

  // The terminal's settings now.
  termios Settings() const;
  const termios& settings_before() const { return before_; }
  const std::string& output() const { return output_; }
  // What the child wrote to fd 3, its report channel.
  std::string Reports();
  pid_t pid() const { return pid_; }

 private:
  // Reads what comes within `timeout_ms`; false once the output has ended
  // (the process's side of the terminal closed, everything read) or the
  // terminal's side was closed.
  bool ReadSome(int timeout_ms);

  int master_ = -1;
  int report_ = -1;
  pid_t pid_ = -1;
  termios before_{};
  std::string output_;
  std::size_t found_ = 0;
  std::vector<std::pair<std::string, std::string>> answers_;
};

// In the child: writes a line to the test (fd 3).
void Report(const std::string& line);

// The terminal settings stty -g shows: flags and control characters.
bool SameSettings(const termios& a, const termios& b);

}  // namespace glidebar::player::testing

#endif  // GLIDEBAR_PLAYER_TERM_TEST_PTY_H_
