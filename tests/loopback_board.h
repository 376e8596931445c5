// SPDX-License-Identifier: GPL-3.0-or-later
// Test helper: a board on a loopback port that plays a scripted session
// with the first caller. Each step sends its bytes (whole, or one byte a
// write with a pause between, so the caller reads them one at a time),
// then reads until the bytes it expects have come, or as many, or the
// step's time is out; at the end it hangs up, or waits for the caller to.
// A step may first pause, reading: what comes meanwhile is kept apart, so
// a test can tell that nothing came before the step's bytes were sent.
#ifndef GLIDEBAR_TESTS_LOOPBACK_BOARD_H_
#define GLIDEBAR_TESTS_LOOPBACK_BOARD_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace glidebar::testing {

// A socket listening for one caller on a loopback port of the system's
// choosing; `*port` is that port, left 0 when it could not be had.
inline int ListenOnLoopback(int* port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener, 1) == 0 &&
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    *port = ntohs(a.sin_port);
  return listener;
}

class LoopbackBoard {
 public:
  struct Step {
    std::string send;
    std::string expect;  // what the caller must send back before the next step
    double pause = 0;    // seconds to wait, reading, before sending
  };
  // `one_byte`: each byte its own write. `wait_hang_up`: at the end, waits
  // for the caller to hang up instead of hanging up itself.
  LoopbackBoard(std::vector<Step> steps, bool one_byte, bool wait_hang_up = false, double step_seconds = 20)
      : steps_(std::move(steps)), one_byte_(one_byte), wait_hang_up_(wait_hang_up), seconds_(step_seconds) {
    listener_ = ListenOnLoopback(&port_);
    thread_ = std::thread([this] { Play(); });
  }
  ~LoopbackBoard() {
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  std::string url() const { return "raw://127.0.0.1:" + std::to_string(port_); }
  // Waits for the session's end; then what came back at each step (as much
  // as was read for it), and whether the caller hung up.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  const std::vector<std::string>& got() const { return got_; }
  // What came during each step's pause (counted in its got() too).
  const std::vector<std::string>& early() const { return early_; }
  bool caller_hung_up() const { return hung_up_; }
  // How many steps have had what they expect (or run out of time) so far;
  // safe to ask while the session goes on, so a test can wait for it.
  int steps_done() const { return steps_done_.load(); }

 private:
  using Clock = std::chrono::steady_clock;

  void Play() {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(seconds_ * 1000)) != 1) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string extra;
    for (const Step& step : steps_) {
      early_.push_back(step.pause > 0 ? Listen(fd, step.pause) : "");
      extra += early_.back();
      Send(fd, step.send);
      got_.push_back(Expect(fd, step.expect.size(), extra));
      steps_done_.fetch_add(1);
    }
    if (wait_hang_up_) {
      const auto stop = Clock::now() + std::chrono::duration<double>(seconds_);
      char c;
      while (Clock::now() < stop) {
        pollfd q{fd, POLLIN, 0};
        if (::poll(&q, 1, 50) == 1 && ::read(fd, &c, 1) == 0) {
          hung_up_ = true;
          break;
        }
      }
    }
    ::close(fd);
  }

  void Send(int fd, const std::string& bytes) {
    if (!one_byte_) {
      (void)!::write(fd, bytes.data(), bytes.size());
      return;
    }
    for (char c : bytes) {
      (void)!::write(fd, &c, 1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }

  // Reads what comes for `seconds`.
  std::string Listen(int fd, double seconds) {
    std::string got;
    const auto stop = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < stop) {
      pollfd q{fd, POLLIN, 0};
      if (::poll(&q, 1, 10) != 1) continue;
      char buffer[256];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // Reads until `size` bytes have come (bytes past them kept in `extra`
  // for the next step) or the time is out.
  std::string Expect(int fd, std::size_t size, std::string& extra) {
    std::string got = std::move(extra);
    extra.clear();
    const auto stop = Clock::now() + std::chrono::duration<double>(seconds_);
    while (got.size() < size && Clock::now() < stop) {
      pollfd q{fd, POLLIN, 0};
      if (::poll(&q, 1, 50) != 1) continue;
      char buffer[256];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    if (got.size() > size) extra = got.substr(size), got.resize(size);
    return got;
  }

  std::vector<Step> steps_;
  bool one_byte_, wait_hang_up_;
  double seconds_;
  int listener_ = -1;
  int port_ = 0;
  bool hung_up_ = false;
  std::atomic<int> steps_done_{0};
  std::vector<std::string> got_, early_;
  std::thread thread_;
};

}  // namespace glidebar::testing

#endif  // GLIDEBAR_TESTS_LOOPBACK_BOARD_H_
