// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile bytes against a real terminal, tmux, with the clipboard open to
// programs (set-clipboard on): a button whose host command sets the
// clipboard and the title (OSC 52, OSC 0), the same bytes as an icon's
// name in `ripplay --info` and in a script's file name, played by ripplay
// (its messages and progress bar) and by ripview (its status line). The
// pane's title and tmux's paste buffers stay as they were; the same bytes
// printed raw, as a check of the check, change both. Skipped where tmux
// is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/shell.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::Output;
using glidebar::testing::Quote;
using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;

// Sets the clipboard and the title, and says so in both.
const std::string kHostile = "\x1b]52;c;UFdORUQ=\a\x1b]0;PWNED\a";

// A tmux server of the test's own whose one pane runs the shell script
// `run` of `dir` once the clipboard is open, and then writes `done`.
class Tmux {
 public:
  Tmux(const TempDir& dir) : socket_("glidebar-safe-" + std::to_string(::getpid()) + "-" + std::to_string(++count_)) {
    Run("-f /dev/null new-session -d -x 100 -y 30 " +
        Quote("cd " + Quote(dir.path()) +
              "; while [ ! -e go ]; do sleep 0.05; done; sh ./run; echo $? > done; sleep 600"));
    Run("set-option -g set-clipboard on");
    title_ = Title();
    WriteFile(dir / "go", "");
  }
  ~Tmux() { Run("kill-server"); }
  std::string Run(const std::string& args) const { return Output("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }
  std::string Title() const { return Run("display-message -p '#{pane_title}'"); }
  std::string Buffers() const { return Run("list-buffers"); }
  const std::string& title_before() const { return title_; }
  // Waits until the pane shows `text`.
  bool WaitFor(const std::string& text) const {
    for (int i = 0; i < 400; ++i) {
      if (Run("capture-pane -p").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  static inline int count_ = 0;
  std::string socket_, title_;
};

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 400 && !glidebar::testing::FileExists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return glidebar::testing::FileExists(path);
}

TEST(InTmux, NoHostileBytesReachTheClipboardOrTheTitle) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
  // A mouse button of hot key x whose host command is the hostile bytes.
  const std::string button =
      "!|S0107|B0000HR9P|1B00000200ZK000E000F080700000B07000000|1U5K0A6O1E3C00<>Xit<>" + kHostile + "\r\n";
  const std::string ripplay = Quote(RIPPLAY_BINARY), ripview = Quote(RIPVIEW_BINARY);
  const std::string named = Quote("a" + kHostile + ".rip");
  const struct {
    const char* what;
    std::string script;  // a.rip; and a file of the hostile name holds it too
    std::string run;
    bool obeyed;  // the check of the check
  } kCases[] = {
      {"the bytes printed raw", "", "printf '%s' " + Quote(kHostile), true},
      {"a button's host command", button, ripview + " --terminal --protocol symbols --baud 0 a.rip", false},
      {"an icon's name in ripplay --info", "!|1I000000010" + kHostile + "\r\n", ripplay + " --info a.rip", false},
      {"a file name played by ripplay", "!|1I000000010B.ICN\r\n", ripplay + " --progress " + named, false},
      {"a file name played by ripview", "!|1I000000010B.ICN\r\n",
       ripview + " --terminal --protocol symbols --once --baud 0 " + named + " missing" + named, false},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    WriteFile(dir / "a.rip", c.script);
    WriteFile(dir / ("a" + kHostile + ".rip"), c.script);
    WriteFile(dir / "run", c.run + "\n");
    Tmux tmux(dir);
    if (c.script == button) {
      ASSERT_TRUE(tmux.WaitFor(" - played")) << c.what;
      tmux.Run("send-keys x");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      tmux.Run("send-keys q");
    }
    ASSERT_TRUE(WaitForFile(dir / "done")) << c.what;
    if (c.obeyed) {
      EXPECT_NE(tmux.Title(), tmux.title_before()) << c.what;
      EXPECT_NE(tmux.Buffers(), "") << c.what;
    } else {
      EXPECT_EQ(tmux.Title(), tmux.title_before()) << c.what;
      EXPECT_EQ(tmux.Buffers(), "") << c.what;
    }
  }
}

}  // namespace
}  // namespace glidebar::player
