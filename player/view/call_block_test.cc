// SPDX-License-Identifier: GPL-3.0-or-later
// A call's file transfer as the user sees it, on a display that answers
// what the status line asks: the status line through a download and after
// it, Ctrl-] cancelling a transfer under way (the board told, nothing
// kept), and an upload sent or refused as the user says. The board is
// lrzsz's own program on the other end of a socket pair.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>

#include "player/view/call_play.h"
#include "player/view/host_keys.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

namespace fs = std::filesystem;
using glidebar::testing::ReadFile;
using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;

bool HaveLrzsz() { return std::system("command -v sz >/dev/null 2>&1 && command -v rz >/dev/null 2>&1") == 0; }

// The call's end of a socket pair.
class PairLine : public Connection {
 public:
  explicit PairLine(int fd) : Connection(fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }
};

// The board: `command` run by /bin/sh in `dir` on the other end. A
// board that ends with bytes of the call's unread resets the line: such a
// command reads what is left before it ends.
struct Board {
  Board(const std::string& command, const std::string& dir) {
    int ends[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(ends[1], 0), ::dup2(ends[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      const std::string timed = "exec timeout 30 sh -c '" + command + "'";
      ::execl("/bin/sh", "sh", "-c", timed.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ends[1]);
    line = std::make_unique<PairLine>(ends[0]);
  }
  // The board's exit status.
  int Wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }
  pid_t pid;
  std::unique_ptr<PairLine> line;
};

// Records the status lines; presses `key` once the status line holds
// `when`, and ends the play as a quit when it waits for ever.
class AnsweringDisplay : public Display {
 public:
  AnsweringDisplay(std::string when, int key) : when_(std::move(when)), key_(key) {}
  void Show(const Screen& screen, const Rect&) override { corner = screen.pixels().front(); }
  void SetStatus(const std::string& status) override {
    statuses.push_back(status);
    if (!when_.empty() && status.find(when_) != std::string::npos) due_ = true;
  }
  using Display::Wait;
  ViewEvent Wait(double seconds, const Watched& line) override {
    if (due_) {
      due_ = false;
      when_.clear();
      return ViewEvent{ViewEvent::Kind::kKey, key_};
    }
    if (seconds > 1) return ViewEvent{ViewEvent::Kind::kQuit};
    if (line.fd >= 0) {
      pollfd p{line.fd, line.events(), 0};
      if (::poll(&p, 1, static_cast<int>(seconds * 1000)) > 0) return ViewEvent{ViewEvent::Kind::kReady};
    }
    return {};
  }
  // True when a status line holds `text`.
  bool Said(const std::string& text) const {
    for (const std::string& s : statuses)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> statuses;
  std::uint8_t corner = 0;  // the colour of the top left pixel shown last

 private:
  std::string when_;
  int key_;
  bool due_ = false;
};

CallEnd Call(Display& display, Connection& line, const std::string& downloads,
             CallOptions::Uploads uploads = CallOptions::Uploads::kAsk) {
  CallOptions options;
  options.board = "board";
  options.once = true;
  options.downloads = downloads;
  options.play.icons_dir = downloads;
  options.uploads = uploads;
  CallPlay play(display, SteadyClock(), options);
  return play.Run(line);
}

TEST(CallBlockTest, TheStatusLineTellsTheTransferAndItsEnd) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is missing";
  TempDir dir;
  fs::create_directories(dir / "d");
  WriteFile(dir / "DATA.BIN", std::string(3000, 'x'));
  Board board("printf \"!|9%b07000000<>\\r\\n\" \"\\033\"; sz DATA.BIN; sleep 0.3", dir.path());
  AnsweringDisplay display("", 0);
  EXPECT_EQ(Call(display, *board.line, dir / "d").how, CallEnd::How::kHungUp);
  EXPECT_EQ(board.Wait(), 0);
  EXPECT_TRUE(display.Said("board \u00b7 receiving \u00b7 0:00 \u00b7 0 bytes \u00b7 Ctrl-] cancels"))
      << display.statuses.back();
  EXPECT_TRUE(display.Said("received DATA.BIN (3000 bytes)")) << display.statuses.back();
  EXPECT_EQ(ReadFile(dir / "d/DATA.BIN"), std::string(3000, 'x'));
}

// Without lrzsz the transfer is refused with ten CANs, and the status
// line says why in one line.
TEST(CallBlockTest, WithoutLrzszTheTransferIsRefused) {
  TempDir dir;
  fs::create_directories(dir / "empty");
  Board board("printf \"!|9%b07000000<>\\r\\n\" \"\\033\"; head -c 10 >got.bin", dir.path());
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (dir / "empty").c_str(), 1);
  AnsweringDisplay display("", 0);
  const CallEnd end = Call(display, *board.line, dir / "empty");
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(end.how, CallEnd::How::kHungUp) << end.message;
  board.Wait();
  EXPECT_EQ(ReadFile(dir / "got.bin"), std::string(10, '\x18'));
  EXPECT_TRUE(
      display.Said("board \u00b7 connected \u00b7 0:00 \u00b7 transfer refused: no rz to receive with (install lrzsz)"))
      << display.statuses.back();
}

// A scene sent to be shown is played and not kept.
TEST(CallBlockTest, ASceneSentToBeShownIsPlayed) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is missing";
  TempDir dir;
  fs::create_directories(dir / "d");
  WriteFile(dir / "SCENE.RIP", "!|c0E|L00000Z9Q\r\n");
  Board board("printf \"!|9%b07000000<>\\r\\n\" \"\\033\"; sz SCENE.RIP; sleep 0.3", dir.path());
  AnsweringDisplay display("", 0);
  EXPECT_EQ(Call(display, *board.line, dir / "d").how, CallEnd::How::kHungUp);
  board.Wait();
  EXPECT_EQ(display.corner, 14) << "the scene's yellow line";
  EXPECT_TRUE(display.Said("shown SCENE.RIP")) << display.statuses.back();
  EXPECT_TRUE(fs::is_empty(dir / "d"));
}

// Ctrl-] while the file comes: ten CANs end the board's sender, nothing
// is kept, and the call goes on.
TEST(CallBlockTest, CtrlBracketCancelsTheTransferNotTheCall) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is missing";
  TempDir dir;
  fs::create_directories(dir / "d");
  // Large enough to be under way when the status line first names it.
  WriteFile(dir / "BIG.BIN", "");
  fs::resize_file(dir / "BIG.BIN", 1 << 28);
  Board board("printf \"!|9%b07000000<>\\r\\n\" \"\\033\"; sz BIG.BIN; s=$?; timeout 1 cat >/dev/null; exit $s",
              dir.path());
  AnsweringDisplay display("BIG.BIN \u00b7", kHangUpKey);
  EXPECT_EQ(Call(display, *board.line, dir / "d").how, CallEnd::How::kHungUp) << "the call went on to the board's end";
  EXPECT_NE(board.Wait(), 0);
  EXPECT_TRUE(display.Said("transfer cancelled")) << display.statuses.back();
  EXPECT_TRUE(fs::is_empty(dir / "d"));
}

// An upload asked for: y sends the file, another key refuses it (the
// board's receiver then ends without it).
TEST(CallBlockTest, AnUploadIsSentOnlyWhenTheUserSaysYes) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is missing";
  for (const int key : {'y', 'n'}) {
    TempDir dir;
    fs::create_directories(dir / "d");
    fs::create_directories(dir / "board");
    WriteFile(dir / "d/UP.TXT", "upload");
    Board board("printf \"!|9%b17000000UP.TXT<>\\r\\n\" \"\\033\"; rz; timeout 1 cat >/dev/null", dir / "board");
    AnsweringDisplay display("the board asks for UP.TXT: y sends it", key);
    const CallEnd end = Call(display, *board.line, dir / "d");
    EXPECT_EQ(end.how, CallEnd::How::kHungUp) << end.message;
    board.Wait();
    EXPECT_EQ(fs::exists(dir / "board/UP.TXT"), key == 'y') << static_cast<char>(key);
    EXPECT_TRUE(display.Said(key == 'y' ? "sent UP.TXT" : "upload refused")) << display.statuses.back();
  }
}

}  // namespace
}  // namespace glidebar::player
