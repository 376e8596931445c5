// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "glidebar/runtime/fatal.h"
#include "tests/fake_run.h"

namespace glidebar::runtime {
namespace {

using testing::TempDir;

TEST(PrintLineTest, StartsANewRowOnlyWhenTheTextDoesNotFit) {
  struct Case {
    const char* name;
    std::string before;  // written first, without a line end
    std::size_t length;  // of the printed text
    bool terminal;
    std::string expected_prefix;
  };
  const Case kCases[] = {
      {"fits after 10 columns", "0123456789", 70, false, "0123456789x"},
      {"71 after 10 columns", "0123456789", 71, false, "0123456789\r\nx"},
      {"long text at column 1", "", 200, false, "xx"},
      {"terminal width 40", "ab", 39, true, "ab\r\nx"},
  };
  for (const Case& c : kCases) {
    FakeOs os;
    os.stdout_terminal = os.stdin_terminal = c.terminal;
    os.terminal_width = 40;
    RunState run(os, {}, {});
    START(run);
    ConsoleWrite(run, c.before);
    PRINTLINE(run, std::string(c.length, 'x'));
    EXPECT_EQ(os.stdout_bytes.substr(0, c.expected_prefix.size()), c.expected_prefix) << c.name;
    EXPECT_TRUE(os.stdout_bytes.ends_with(std::string(c.length, 'x') + "\r\n")) << c.name;
    EXPECT_EQ(run.console_column, 1) << c.name;
  }
}

TEST(StartTest, No87ValueIsWrittenFirst) {
  struct Case {
    std::vector<std::string> env;
    const char* out;
  };
  const Case kCases[] = {
      {{"NO87=Coprocessor off"}, "Coprocessor off\r\n"},
      {{"NO87="}, ""},
      {{"no87=x"}, ""},
      {{"PATH=/bin", "NO87=1", "NO87=2"}, "1\r\n"},
  };
  for (const Case& c : kCases) {
    FakeOs os;
    RunState run(os, {}, c.env);
    START(run);
    EXPECT_EQ(os.stdout_bytes, c.out) << c.env.back();
  }
}

TEST(StartTest, RedirectionAndRowWidthAreFixedAtStart) {
  FakeOs os;
  os.stdout_terminal = true;
  os.terminal_width = 132;
  RunState run(os, {}, {});
  START(run);
  EXPECT_TRUE(run.in_redirected);
  EXPECT_FALSE(run.out_redirected);
  EXPECT_EQ(run.row_width, 132);
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The whole tool on a pseudo-terminal: a missing text file gives the report,
// the prompt, a wait that an early key does not end, and the end after one
// key, with the terminal's settings as they were.
TEST(KeyPromptTest, WaitsForOneKeyOnARealTerminal) {
  TempDir dir;
  int typed[2];  // the tool starts once the early key has been typed
  ASSERT_EQ(::pipe(typed), 0);
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(typed[1]);
    char go;
    if (::read(typed[0], &go, 1) != 1) ::_exit(125);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::execl(GLIDEBAR_BINARY, GLIDEBAR_BINARY, "missing.txt", "out.rip", "20", "2", "true", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  termios before;
  ASSERT_EQ(::tcgetattr(master, &before), 0);
  ASSERT_EQ(::write(master, "x", 1), 1);  // typed before the prompt shows
  ::close(typed[0]);
  ASSERT_EQ(::write(typed[1], "g", 1), 1);
  ::close(typed[1]);
  std::string shown = testing::ReadTerminalUntil(master, "Hit any key to return to system", 10000);
  EXPECT_NE(shown.find("File not found in module GLIDEBA2 at address "), std::string::npos) << shown;
  ASSERT_NE(shown.find("Hit any key to return to system"), std::string::npos) << shown;
  ::usleep(300 * 1000);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the early key ended the wait";
  termios during;
  ASSERT_EQ(::tcgetattr(master, &during), 0);
  EXPECT_EQ(during.c_lflag & ECHO, 0u) << "the key is not echoed";
  ASSERT_EQ(::write(master, "k", 1), 1);
  testing::ReadTerminalUntil(master, "\n", 2000);
  pid_t ended = 0;
  for (int i = 0; i < 100 && ended == 0; ++i) {
    ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == 0) ::usleep(20 * 1000);
  }
  ASSERT_EQ(ended, pid) << "still waiting after the key";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 53);
  termios after;
  ASSERT_EQ(::tcgetattr(master, &after), 0);
  EXPECT_TRUE(SameSettings(before, after));
  ::close(master);
}

// The tool on a pseudo-terminal whose slave side the test keeps open too,
// so that what the tool leaves unread on it can be read afterwards.
class PromptOnATerminal {
 public:
  explicit PromptOnATerminal(const TempDir& dir) {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    ::tcgetattr(slave_, &before_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      for (int fd = 0; fd <= 2; ++fd) ::dup2(slave_, fd);
      ::close(master_);
      ::close(slave_);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      ::execl(GLIDEBAR_BINARY, GLIDEBAR_BINARY, "missing.txt", "out.rip", "20", "2", "true",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~PromptOnATerminal() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
  }

  // True once the prompt waits with its own settings in force.
  bool Waiting() {
    shown_ += testing::ReadTerminalUntil(master_, "Hit any key to return to system", 10000);
    for (int i = 0; i < 500; ++i) {
      termios now;
      if (::tcgetattr(slave_, &now) == 0 && (now.c_lflag & ECHO) == 0) {
        ::usleep(100 * 1000);  // past the discarding of keys typed early
        return true;
      }
      ::usleep(10 * 1000);
    }
    return false;
  }
  termios Now() {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now;
  }
  void Type(const std::string& key) {
    ASSERT_EQ(::write(master_, key.data(), key.size()), static_cast<ssize_t>(key.size()));
  }
  void Send(int sig) { ::kill(pid_, sig); }
  // The wait status once the tool has ended, or -1 after 5 seconds.
  int Ended() {
    for (int i = 0; i < 500; ++i) {
      testing::ReadTerminalUntil(master_, "\x01", 10);
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return status;
      }
    }
    return -1;
  }
  // What the next program on the terminal would read.
  std::string Unread() {
    termios raw = Now();
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(slave_, TCSANOW, &raw);
    char buf[64];
    ssize_t n = ::read(slave_, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }
  const termios& before() const { return before_; }
  bool started() const { return pid_ > 0; }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  termios before_{};
  std::string shown_;
};

// Any key ends the wait: Ctrl-S too (no flow control), and every byte of
// a key that sends several is taken, so none is left for the next program.
TEST(KeyPromptTest, EveryKeyIsTakenWhole) {
  struct Case {
    const char* name;
    std::string key;
  };
  const Case kCases[] = {{"a letter", "k"},          {"Ctrl-S", "\x13"}, {"Ctrl-Q", "\x11"},
                         {"an arrow key", "\x1b[A"}, {"F1", "\x1bOP"},   {"a two-byte letter", "\xc3\xa9"},
                         {"Ctrl-C", "\x03"}};
  for (const Case& c : kCases) {
    TempDir dir;
    PromptOnATerminal tool(dir);
    ASSERT_TRUE(tool.started());
    ASSERT_TRUE(tool.Waiting()) << c.name;
    EXPECT_EQ(tool.Now().c_iflag & IXON, 0u) << c.name << ": flow control during the wait";
    tool.Type(c.key);
    int status = tool.Ended();
    ASSERT_NE(status, -1) << c.name << ": the key did not end the wait";
    EXPECT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 53) << c.name;
    EXPECT_TRUE(SameSettings(tool.Now(), tool.before())) << c.name;
    EXPECT_EQ(tool.Unread(), "") << c.name << ": left for the next program";
  }
}

// A signal that ends the process while the prompt waits puts the
// terminal's settings back first.
TEST(KeyPromptTest, ASignalDuringTheWaitRestoresTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    TempDir dir;
    PromptOnATerminal tool(dir);
    ASSERT_TRUE(tool.started());
    ASSERT_TRUE(tool.Waiting()) << strsignal(sig);
    tool.Send(sig);
    int status = tool.Ended();
    ASSERT_NE(status, -1) << strsignal(sig);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << strsignal(sig);
    EXPECT_TRUE(SameSettings(tool.Now(), tool.before())) << strsignal(sig);
  }
}

// Standard output that nobody reads is passed over: the run still ends
// normally and the script is whole.
TEST(ConsoleTest, ClosedPipeOnStandardOutputIsPassedOver) {
  TempDir dir;
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  ::close(out[0]);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::execl(GLIDEBAR_BINARY, GLIDEBAR_BINARY, "missing.txt", "out.rip", "20", "2", "true", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 53);
  EXPECT_EQ(testing::ScriptLines(testing::ReadFile(dir / "OUT.RIP")).size(), 2u);
}

}  // namespace
}  // namespace glidebar::runtime
