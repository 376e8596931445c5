// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/term/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace glidebar::player {
namespace {

// The modes a display sets, and how they are given back. The way back
// starts with CAN and ST, which end an escape sequence or an image that a
// signal cut off halfway, so the rest is read as it is meant.
constexpr std::string_view kEnter =
    "\x1b[?1049h"                        // the alternate screen
    "\x1b[?25l"                          // no cursor
    "\x1b[?7l"                           // no wrap at the right edge: the last column never scrolls
    "\x1b[?1000h\x1b[?1002h\x1b[?1006h"  // mouse presses, releases and drags, SGR-encoded
    "\x1b[0m\x1b[2J";
constexpr std::string_view kLeaveFirst = "\x18\x1b\\";
constexpr std::string_view kLeave =
    "\x1b[0m\x1b[2J"
    "\x1b[?1006l\x1b[?1002l\x1b[?1000l"
    "\x1b[?7h\x1b[?25h\x1b[?1049l";

// Signals whose default action ends or stops the process. The terminal's
// own job-control signals for background reads and writes are left alone:
// a background process must not touch the terminal.
constexpr int kHandled[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ,
                            SIGVTALRM, SIGPROF, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,  SIGTSTP};

// Everything the handlers use, set up before they are installed and
// changed only with them held off.
constexpr std::size_t kSeqMax = 1024;
struct Seq {
  char bytes[kSeqMax];
  std::size_t size = 0;
};
int g_fd = -1;
termios g_saved, g_raw;
Seq g_enter, g_leave;
std::atomic<int> g_taken{0};
std::atomic<int> g_open{0};           // a Tty is open and its display wants the terminal
std::atomic<long long> g_left_at{0};  // when the terminal was given back for a stop, ns
int g_wake[2] = {-1, -1};
struct sigaction g_previous[NSIG];
bool g_installed[NSIG];
bool g_atexit = false;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long long>::is_always_lock_free);

long long MonotonicNanos() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void SetSeq(Seq* seq, std::string_view a, std::string_view b, std::string_view c) {
  seq->size = 0;
  for (std::string_view part : {a, b, c}) {
    const std::size_t n = std::min(part.size(), kSeqMax - seq->size);
    if (n == 0) continue;
    std::memcpy(seq->bytes + seq->size, part.data(), n);
    seq->size += n;
  }
}

// Writes all of `seq` to the terminal, waiting at most half a second for
// room each time, so a link that has stopped cannot hold the process.
void WriteSeq(const Seq& seq) {
  std::size_t done = 0;
  while (done < seq.size) {
    const ssize_t n = ::write(g_fd, seq.bytes + done, seq.size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{g_fd, POLLOUT, 0};
      if (::poll(&p, 1, 500) <= 0) return;
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

bool Foreground() { return ::tcgetpgrp(g_fd) == ::getpgrp(); }

// Async-signal-safe from here to the handler.
void Leave() {
  if (g_taken.exchange(0) == 0) return;
  WriteSeq(g_leave);
  ::tcsetattr(g_fd, TCSANOW, &g_saved);
}

void Enter() {
  ::tcsetattr(g_fd, TCSANOW, &g_raw);
  WriteSeq(g_enter);
  g_taken.store(1);
}

void Wake(char why) {
  const ssize_t n = ::write(g_wake[1], &why, 1);
  (void)n;  // a full pipe already holds a wake-up
}

extern "C" void OnWinch(int) {
  const int saved = errno;
  Wake('W');
  errno = saved;
}

// Gives the terminal back, then lets the signal do what it did before the
// display came: deliver it again, with that disposition, at once. If the
// process is still here afterwards (it was stopped and goes on, or an
// earlier handler let it live), the terminal is taken again and the
// display told to draw everything; if it goes on in the background (`bg`),
// the display is told it has no terminal until it is in the foreground.
extern "C" void OnSignal(int sig) {
  const int saved = errno;
  const bool left = g_taken.load() != 0 && Foreground();
  if (left) {
    Leave();
    g_left_at.store(MonotonicNanos());
  }
  struct sigaction ours;
  ::sigaction(sig, &g_previous[sig], &ours);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, sig);
  ::raise(sig);
  ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
  ::sigaction(sig, &ours, nullptr);
  if (left && Foreground()) {
    Enter();
    Wake('C');
  } else if (left) {
    Wake('B');
  }
  errno = saved;
}

// The job goes on (`fg`, or `bg` and later `fg`): the terminal is taken
// back once the process is in the foreground, never while it is behind.
extern "C" void OnContinue(int) {
  const int saved = errno;
  if (g_open.load() != 0 && g_taken.load() == 0 && Foreground()) {
    Enter();
    Wake('C');
  }
  errno = saved;
}

extern "C" void LeaveAtExit() {
  g_open.store(0);
  if (g_fd >= 0) Leave();
}

// Holds off every signal the Tty handles while its state changes.
class HoldSignals {
 public:
  HoldSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kHandled) sigaddset(&set, sig);
    sigaddset(&set, SIGWINCH);
    sigaddset(&set, SIGCONT);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~HoldSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

void Install() {
  struct sigaction act {};
  act.sa_handler = OnSignal;
  sigemptyset(&act.sa_mask);
  for (int sig : kHandled) sigaddset(&act.sa_mask, sig);
  sigaddset(&act.sa_mask, SIGWINCH);
  sigaddset(&act.sa_mask, SIGCONT);
  act.sa_flags = SA_RESTART;
  for (int sig : kHandled) {
    ::sigaction(sig, nullptr, &g_previous[sig]);
    g_installed[sig] = g_previous[sig].sa_handler != SIG_IGN;
    if (g_installed[sig]) ::sigaction(sig, &act, nullptr);
  }
  struct sigaction winch {};
  winch.sa_handler = OnWinch;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &winch, &g_previous[SIGWINCH]);
  struct sigaction cont {};
  cont.sa_handler = OnContinue;
  sigemptyset(&cont.sa_mask);
  for (int sig : kHandled) sigaddset(&cont.sa_mask, sig);
  cont.sa_flags = SA_RESTART;
  ::sigaction(SIGCONT, &cont, &g_previous[SIGCONT]);
}

void Uninstall() {
  for (int sig : kHandled) {
    if (g_installed[sig]) ::sigaction(sig, &g_previous[sig], nullptr);
    g_installed[sig] = false;
  }
  ::sigaction(SIGWINCH, &g_previous[SIGWINCH], nullptr);
  ::sigaction(SIGCONT, &g_previous[SIGCONT], nullptr);
}

termios Raw(termios t) {
  // No echo and no line editing, every key as it comes; Ctrl-S and
  // Ctrl-Q are keys too. Ctrl-C, Ctrl-\ and Ctrl-Z keep their signals.
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

std::unique_ptr<Tty> Tty::Open(std::string* error, const char* path) {
  if (g_fd >= 0) {
    *error = "the terminal is in use by another display";
    return nullptr;
  }
  const int fd = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = std::string("no terminal (") + path + ": " + std::strerror(errno) + ")";
    return nullptr;
  }
  termios saved;
  if (::tcgetattr(fd, &saved) != 0) {
    *error = std::string("no terminal (") + path + ": " + std::strerror(errno) + ")";
    ::close(fd);
    return nullptr;
  }
  int wake[2];
  if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    *error = std::string("cannot wait on the terminal: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  {
    HoldSignals hold;
    g_fd = fd;
    g_saved = saved;
    g_raw = Raw(saved);
    g_wake[0] = wake[0];
    g_wake[1] = wake[1];
    SetSeq(&g_enter, kEnter, {}, {});
    SetSeq(&g_leave, kLeaveFirst, {}, kLeave);
    Install();
    if (!g_atexit) g_atexit = std::atexit(LeaveAtExit) == 0;
    g_open.store(1);
  }
  Enter();
  return std::unique_ptr<Tty>(new Tty(fd));
}

Tty::~Tty() {
  HoldSignals hold;
  g_open.store(0);
  Leave();
  Uninstall();
  ::close(g_wake[0]);
  ::close(g_wake[1]);
  g_wake[0] = g_wake[1] = -1;
  ::close(fd_);
  g_fd = -1;
}

void Tty::SetModes(std::string_view enter, std::string_view leave) {
  HoldSignals hold;
  if (g_taken.load()) {
    // Only what changes is sent: the modes set already stay.
    std::string now(enter);
    Send(now);
  }
  SetSeq(&g_enter, kEnter, enter, {});
  SetSeq(&g_leave, kLeaveFirst, leave, kLeave);
}

TermSize Tty::Size() const {
  TermSize size;
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    size.cols = ws.ws_col;
    size.rows = ws.ws_row;
    if (ws.ws_xpixel >= ws.ws_col && ws.ws_ypixel >= ws.ws_row) {
      size.cell_width = ws.ws_xpixel / ws.ws_col;
      size.cell_height = ws.ws_ypixel / ws.ws_row;
    }
  }
  return size;
}

bool Tty::taken() const { return g_taken.load() != 0; }

void Tty::Send(std::string_view bytes) {
  if (!taken()) return;  // stopped or in the background: all is drawn anew when it is taken back
  if (sent_ > 0 && sent_ == queued_.size()) {
    queued_.clear();
    sent_ = 0;
  }
  queued_.append(bytes);
  WriteSome();
}

void Tty::WriteSome() {
  while (taken() && sent_ < queued_.size()) {
    const ssize_t n = ::write(fd_, queued_.data() + sent_, queued_.size() - sent_);
    if (n > 0) {
      sent_ += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the terminal takes no more now (or is gone: Wait tells)
    }
  }
  if (sent_ == queued_.size()) {
    queued_.clear();
    sent_ = 0;
  } else if (sent_ > (1u << 20) && sent_ > queued_.size() / 2) {
    queued_.erase(0, sent_);
    sent_ = 0;
  }
}

namespace {

constexpr int kBehindLookMs = 200;

// Takes the terminal again if the process is in the foreground while the
// display wants it and does not have it; true if it did.
bool TakeBack() {
  HoldSignals hold;
  if (g_open.load() == 0 || g_taken.load() != 0 || !Foreground()) return false;
  Enter();
  Wake('C');
  return true;
}

// The terminal is gone. The kernel ends the process with SIGHUP for it,
// but the hangup may be seen here before the signal arrives (a slow
// scheduler, valgrind's); raising it ends the process as the signal would,
// the same whichever comes first. Where SIGHUP is ignored (nohup), the
// display's wait ends with a quit instead.
void HungUp(Tty::Woken* woken) {
  woken->hangup = true;
  if (g_installed[SIGHUP]) ::raise(SIGHUP);
}

}  // namespace

void Tty::TakeWakeUps(Woken* woken) {
  char why[64];
  ssize_t n;
  while ((n = ::read(g_wake[0], why, sizeof why)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (why[i] == 'W') woken->resized = true;
      if (why[i] == 'C') woken->resumed = true;
      if (why[i] == 'B') woken->away = true;
    }
  }
  if (woken->resumed) {
    // What was queued when the terminal was given back is cut off.
    queued_.clear();
    sent_ = 0;
    woken->away = false;
    const long long left_at = g_left_at.exchange(0);
    if (left_at > 0) woken->stopped = static_cast<double>(MonotonicNanos() - left_at) * 1e-9;
  }
}

Tty::Woken Tty::Wait(int timeout_ms, std::string* input, int watch_fd, short watch_events) {
  Woken woken;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  bool signalled = false;
  for (int wait_ms = timeout_ms;;) {
    // Behind another job the terminal is neither read nor written: that
    // would stop the process (SIGTTIN) or draw over the shell. A shell's
    // `fg` of a job running behind it sends no signal: a look now and then
    // tells when the terminal is the job's again.
    const bool ours = taken() || TakeBack();
    const bool had_output = ours && !drained();
    pollfd fds[3] = {{fd_, static_cast<short>(ours ? POLLIN | (had_output ? POLLOUT : 0) : 0), 0},
                     {g_wake[0], POLLIN, 0},
                     {watch_fd, watch_events, 0}};
    const int poll_ms = ours ? wait_ms : wait_ms < 0 ? kBehindLookMs : std::min(wait_ms, kBehindLookMs);
    // After a signal the wake-up it left is read at once, before the time
    // can run out: a stop may have lasted longer than the wait.
    const int ready = ::poll(fds, watch_fd >= 0 ? 3 : 2, signalled ? 0 : poll_ms);
    if (ready < 0 && errno != EINTR) {
      woken.hangup = true;
      return woken;
    }
    signalled = ready < 0;
    if (signalled) continue;
    if (ready == 0 && ours) return woken;  // the time ran out
    if (fds[1].revents & POLLIN) TakeWakeUps(&woken);
    if (watch_fd >= 0 && fds[2].revents != 0) woken.watched = true;
    if (fds[0].revents & POLLOUT) WriteSome();
    if (fds[0].revents & POLLIN) {
      char buf[4096];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        input->append(buf, static_cast<std::size_t>(n));
        woken.input = true;
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        HungUp(&woken);
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      HungUp(&woken);
    }
    if (had_output && drained()) woken.drained = true;
    if (woken.input || woken.resized || woken.resumed || woken.away || woken.drained || woken.hangup || woken.watched)
      return woken;
    // Only output went out: wait on, for no longer than was asked.
    if (timeout_ms >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return woken;
      wait_ms = static_cast<int>(left.count());
    }
  }
}

}  // namespace glidebar::player
