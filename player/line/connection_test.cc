// SPDX-License-Identifier: GPL-3.0-or-later
// Connections on this machine: a TCP board on a loopback port both ways,
// a port nobody listens on, a name that does not resolve, and a program
// on its own terminal (its size, TERM, raw mode, its end); the capture.
#include "player/line/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "player/line/capture.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

// Reads from `line` until it ends or `seconds` pass.
std::string ReadAll(Connection& line, double seconds, Connection::Read* last = nullptr) {
  std::string got;
  const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < stop) {
    char buffer[256];
    std::size_t n = 0;
    const Connection::Read r = line.ReadSome(buffer, sizeof buffer, &n);
    got.append(buffer, n);
    if (r == Connection::Read::kEnded || r == Connection::Read::kFailed) {
      if (last) *last = r;
      return got;
    }
    pollfd p{line.fd(), POLLIN, 0};
    ::poll(&p, 1, 20);
  }
  if (last) *last = Connection::Read::kNothing;
  return got;
}

// A listening socket on 127.0.0.1 and its port.
int Listen(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) return -1;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

TEST(ConnectionTest, TcpBothWaysAndTheBoardHangingUp) {
  int port = 0;
  const int server = Listen(&port);
  ASSERT_GE(server, 0);
  std::string error;
  auto line = ConnectTcp("127.0.0.1", std::to_string(port), 5, &error);
  ASSERT_TRUE(line) << error;
  const int board = ::accept(server, nullptr, nullptr);
  ASSERT_GE(board, 0);
  EXPECT_TRUE(line->Send("ESC?"));
  char got[8] = {};
  EXPECT_EQ(::read(board, got, 4), 4);
  EXPECT_EQ(std::string(got, 4), "ESC?");
  ASSERT_EQ(::write(board, "hello", 5), 5);
  ::close(board);
  Connection::Read last;
  EXPECT_EQ(ReadAll(*line, 5, &last), "hello");
  EXPECT_EQ(last, Connection::Read::kEnded);
  ::close(server);
}

// What goes out on telnet: 0xFF doubled, CR as CR NUL until the board
// takes BINARY, then as it is.
TEST(ConnectionTest, TelnetEscapesWhatItSends) {
  if (!HasTelnet()) GTEST_SKIP() << "this build has no telnet";
  int port = 0;
  const int server = Listen(&port);
  ASSERT_GE(server, 0);
  std::string error;
  auto line = ConnectTelnet("127.0.0.1", std::to_string(port), 5, 80, 43, &error);
  ASSERT_TRUE(line) << error;
  const int board = ::accept(server, nullptr, nullptr);
  ASSERT_GE(board, 0);
  auto read_board = [board](std::size_t n) {
    std::string got;
    char c;
    while (got.size() < n && ::read(board, &c, 1) == 1) got += c;
    return got;
  };
  line->Send("\xff\r");
  EXPECT_EQ(read_board(4), std::string("\xff\xff\r\0", 4));
  ASSERT_EQ(::write(board, "\xff\xfd\x00", 3), 3);  // DO BINARY
  std::string none = ReadAll(*line, 0.3);
  EXPECT_EQ(none, "");
  EXPECT_EQ(read_board(3), "\xff\xfb" + std::string(1, '\0'));  // WILL BINARY
  line->Send("\r");
  ASSERT_EQ(::write(board, "x", 1), 1);
  EXPECT_EQ(ReadAll(*line, 0.3), "x");
  EXPECT_EQ(read_board(1), "\r");
  ::close(board);
  ::close(server);
}

// NAWS: the size goes once the board asks for it (the size of the last
// Resize before), again on each Resize while it is on, never after DONT.
TEST(ConnectionTest, TelnetTellsTheSizeWhileTheBoardHasNawsOn) {
  if (!HasTelnet()) GTEST_SKIP() << "this build has no telnet";
  int port = 0;
  const int server = Listen(&port);
  ASSERT_GE(server, 0);
  std::string error;
  auto line = ConnectTelnet("127.0.0.1", std::to_string(port), 5, 80, 43, &error);
  ASSERT_TRUE(line) << error;
  const int board = ::accept(server, nullptr, nullptr);
  ASSERT_GE(board, 0);
  // What the board has, up to `n` bytes, waiting at most 2 s for each.
  auto read_board = [board](std::size_t n) {
    std::string got;
    char c;
    pollfd p{board, POLLIN, 0};
    while (got.size() < n && ::poll(&p, 1, 2000) == 1 && ::read(board, &c, 1) == 1) got += c;
    return got;
  };
  const auto naws = [](int columns, int rows) {
    std::string sb = "\xff\xfa\x1f";
    for (const int v : {columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF}) {
      sb += static_cast<char>(v);
      if (v == 0xFF) sb += '\xff';  // IAC doubled inside the subnegotiation
    }
    return sb + "\xff\xf0";
  };
  line->Resize(60, 20);                             // not asked for yet: nothing goes
  ASSERT_EQ(::write(board, "\xff\xfd\x1f", 3), 3);  // DO NAWS
  EXPECT_EQ(ReadAll(*line, 0.3), "");
  EXPECT_EQ(read_board(3), "\xff\xfb\x1f");  // WILL NAWS
  EXPECT_EQ(read_board(naws(60, 20).size()), naws(60, 20));
  line->Resize(255, 1);
  EXPECT_EQ(read_board(naws(255, 1).size()), naws(255, 1));
  ASSERT_EQ(::write(board, "\xff\xfe\x1f", 3), 3);  // DONT NAWS
  EXPECT_EQ(ReadAll(*line, 0.3), "");
  EXPECT_EQ(read_board(3), "\xff\xfc\x1f");  // WONT NAWS
  line->Resize(40, 10);
  line->Send("x");
  EXPECT_EQ(read_board(1), "x");
  ::close(board);
  ::close(server);
}

TEST(ConnectionTest, RefusedAndUnknownSayWhy) {
  int port = 0;
  const int server = Listen(&port);
  ::close(server);  // nobody listens there now
  std::string error;
  EXPECT_FALSE(ConnectTcp("127.0.0.1", std::to_string(port), 5, &error));
  EXPECT_EQ(error, "cannot connect to 127.0.0.1 port " + std::to_string(port) + ": Connection refused");
  error.clear();
  EXPECT_FALSE(ConnectTcp("no-such-board.invalid", "23", 5, &error));
  EXPECT_EQ(error.rfind("cannot find no-such-board.invalid: ", 0), 0u) << error;
}

TEST(ConnectionTest, AProgramOnItsOwnTerminal) {
  std::string error;
  auto line = StartProgram("stty size; echo \"$TERM\"; stty -a | grep -o -- '-icanon' | head -1", 80, 43, &error);
  ASSERT_TRUE(line) << error;
  Connection::Read last;
  // Raw mode: no CR added to the program's line ends.
  EXPECT_EQ(ReadAll(*line, 10, &last), "43 80\nansi\n-icanon\n");
  EXPECT_EQ(last, Connection::Read::kEnded);
  EXPECT_EQ(line->error(), "");
}

// The size a Resize sets is the terminal's, and the program is told of
// the change as a terminal's programs are.
TEST(ConnectionTest, AProgramSeesItsTerminalResized) {
  std::string error;
  auto line = StartProgram("trap 'echo winch' WINCH; echo ready; read x; stty size", 80, 43, &error);
  ASSERT_TRUE(line) << error;
  std::string got;
  for (int i = 0; i < 500 && got.find('\n') == std::string::npos; ++i) got += ReadAll(*line, 0.02);
  ASSERT_EQ(got, "ready\n");  // the trap is set
  line->Resize(48, 20);
  line->Send("go\n");
  EXPECT_EQ(ReadAll(*line, 10), "winch\n20 48\n");
}

TEST(ConnectionTest, AProgramReadsWhatIsSentAndItsStatusIsSaid) {
  std::string error;
  auto line = StartProgram("read -r word; echo \"got $word\"; exit 3", 80, 43, &error);
  ASSERT_TRUE(line) << error;
  line->Send("door\n");
  EXPECT_EQ(ReadAll(*line, 10), "got door\n");
  EXPECT_EQ(line->error(), "the program ended with status 3");
}

TEST(ConnectionTest, HangingUpEndsAProgramThatStays) {
  std::string error;
  auto line = StartProgram("trap '' HUP; sleep 600", 80, 43, &error);
  ASSERT_TRUE(line) << error;
  const auto start = std::chrono::steady_clock::now();
  line->HangUp();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// A script whose child stays when the terminal hangs up (as a door run by
// a script may): the child is ended too, not left running.
TEST(ConnectionTest, HangingUpEndsAChildThatStays) {
  glidebar::testing::TempDir dir;
  std::string error;
  auto line =
      StartProgram("sh -c 'trap \"\" HUP; echo $$ > " + dir / "child" + "; exec sleep 600' & wait", 80, 43, &error);
  ASSERT_TRUE(line) << error;
  for (int i = 0; i < 200 && glidebar::testing::ReadFile(dir / "child").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const int child = std::atoi(glidebar::testing::ReadFile(dir / "child").c_str());
  ASSERT_GT(child, 0);
  line->HangUp();
  // Gone, or ended and not yet reaped by its new parent.
  std::string state = glidebar::testing::ReadFile("/proc/" + std::to_string(child) + "/stat");
  for (int i = 0; i < 100 && !state.empty() && state.substr(state.rfind(')') + 2, 1) != "Z"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    state = glidebar::testing::ReadFile("/proc/" + std::to_string(child) + "/stat");
  }
  EXPECT_TRUE(state.empty() || state.substr(state.rfind(')') + 2, 1) == "Z") << state;
}

TEST(CaptureTest, EveryByteUnchanged) {
  glidebar::testing::TempDir dir;
  std::string error;
  const std::string bytes("a\0\r\n\x1b[!\xff", 8);
  {
    auto capture = Capture::Open(dir / "call.rip", &error);
    ASSERT_TRUE(capture) << error;
    EXPECT_TRUE(capture->Write(bytes.substr(0, 3)));
    EXPECT_TRUE(capture->Write(bytes.substr(3)));
  }
  EXPECT_EQ(glidebar::testing::ReadFile(dir / "call.rip"), bytes);
  EXPECT_FALSE(Capture::Open(dir / "no/such.rip", &error));
  EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
}  // namespace glidebar::player
