// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/term/test_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace glidebar::player::testing {

Pty::Pty(int cols, int rows, int xpixel, int ypixel, std::function<int()> child) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return;
  winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), static_cast<unsigned short>(xpixel),
             static_cast<unsigned short>(ypixel)};
  // The settings are read before the child exists: read after the fork,
  // they could already be the child's raw ones on a loaded machine.
  int slave = -1;
  if (::openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) return;
  ::tcgetattr(master_, &before_);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(master_);
    if (::login_tty(slave) != 0) ::_exit(126);
    ::close(pipe_fds[0]);
    ::dup2(pipe_fds[1], 3);
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    std::fflush(nullptr);
    ::_exit(child());
  }
  ::close(slave);
  ::close(pipe_fds[1]);
  report_ = pipe_fds[0];
  ::fcntl(report_, F_SETFL, O_NONBLOCK);
}

Pty::~Pty() {
  // Wait(0) checks once without reading; a child still running is killed and reaped.
  if (pid_ > 0 && Wait(0) == -1) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (report_ >= 0) ::close(report_);
}

bool Pty::ReadSome(int timeout_ms) {
  if (master_ < 0) {
    ::poll(nullptr, 0, timeout_ms);
    return false;
  }
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return true;
  char buf[65536];
  const ssize_t n = ::read(master_, buf, sizeof buf);
  // With every copy of the process's side closed, a read gives what is
  // left and then EIO: the output has ended.
  if (n == 0 || (n < 0 && errno == EIO)) return false;
  if (n < 0) return true;
  output_.append(buf, static_cast<std::size_t>(n));
  for (auto& [question, answer] : answers_) {
    if (answer.empty()) continue;
    if (output_.find(question) != std::string::npos) {
      Type(answer);
      answer.clear();
    }
  }
  return true;
}

bool Pty::ReadUntil(const std::string& text, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const std::size_t at = output_.find(text, found_);
    if (at != std::string::npos) {
      // Moves past the match, so waiting twice for the same text needs two occurrences: in "abab",
      // "ab" leaves found_ at 2, then at 4.
      found_ = at + text.size();
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ReadSome(20);
  }
}

void Pty::Drain(int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) ReadSome(10);
}

void Pty::Type(const std::string& bytes) {
  const ssize_t n = ::write(master_, bytes.data(), bytes.size());
  (void)n;
}

std::size_t Pty::Flood(const std::string& bytes, int ms) {
  const int flags = ::fcntl(master_, F_GETFL);
  ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  std::size_t typed = 0, at = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master_, POLLOUT, 0};
    if (::poll(&p, 1, 10) > 0 && (p.revents & POLLOUT)) {
      const ssize_t n = ::write(master_, bytes.data() + at, bytes.size() - at);
      if (n < 0 && errno != EAGAIN && errno != EINTR) break;  // the other side is gone
      if (n > 0) {
        typed += static_cast<std::size_t>(n);
        at = (at + static_cast<std::size_t>(n)) % bytes.size();
      }
    }
    ReadSome(0);
  }
  ::fcntl(master_, F_SETFL, flags);
  return typed;
}

void Pty::Resize(int cols, int rows, int xpixel, int ypixel) {
  winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), static_cast<unsigned short>(xpixel),
             static_cast<unsigned short>(ypixel)};
  ::ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the foreground
}

void Pty::Signal(int sig) { ::kill(pid_, sig); }

void Pty::Hangup() {
  ::close(master_);
  master_ = -1;
}

int Pty::Wait(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // What the process wrote last (the terminal given back, say) may
      // still be on its way: it is read to the end of the output, not for
      // a fixed time, which a busy machine can use up before one read.
      // A process it left behind may keep the terminal open; that is
      // waited for a few seconds at most.
      const auto last = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (ReadSome(10) && std::chrono::steady_clock::now() < last) {
      }
      pid_ = -1;
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    ReadSome(10);
  }
}

termios Pty::Settings() const {
  termios t{};
  ::tcgetattr(master_, &t);
  return t;
}

std::string Pty::Reports() {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(report_, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

void Report(const std::string& line) {
  const std::string l = line + "\n";
  const ssize_t n = ::write(3, l.data(), l.size());
  (void)n;
}

// Line speeds are not compared.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace glidebar::player::testing
