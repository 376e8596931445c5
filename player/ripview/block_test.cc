// SPDX-License-Identifier: GPL-3.0-or-later
// ripview's file transfers through its real binary: a board on a loopback
// port asks for block mode and runs lrzsz's own sz, sb or sx (or rz, rb
// or rx) on the connection as its side, for each protocol both ways. The
// names a board gives with a path, a file already there in any case, an
// icon over an icon: refused or renamed, nothing written outside the
// folders. The protocols lrzsz lacks, a PATH without lrzsz and an upload
// the user refused: ten CANs.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "player/line/connection.h"
#include "tests/loopback_board.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

namespace fs = std::filesystem;
using glidebar::testing::LoopbackBoard;
using glidebar::testing::ReadFile;
using glidebar::testing::TempDir;
using glidebar::testing::ToolOptions;
using glidebar::testing::ToolResult;
using glidebar::testing::WriteFile;

bool HaveLrzsz() { return std::system("command -v sz >/dev/null 2>&1 && command -v rz >/dev/null 2>&1") == 0; }

// A board on a loopback port for one caller: sends `before`, runs
// `command` by /bin/sh in `dir` with the connection as its standard input
// and output (at most 30 s), then says goodbye and hangs up. A telnet
// board asks for BINARY both ways first and runs the command on a socket
// pair of its own, pumped to the caller with 0xFF doubled on the way out
// and telnet's commands taken out on the way in.
class ProgramBoard {
 public:
  ProgramBoard(std::string before, std::string command, std::string dir, bool telnet = false)
      : before_(std::move(before)), command_(std::move(command)), dir_(std::move(dir)), telnet_(telnet) {
    listener_ = glidebar::testing::ListenOnLoopback(&port_);
    thread_ = std::thread([this] { Play(); });
  }
  ~ProgramBoard() {
    Join();
    ::close(listener_);
  }
  std::string url() const {
    return (telnet_ ? "telnet" : "raw") + std::string("://127.0.0.1:") + std::to_string(port_);
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // The command's exit status; -1 when nobody called.
  int status() const { return status_; }

 private:
  void Play() {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 20000) != 1) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    const std::string binary("\xff\xfd\x00\xff\xfb\x00", 6);  // IAC DO BINARY, IAC WILL BINARY
    const std::string hello = (telnet_ ? binary : "") + before_;
    (void)!::write(fd, hello.data(), hello.size());
    int ends[2] = {fd, fd};
    if (telnet_) ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
    const std::string timed = "exec timeout 30 sh -c " + Quote(command_);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(ends[1], 0), ::dup2(ends[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::execl("/bin/sh", "sh", "-c", timed.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (telnet_) {
      ::close(ends[1]);
      Pump(fd, ends[0]);
      ::close(ends[0]);
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    // Hangs up once the caller has, so that nothing the caller sent last
    // is left unread, which would reset the connection.
    (void)!::write(fd, "bye\r\n", 5);
    ::shutdown(fd, SHUT_WR);
    char buffer[256];
    for (int i = 0; i < 100; ++i) {
      pollfd q{fd, POLLIN, 0};
      if (::poll(&q, 1, 100) == 1 && ::read(fd, buffer, sizeof buffer) <= 0) break;
    }
    ::close(fd);
  }

  // Telnet between the caller on `line` and the command on `program`,
  // until the command's end of the pair closes.
  static void Pump(int line, int program) {
    int skip = 0;  // bytes of a telnet command still to drop
    bool iac = false, sb = false;
    for (;;) {
      pollfd p[2] = {{line, POLLIN, 0}, {program, POLLIN, 0}};
      if (::poll(p, 2, 30000) <= 0) return;
      char buffer[4096];
      if (p[1].revents != 0) {
        const ssize_t n = ::read(program, buffer, sizeof buffer);
        if (n <= 0) return;
        std::string out;
        for (ssize_t i = 0; i < n; ++i)
          out += buffer[i] == '\xff' ? std::string("\xff\xff") : std::string(1, buffer[i]);
        (void)!::write(line, out.data(), out.size());
      }
      if (p[0].revents == 0) continue;
      const ssize_t n = ::read(line, buffer, sizeof buffer);
      if (n <= 0) return;
      std::string in;
      for (ssize_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(buffer[i]);
        if (skip > 0) {
          --skip;
        } else if (iac) {
          iac = false;
          if (c == 0xFF && !sb) in += '\xff';
          if (c >= 0xFB && c <= 0xFE) skip = 1;  // WILL, WONT, DO, DONT and the option
          if (c == 0xFA) sb = true;
          if (c == 0xF0) sb = false;
        } else if (c == 0xFF) {
          iac = true;
        } else if (!sb) {
          in += static_cast<char>(c);
        }
      }
      (void)!::write(program, in.data(), in.size());
    }
  }

  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

  std::string before_, command_, dir_;
  bool telnet_;
  int listener_ = -1;
  int port_ = 0;
  int status_ = -1;
  std::thread thread_;
};

ToolResult RunRipview(const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& path = glidebar::testing::PathEntry()) {
  ToolOptions o;
  o.cwd = cwd;
  o.env = {path, "SDL_VIDEODRIVER=offscreen"};
  std::vector<std::string> words = {"--wait", RIPVIEW_BINARY, "--window", "--once"};
  words.insert(words.end(), args.begin(), args.end());
  return glidebar::testing::RunProgram("/usr/bin/setsid", words, o);
}

// Every byte value, CAN, XON, IAC and NUL among them, and more than a
// block of any protocol.
std::string Payload() {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

// XModem sends whole blocks: the file, then Ctrl-Zs to the block's end.
void ExpectSameFile(const std::string& got, const std::string& sent, bool padded, const std::string& what) {
  if (!padded) {
    EXPECT_TRUE(got == sent) << what << ": " << got.size() << " bytes for " << sent.size();
    return;
  }
  ASSERT_GE(got.size(), sent.size()) << what;
  EXPECT_TRUE(got.substr(0, sent.size()) == sent) << what;
  EXPECT_EQ(got.substr(sent.size()), std::string(got.size() - sent.size(), '\x1a')) << what;
  EXPECT_LT(got.size() - sent.size(), 1024u) << what;
}

// The names in `dir`, hidden ones too.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

struct Protocol {
  char digit;
  std::string send, receive;  // the board's side: lrzsz's words, FILE to be put in
  bool padded;                // XModem: no name or size travels with the file
};

const Protocol kProtocols[] = {
    {'0', "sx FILE", "rx FILE", true}, {'1', "sx FILE", "rx -c FILE", true}, {'2', "sx -k FILE", "rx -c FILE", true},
    {'5', "sb FILE", "rb", false},     {'7', "sz FILE", "rz", false},
};

std::string With(std::string words, const std::string& file) {
  const std::size_t at = words.find("FILE");
  return at == std::string::npos ? words : words.replace(at, 4, file);
}

TEST(BlockTest, DownloadsAndUploadsByEachProtocol) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is missing";
  const std::string payload = Payload();
  for (const Protocol& p : kProtocols) {
    TempDir dir;
    fs::create_directories(dir / "board");
    fs::create_directories(dir / "downloads");
    WriteFile(dir / "board/DATA.BIN", payload);
    // The name goes with the command for XModem, with the file for the
    // others; file type 10 is neither a scene nor an icon.
    const std::string down = std::string("!|9\x1b") + "0" + p.digit + "0A0000" + (p.padded ? "GOT.BIN" : "") + "<>\r\n";
    {
      ProgramBoard board(down, With(p.send, "DATA.BIN"), dir / "board");
      const ToolResult r = RunRipview({"--downloads", "downloads", "--capture", "call.cap", board.url()}, dir.path());
      board.Join();
      EXPECT_EQ(r.status, 0) << p.digit << ": " << r.err;
      EXPECT_EQ(board.status(), 0) << "download by " << p.digit;
    }
    // The capture holds the transfer's bytes too, between the request and
    // the board's goodbye.
    const std::string capture = ReadFile(dir / "call.cap");
    EXPECT_TRUE(capture.starts_with(down) && capture.ends_with("bye\r\n")) << p.digit;
    EXPECT_GT(capture.size(), payload.size()) << p.digit;
    const std::string name = p.padded ? "GOT.BIN" : "DATA.BIN";
    EXPECT_EQ(Names(dir / "downloads"), std::set<std::string>{name}) << "download by " << p.digit;
    ExpectSameFile(ReadFile(dir / ("downloads/" + name)), payload, p.padded, std::string("download by ") + p.digit);

    // The board asks for the file by a name in another case.
    WriteFile(dir / "downloads/UP.BIN", payload);
    fs::remove(dir / "board/DATA.BIN");
    const std::string up = std::string("!|9\x1b") + "1" + p.digit + "000000up.bin<>\r\n";
    {
      ProgramBoard board(up, With(p.receive, "UP.BIN"), dir / "board");
      const ToolResult r = RunRipview({"--downloads", "downloads", "--uploads", "yes", board.url()}, dir.path());
      board.Join();
      EXPECT_EQ(r.status, 0) << p.digit << ": " << r.err;
      EXPECT_EQ(board.status(), 0) << "upload by " << p.digit;
    }
    ExpectSameFile(ReadFile(dir / "board/UP.BIN"), payload, p.padded, std::string("upload by ") + p.digit);
  }
}

// Over telnet the board's 0xFF bytes come doubled and ours go doubled:
// the files are still whole, ZModem's and XModem's alike, both ways.
TEST(BlockTest, TransfersOverTelnet) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is missing";
  if (!HasTelnet()) GTEST_SKIP() << "this build has no telnet";
  const std::string payload = Payload();
  for (const Protocol& p : kProtocols) {
    if (p.digit != '1' && p.digit != '7') continue;
    TempDir dir;
    fs::create_directories(dir / "board");
    fs::create_directories(dir / "d");
    WriteFile(dir / "board/DATA.BIN", payload);
    WriteFile(dir / "d/UP.BIN", payload);
    const std::string name = p.padded ? "DATA.BIN" : "";
    {
      ProgramBoard board(std::string("!|9\x1b"
                                     "0") +
                             p.digit + "0A0000" + name + "<>\r\n",
                         With(p.send, "DATA.BIN"), dir / "board", true);
      const ToolResult r = RunRipview({"--downloads", "d", board.url()}, dir.path());
      board.Join();
      EXPECT_EQ(board.status(), 0) << p.digit << ": " << r.err;
    }
    ExpectSameFile(ReadFile(dir / "d/DATA.BIN"), payload, p.padded, std::string("telnet download by ") + p.digit);
    {
      ProgramBoard board(std::string("!|9\x1b"
                                     "1") +
                             p.digit + "000000UP.BIN<>\r\n",
                         With(p.receive, "UP.BIN"), dir / "board", true);
      const ToolResult r = RunRipview({"--downloads", "d", "--uploads", "yes", board.url()}, dir.path());
      board.Join();
      EXPECT_EQ(board.status(), 0) << p.digit << ": " << r.err;
    }
    ExpectSameFile(ReadFile(dir / "board/UP.BIN"), payload, p.padded, std::string("telnet upload by ") + p.digit);
  }
}

// A door on a terminal of its own sends a file by sz, and goes on or ends
// at once: sz there loses its last two bytes as it gives the terminal
// back, and the file must still be had, while the door runs or after.
TEST(BlockTest, ADownloadFromAProgramOnItsOwnTerminal) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is missing";
  for (const std::string after : {"; sleep 2.5; printf 'menu\\r\\n'", ""}) {
    TempDir dir;
    fs::create_directories(dir / "d");
    WriteFile(dir / "DATA.BIN", Payload());
    const ToolResult r = RunRipview(
        {"--downloads", "d", "--exec", "printf '!|9%b070A0000<>\\r\\n' '\\033'; sz DATA.BIN" + after}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(dir / "d/DATA.BIN") == Payload()) << (after.empty() ? "ending at once" : "going on");
  }
}

// What the board names is cut to a plain name or refused, and lands only
// in its folder, never over a file there in any case: a download takes a
// free name beside it, an icon leaves the one there.
TEST(BlockTest, NamesWithPathsAndTakenNamesNeverWriteOutside) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is missing";
  const struct {
    const char* what;
    std::string request;  // after "!|9 ESC"
    std::string command;  // the board's, in board/inner, beside board/X.BIN
    std::string there;    // in the downloads (d/) or icons (i/) before
    std::set<std::string> downloads, icons;
  } kCases[] = {
      {"an XModem name with a path", "010A0000../../etc/X.BIN", "sx ../X.BIN", "", {"X.BIN"}, {}},
      {"a drive and a backslash", "010A0000C:\\BBS\\X.BIN", "sx ../X.BIN", "", {"X.BIN"}, {}},
      {"a ZModem name with ..", "070A0000", "sz -f ../X.BIN", "", {}, {}},
      {"a ZModem name with a folder", "070A0000", "cp ../X.BIN . && cd .. && sz -f inner/X.BIN", "", {}, {}},
      {"a download there already", "070A0000", "sz ../X.BIN", "d/X.BIN", {"X.BIN", "X-1.BIN"}, {}},
      {"a download there in another case", "070A0000", "sz ../X.BIN", "d/x.bin", {"x.bin", "X-1.BIN"}, {}},
      {"an icon", "07020000", "sz ../X.BIN", "", {}, {"X.BIN"}},
      {"an icon there already", "07020000", "sz ../X.BIN", "i/X.bin", {}, {"X.bin"}},
      {"a scene shown, not kept", "07000000", "cp ../X.BIN S.RIP && sz S.RIP", "", {}, {}},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    for (const char* sub : {"board/inner", "d", "i"}) fs::create_directories(dir / sub);
    WriteFile(dir / "board/X.BIN", "!|c0E|L00000Z9Q\r\nnew\r\n");
    if (!c.there.empty()) WriteFile(dir / c.there, "old");
    {
      ProgramBoard board("!|9\x1b" + c.request + "<>\r\n", c.command, dir / "board/inner");
      const ToolResult r = RunRipview({"--downloads", "d", "--icons", "i", board.url()}, dir.path());
      board.Join();
      EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    }
    EXPECT_EQ(Names(dir / "d"), c.downloads) << c.what;
    EXPECT_EQ(Names(dir / "i"), c.icons) << c.what;
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"board", "d", "i"})) << c.what;
    if (!c.there.empty()) {
      EXPECT_EQ(ReadFile(dir / c.there), "old") << c.what;
    }
    for (const std::string& name : c.downloads) {
      if ("d/" + name == c.there) continue;
      ExpectSameFile(ReadFile(dir / ("d/" + name)), "!|c0E|L00000Z9Q\r\nnew\r\n", c.request[1] < '5', c.what);
    }
  }
}

TEST(BlockTest, TheFoldersAndUploadsOptionsAreChecked) {
  TempDir dir;
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  } kCases[] = {
      {{"--downloads", "nowhere", "raw://127.0.0.1:1"}, 1, "ripview: nowhere: no such folder for the downloads\n"},
      {{"--downloads", ".", "art.rip"}, 2, "ripview: --downloads is for a call"},
      {{"--uploads", "maybe", "raw://127.0.0.1:1"}, 2, "ripview: --uploads takes ask, yes or no, not 'maybe'"},
  };
  for (const auto& c : kCases) {
    const ToolResult r = RunRipview(c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << c.args.front() << " " << c.args[1];
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
  }
}

// A transfer that cannot be made is refused with ten CANs, and the call
// goes on: the query after it is answered.
TEST(BlockTest, TransfersThatCannotBeMadeAreRefusedWithTenCans) {
  const std::string cans(10, '\x18');
  TempDir dir;
  fs::create_directories(dir / "empty");
  WriteFile(dir / "secret.txt", "not the board's");
  const struct {
    const char* what;
    std::string request;
    std::vector<std::string> options;
    std::string path;
  } kCases[] = {
      {"XModem-1K-G", "03010000A.ICN", {}, glidebar::testing::PathEntry()},
      {"Kermit", "04010000A.ICN", {}, glidebar::testing::PathEntry()},
      {"YModem-G", "06040000", {}, glidebar::testing::PathEntry()},
      {"no lrzsz on PATH", "07040000", {}, "PATH=" + (dir / "empty")},
      {"an upload refused", "17000000UP.BIN", {"--uploads", "no"}, glidebar::testing::PathEntry()},
      {"an upload of a file not there", "17000000UP.BIN", {"--uploads", "yes"}, glidebar::testing::PathEntry()},
      {"an upload with no name", "17000000", {"--uploads", "yes"}, glidebar::testing::PathEntry()},
      {"an upload named by a path out of the folder",
       "17000000../secret.txt",
       {"--uploads", "yes", "--downloads", "empty"},
       glidebar::testing::PathEntry()},
  };
  for (const auto& c : kCases) {
    const std::vector<LoopbackBoard::Step> steps = {{"!|9\x1b" + c.request + "<>\r\n", cans},
                                                    {"\x1b[!", "RIPSCRIP015400"}};
    LoopbackBoard board(steps, false);
    std::vector<std::string> args = c.options;
    args.push_back(board.url());
    const auto start = std::chrono::steady_clock::now();
    const ToolResult r = RunRipview(args, dir.path(), c.path);
    board.Join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(board.got().size(), 2u) << c.what;
    EXPECT_EQ(board.got()[0], cans) << c.what;
    EXPECT_EQ(board.got()[1], "RIPSCRIP015400") << c.what;
    EXPECT_GE(seconds, 0.9) << c.what << ": a tenth of a second between CANs";
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
  }
  EXPECT_TRUE(Names(dir / "empty").empty());
}

}  // namespace
}  // namespace glidebar::player
