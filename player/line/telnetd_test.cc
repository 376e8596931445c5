// SPDX-License-Identifier: GPL-3.0-or-later
// Telnet against a real server: inetutils' telnetd, started for one call on
// a loopback port as inetd would start it (the connection its standard
// streams), running a scripted board instead of a login. Skipped where
// telnetd is missing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "player/line/connection.h"
#include "player/line/test_line.h"
#include "tests/loopback_board.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

constexpr char kTelnetd[] = "/usr/sbin/telnetd";

// A board that tells the terminal's type and size, then says back the
// five bytes it is sent, in hexadecimal, and ends at the caller's next
// byte. The size comes with the caller's NAWS, which telnetd may take in
// after it has started the board: the board waits for it (5 s at most).
// telnetd may end as soon as the board does, before it has passed the
// board's last output on: the board stays until the caller has read it.
constexpr char kBoard[] =
    "stty raw -echo\n"
    "n=0; while [ \"$(stty size)\" = '0 0' ] && [ $n -lt 50 ]; do sleep 0.1; n=$((n + 1)); done\n"
    "printf 'TERM=%s size=%s\\r\\nCR\\ralone\\r\\nready\\r\\n' \"$TERM\" \"$(stty size)\"\n"
    "reply=$(dd bs=1 count=5 2>/dev/null | od -An -tx1 | tr -d ' \\n')\n"
    "printf 'got %s\\r\\n' \"$reply\"\n"
    "dd bs=1 count=1 >/dev/null 2>&1\n";

// Listens on a loopback port; the first caller gets telnetd running
// `board`, as inetd runs it.
class OneCallTelnetd {
 public:
  explicit OneCallTelnetd(const std::string& board) {
    listener_ = glidebar::testing::ListenOnLoopback(&port_);
    thread_ = std::thread([this, board] { Serve(board); });
  }
  ~OneCallTelnetd() {
    thread_.join();
    ::close(listener_);
  }
  std::string port() const { return std::to_string(port_); }

 private:
  void Serve(const std::string& board) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return;
    const int call = ::accept(listener_, nullptr, nullptr);
    if (call < 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(call, 0), ::dup2(call, 1), ::dup2(call, 2);
      ::execl(kTelnetd, kTelnetd, "-h", "-E", board.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(call);
    ::waitpid(pid, nullptr, 0);
  }
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST(TelnetdTest, ASessionThroughARealTelnetServer) {
  if (!HasTelnet()) GTEST_SKIP() << "this build has no telnet";
  if (!std::filesystem::exists(kTelnetd)) GTEST_SKIP() << kTelnetd << " is not installed";
  glidebar::testing::TempDir dir;
  glidebar::testing::WriteScript(dir / "board", kBoard);
  OneCallTelnetd server(dir / "board");
  std::string error;
  std::unique_ptr<Connection> line = ConnectTelnet("127.0.0.1", server.port(), 5, 80, 43, &error);
  ASSERT_TRUE(line) << error;
  const std::string first = ReadUntil(*line, "ready\r\n", 10);
  // Without BINARY the server sends a CR alone as CR NUL: the NUL is the
  // line's, not the board's.
  EXPECT_NE(first.find("TERM=ansi size=43 80\r\nCR\ralone\r\nready\r\n"), std::string::npos) << first;
  // A 0xFF of the caller's goes doubled and arrives as itself; CR LF is
  // sent as it is (a CR alone would take a NUL after it).
  EXPECT_TRUE(line->Send("ab\xff\r\n"));
  EXPECT_EQ(ReadUntil(*line, "\r\n", 10), "got 6162ff0d0a\r\n");
  EXPECT_TRUE(line->Send("."));
  EXPECT_EQ(ReadUntil(*line, "", 10), "") << "nothing more";
  char c;
  std::size_t n = 0;
  EXPECT_EQ(line->ReadSome(&c, 1, &n), Connection::Read::kEnded) << "the board's end ends the call";
}

}  // namespace
}  // namespace glidebar::player
