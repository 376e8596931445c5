// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/line/connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace glidebar::player {
namespace {

void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

class Socket : public Connection {
 public:
  explicit Socket(int fd) : Connection(fd) {}
};

// Sets the size of the pseudo-terminal `fd` is a side of; false when it
// cannot be set.
bool SetSize(int fd, int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  return ::ioctl(fd, TIOCSWINSZ, &size) == 0;
}

// A program on the master side of its pseudo-terminal.
class Program : public Connection {
 public:
  Program(int fd, pid_t pid) : Connection(fd), pid_(pid), group_(pid) {}
  ~Program() override { HangUp(); }
  // The kernel sends the program SIGWINCH when the size changes.
  void Resize(int columns, int rows) override {
    if (fd_ >= 0) SetSize(fd_, columns, rows);
  }
  void HangUp() override {
    Connection::HangUp();
    if (group_ <= 0) return;
    // Closing the master hangs the terminal up; what stays of the program's
    // process group (the program, or a child of it: the door a script
    // runs) is told again, then ended.
    ::kill(-group_, SIGHUP);
    for (int i = 0; i < 50 && (!Reaped() || GroupStays()); ++i) ::usleep(10000);
    if (!Reaped() || GroupStays()) ::kill(-group_, SIGKILL);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = group_ = -1;
  }

 protected:
  void Ended() override {
    for (int i = 0; i < 100 && !Reaped(); ++i) ::usleep(10000);
  }

 private:
  bool Reaped() {
    if (pid_ <= 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
      error_ = "the program ended with status " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status)) error_ = std::string("the program was ended by ") + ::strsignal(WTERMSIG(status));
    return true;
  }
  bool GroupStays() const { return ::kill(-group_, 0) == 0; }

  pid_t pid_;
  pid_t group_;  // the program's process group, its own
};

// Waits for a non-blocking connect to finish; 0 or the errno it failed with.
int FinishConnect(int fd, double timeout) {
  pollfd p{fd, POLLOUT, 0};
  int n;
  while ((n = ::poll(&p, 1, static_cast<int>(std::ceil(timeout * 1000)))) < 0 && errno == EINTR) {
  }
  if (n == 0) return ETIMEDOUT;
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

// The terminal's side set up before the program starts, so nothing it is
// sent is echoed or held by a line discipline still cooked: raw mode and
// the size.
bool SetUpSlave(int slave, int columns, int rows) {
  termios t{};
  if (::tcgetattr(slave, &t) != 0) return false;
  ::cfmakeraw(&t);
  if (::tcsetattr(slave, TCSANOW, &t) != 0) return false;
  return SetSize(slave, columns, rows);
}

// In the child: the pseudo-terminal as its controlling terminal and its
// standard streams, then the command.
[[noreturn]] void RunChild(int slave, const std::string& command, int columns, int rows) {
  ::setsid();
  ::ioctl(slave, TIOCSCTTY, 0);
  ::dup2(slave, 0), ::dup2(slave, 1), ::dup2(slave, 2);
  for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  ::setenv("TERM", "ansi", 1);
  ::setenv("COLUMNS", std::to_string(columns).c_str(), 1);
  ::setenv("LINES", std::to_string(rows).c_str(), 1);
  ::signal(SIGPIPE, SIG_DFL);
  ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
  ::_exit(127);
}

}  // namespace

Connection::~Connection() {
  if (fd_ >= 0) ::close(fd_);
}

void Connection::HangUp() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  out_.clear();
}

Connection::Read Connection::ReadSome(char* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  if (fd_ < 0) return Read::kEnded;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n > 0) {
      *got = static_cast<std::size_t>(n);
      return Read::kBytes;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::kNothing;
    // A pseudo-terminal's master reads EIO once the program has gone.
    if (n == 0 || errno == EIO) {
      Ended();
      return Read::kEnded;
    }
    error_ = std::strerror(errno);
    return Read::kFailed;
  }
}

bool Connection::Queue(std::string_view wire) {
  const std::size_t room = kSendLimit - std::min(kSendLimit, out_.size());
  out_.append(wire.substr(0, room));
  return wire.size() <= room;
}

bool Connection::Send(std::string_view bytes) {
  const bool queued = Queue(bytes);
  Flush();
  return queued;
}

bool Connection::Flush() {
  while (!out_.empty() && fd_ >= 0) {
    const ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) {
      const ssize_t w = ::write(fd_, out_.data(), out_.size());
      if (w > 0) out_.erase(0, static_cast<std::size_t>(w));
      if (w >= 0) continue;
      if (errno == EINTR) continue;
      // EIO: the program has gone, which the next read tells.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EIO) return true;
      error_ = std::strerror(errno);
      return false;
    }
    if (n > 0) out_.erase(0, static_cast<std::size_t>(n));
    if (n >= 0) continue;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    error_ = std::strerror(errno);
    return false;
  }
  return true;
}

std::unique_ptr<Connection> ConnectTcp(const std::string& host, const std::string& port, double timeout,
                                       std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int e = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); e != 0) {
    *error = "cannot find " + host + ": " + ::gai_strerror(e);
    return nullptr;
  }
  int last = 0;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      last = errno;
      continue;
    }
    int err = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (err == EINPROGRESS) err = FinishConnect(fd, timeout);
    if (err == 0) {
      ::freeaddrinfo(found);
      return std::unique_ptr<Connection>(new Socket(fd));
    }
    last = err;
    ::close(fd);
  }
  ::freeaddrinfo(found);
  *error = "cannot connect to " + host + " port " + port + ": " + std::strerror(last);
  return nullptr;
}

std::unique_ptr<Connection> StartProgram(const std::string& command, int columns, int rows, std::string* error) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    *error = std::string("no pseudo-terminal: ") + std::strerror(errno);
    if (master >= 0) ::close(master);
    return nullptr;
  }
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0 || !SetUpSlave(slave, columns, rows)) {
    *error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
    if (slave >= 0) ::close(slave);
    ::close(master);
    return nullptr;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    *error = std::string("cannot start the program: ") + std::strerror(errno);
    ::close(slave);
    ::close(master);
    return nullptr;
  }
  if (pid == 0) RunChild(slave, command, columns, rows);
  ::close(slave);
  NonBlocking(master);
  return std::unique_ptr<Connection>(new Program(master, pid));
}

}  // namespace glidebar::player
