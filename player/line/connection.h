// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to a board: a TCP socket, or a local program on a
// pseudo-terminal of its own (as a board runs a door), both read and
// written without blocking, so the play can wait on the connection and the
// user at once. What is sent waits in a queue of bounded size until the
// board takes it.
#ifndef GLIDEBAR_PLAYER_LINE_CONNECTION_H_
#define GLIDEBAR_PLAYER_LINE_CONNECTION_H_

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace glidebar::player {

class Connection {
 public:
  // What a read found.
  enum class Read { kBytes, kNothing, kEnded, kFailed };
  // Bytes waiting to be sent beyond this are dropped: a board that never
  // reads costs no more memory than this.
  static constexpr std::size_t kSendLimit = 1 << 20;

  virtual ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The descriptor to wait on for reading (and for writing while
  // wants_write()).
  int fd() const { return fd_; }
  // Reads what has arrived into `buffer`, at most `size` bytes, their count
  // in `*got`; kNothing when nothing has, kEnded when the board hung up (or
  // the program ended), kFailed with the reason in error().
  virtual Read ReadSome(char* buffer, std::size_t size, std::size_t* got);
  // Queues bytes for the board and sends what it takes now; false when the
  // queue was full and bytes were dropped.
  virtual bool Send(std::string_view bytes);
  // Sends more of the queue; false when the connection failed.
  virtual bool Flush();
  virtual bool wants_write() const { return !out_.empty(); }
  // Why the connection failed, or how the program ended; "" while all is
  // well.
  const std::string& error() const { return error_; }
  // Hangs up: the socket closed, or the program's terminal hung up and
  // the program waited for.
  virtual void HangUp();
  // Tells the board the terminal's new size in cells: telnet's NAWS once
  // the board has asked for it, SSH's pty, a program's terminal (which
  // then signals the program); a raw socket has no way to, so nothing.
  virtual void Resize(int /*columns*/, int /*rows*/) {}
  // Hands the descriptor over to a connection that speaks a protocol on
  // this one (telnet on TCP); this one is then hung up.
  int TakeFd() { return std::exchange(fd_, -1); }

 protected:
  explicit Connection(int fd) : fd_(fd) {}
  // The program's end, said when its terminal reports the end.
  virtual void Ended() {}
  // Queues bytes as they go on the wire, without sending them yet; false
  // when the queue was full and bytes were dropped.
  bool Queue(std::string_view wire);
  int fd_;
  std::string error_;

 private:
  std::string out_;
};

// Connects to HOST:PORT over TCP, trying each address the name has, each for
// at most `timeout` seconds. nullptr with one line in `error` when the name
// is not known or no address answers ("connection refused", "timed out").
std::unique_ptr<Connection> ConnectTcp(const std::string& host, const std::string& port, double timeout,
                                       std::string* error);

// True when this build makes telnet connections (libtelnet).
bool HasTelnet();

// Connects to HOST:PORT as ConnectTcp does and speaks telnet on the
// connection: BINARY both ways and SGA taken when the board offers them,
// ECHO as the board offers, NAWS with `columns` x `rows` (and each size
// Resize gives after, while the board has NAWS on), TTYPE "ANSI" and
// then "RIPVIEW"; IAC doubled on the way out and undone on the way in, and
// the board's CR NUL a CR until it sends in BINARY, so
// the bytes read and sent are the board's own. nullptr with the reason in
// `error` as ConnectTcp, or when this build has no telnet.
std::unique_ptr<Connection> ConnectTelnet(const std::string& host, const std::string& port, double timeout, int columns,
                                          int rows, std::string* error);

// Runs `command` with /bin/sh on a pseudo-terminal of `columns` x `rows`,
// in raw mode as a board's line is (the program echoes what it wants
// shown), with TERM=ansi. nullptr with the reason in `error` when no
// terminal can be had; a command that cannot run ends at once.
std::unique_ptr<Connection> StartProgram(const std::string& command, int columns, int rows, std::string* error);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_LINE_CONNECTION_H_
