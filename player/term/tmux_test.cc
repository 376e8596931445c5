// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal display inside a real terminal, tmux, as a user runs it,
// through ripview itself: capture-pane shows the picture in block symbols,
// the shell's terminal settings and the pane's modes are the same after
// every way out, Ctrl-Z gives the terminal back until the job goes on in
// the foreground, and the play stands still meanwhile,
// glidebar's viewer shows the crawl; and, through the stage's own small
// player, which logs what it gets, keys typed arrive and a resize refits
// the picture. Skipped where tmux is missing (tools/setup.sh installs it).
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "player/raster/screen.h"
#include "player/term/grid.h"
#include "player/term/layout.h"
#include "player/term/test_vt.h"
#include "tests/play.h"
#include "tests/shell.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::Output;
using glidebar::testing::Quote;
using glidebar::testing::ReadFile;
using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// A tmux server of the test's own, with one pane of cols × rows running
// `command`.
class Tmux {
 public:
  Tmux(int cols, int rows, const std::string& command)
      : socket_("glidebar-term-" + std::to_string(::getpid()) + "-" + std::to_string(++count_)) {
    Run("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
        Quote(command));
  }
  ~Tmux() { Run("kill-server"); }

  std::string Run(const std::string& args) const { return Output("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }
  // The pane's text; with `escapes`, its colours too, and every cell of a
  // row, spaces at its end included.
  std::string Capture(bool escapes) const { return Run(std::string("capture-pane -p") + (escapes ? " -e -N" : "")); }
  std::string Format(const std::string& f) const { return Run("display-message -p " + Quote(f)); }
  void Keys(const std::string& keys) const { Run("send-keys " + keys); }
  // The pane's contents with their colours once they stay the same for
  // a while: the last frame may follow the status line that says so.
  std::string Settled() const {
    std::string before = Capture(true);
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      std::string now = Capture(true);
      if (now == before) return now;
      before = std::move(now);
    }
    return before;
  }
  // Waits until the pane shows `text`; false after `seconds`.
  bool WaitForText(const std::string& text, double seconds = 10) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (Capture(false).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  const std::string& socket() const { return socket_; }

 private:
  static inline int count_ = 0;
  std::string socket_;
};

// Waits until file `path` holds `text`.
bool WaitForFile(const std::string& path, const std::string& text, double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (glidebar::testing::FileExists(path) && ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string Show(const std::string& args) { return Quote(TERM_SHOW_BINARY) + " " + args; }
std::string Ripview(const std::string& args) { return Quote(RIPVIEW_BINARY) + " " + args; }

// The grid of the picture `script` ends with, for `layout`.
std::vector<std::uint8_t> Expected(const std::string& script, const Layout& layout) {
  auto played = testing::Play(script, PlayClock{0});
  Picture picture;
  picture.Take(played->screen, Rect{});
  PixelGrid grid(layout);
  grid.Draw(picture, grid.All());
  return std::vector<std::uint8_t>(grid.rgb(), grid.rgb() + static_cast<std::size_t>(grid.stride()) * layout.grid_h());
}

// Bars of four colours, a white frame and a circle: a picture whose cells
// a wrong place or colour would show at once.
const char kBars[] =
    "!|S0101|B0000HR9P|S0104|B0K0K8C4G|S010E|B9G0KH84G|S0102|B0K5A8C96|S0105|B9G5AH896"
    "|c0F|R0505HM9K|C8W4V1O\r\n";

TEST(InTmux, CapturePaneShowsTheBlockPicture) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is missing";
  TempDir dir;
  struct Case {
    std::string name, script;
  };
  std::vector<Case> cases = {{"bars", kBars}};
  const std::string corpus = testing::CorpusDir();
  if (!corpus.empty()) {
    for (const char* art : {"set1/GARFIELD.RIP", "set1/FRACTMTN.RIP"}) {
      if (glidebar::testing::FileExists(corpus + "/rips/" + art))
        cases.push_back({art, ReadFile(corpus + "/rips/" + art)});
    }
  }
  const Layout layout = FitPicture({100, 30, 0, 0}, false, false);
  for (const Case& c : cases) {
    WriteFile(dir / "a.rip", c.script);
    Tmux tmux(100, 30, Ripview("--protocol symbols --baud 0 " + Quote(dir / "a.rip")));
    ASSERT_TRUE(tmux.WaitForText(" - played")) << c.name << "\n" << tmux.Capture(false);
    testing::Vt vt(100, 30);
    vt.Feed(tmux.Settled(), true);
    const auto shown = testing::CellMeans(
        testing::SymbolPicture(vt, layout.col0, layout.row0, layout.cols, layout.rows), layout.cols, layout.rows);
    // tmux keeps 256 colours: a cell's colour may be a little off.
    EXPECT_LT(testing::MeanDifference(shown, testing::CellMeans(Expected(c.script, layout), layout.cols, layout.rows)),
              10)
        << c.name;
    // A picture that is not the one played is far off.
    EXPECT_GT(testing::MeanDifference(shown, testing::CellMeans(Expected(c.name == "bars" ? "!|*" : kBars, layout),
                                                                layout.cols, layout.rows)),
              20)
        << c.name;
    EXPECT_NE(vt.Text(29).find("a.rip - played"), std::string::npos) << "the status line";
    tmux.Keys("q");
  }
}

TEST(InTmux, TheShellsSettingsAndThePanesModesAfterEveryWayOut) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is missing";
  struct Case {
    const char* name;
    std::string keys;  // sent to the pane, else
    int signal;        // sent to the process, else the play ends with --once
    int status;        // the exit status the shell sees
  };
  const Case kCases[] = {
      {"q", "q", 0, 0},
      {"Esc", "Escape", 0, 0},
      {"Ctrl-C", "C-c", 0, 128 + SIGINT},
      {"SIGTERM", "", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", "", SIGHUP, 128 + SIGHUP},
      {"the end with --once", "", 0, 0},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "a.rip", kBars);
    // The shell lives on after Ctrl-C, as an interactive one does; ripview
    // takes the place of a shell that wrote down its process id.
    const bool once = c.keys.empty() && c.signal == 0;
    // At 1200 baud with --once, the play ends by itself within a second.
    const std::string args = once ? "--terminal --once --baud 1200 " : "--terminal --baud 0 ";
    const std::string script =
        "trap : INT; stty -g > " + Quote(dir / "before") + "; sh -c " +
        Quote("echo $$ > " + Quote(dir / "pid") + "; exec " + Ripview(args + Quote(dir / "a.rip"))) + "; echo $? > " +
        Quote(dir / "status") + "; stty -g > " + Quote(dir / "after") + "; sleep 600";
    Tmux tmux(90, 28, "sh -c " + Quote(script));
    ASSERT_TRUE(tmux.WaitForText(once ? " - playing" : " - played")) << c.name;
    EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag} #{mouse_sgr_flag}"), "1 0 1\n") << c.name;
    if (c.signal) {
      ::kill(std::atoi(ReadFile(dir / "pid").c_str()), c.signal);
    } else if (!once) {
      tmux.Keys(c.keys);
    }
    ASSERT_TRUE(WaitForFile(dir / "after", "\n")) << c.name;
    EXPECT_EQ(ReadFile(dir / "status"), std::to_string(c.status) + "\n") << c.name;
    EXPECT_EQ(ReadFile(dir / "after"), ReadFile(dir / "before")) << c.name;
    EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0\n") << c.name;
  }
}

TEST(InTmux, CtrlZGivesTheTerminalBackUntilTheJobGoesOn) {
  if (!HaveTmux() || std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux or bash is missing";
  TempDir dir;
  WriteFile(dir / "a.rip", kBars);
  // An interactive shell with job control, as a user has.
  Tmux tmux(90, 28, "env HISTFILE=/dev/null PS1='$ ' bash --norc --noprofile -i");
  auto type = [&](const std::string& line) { tmux.Keys(Quote(line) + " Enter"); };
  type("stty -g > " + Quote(dir / "before"));
  ASSERT_TRUE(WaitForFile(dir / "before", "\n"));
  type(Ripview("--terminal --baud 0 " + Quote(dir / "a.rip")));
  ASSERT_TRUE(tmux.WaitForText(" - played"));
  tmux.Keys("C-z");
  ASSERT_TRUE(tmux.WaitForText("Stopped")) << tmux.Capture(false);
  EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0\n")
      << "stopped, the terminal is the shell's";
  type("fg");
  ASSERT_TRUE(tmux.WaitForText(" - played")) << "going on, it draws again";
  EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag}"), "1 0\n");
  tmux.Keys("q");
  type("echo $? > " + Quote(dir / "status"));
  ASSERT_TRUE(WaitForFile(dir / "status", "\n"));
  EXPECT_EQ(ReadFile(dir / "status"), "0\n") << "the job, gone on, ended as q ends it";
  type("stty -g > " + Quote(dir / "after"));
  ASSERT_TRUE(WaitForFile(dir / "after", "\n"));
  EXPECT_EQ(ReadFile(dir / "after"), ReadFile(dir / "before"));
}

// The percent the status line shows as played, -1 when it shows none.
int PercentShown(const std::string& capture) {
  const std::size_t at = capture.find(" - playing ");
  return at == std::string::npos ? -1 : std::atoi(capture.c_str() + at + 11);
}

// Ctrl-Z, then `bg`: nothing is drawn over the shell while the job is
// behind it; `fg` takes the terminal back at once, keys one by one, and
// the play goes on from where it stopped, the time away not counted.
TEST(InTmux, CtrlZThenBgDrawsNothingAndFgGoesOnWhereItStopped) {
  if (!HaveTmux() || std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux or bash is missing";
  TempDir dir;
  // 20 seconds of the line at 1200 baud: 5 % a second.
  std::string script = kBars;
  for (int i = 0; i < 24; ++i) script += "!|9Q" + std::string(94, '-') + "\r\n";
  WriteFile(dir / "a.rip", script);
  Tmux tmux(90, 28, "env HISTFILE=/dev/null PS1='$ ' bash --norc --noprofile -i");
  auto type = [&](const std::string& line) { tmux.Keys(Quote(line) + " Enter"); };
  type(Ripview("--terminal --baud 1200 " + Quote(dir / "a.rip")));
  ASSERT_TRUE(tmux.WaitForText(" - playing "));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const int at_stop = PercentShown(tmux.Capture(false));
  tmux.Keys("C-z");
  ASSERT_TRUE(tmux.WaitForText("Stopped")) << tmux.Capture(false);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  type("bg");
  ASSERT_TRUE(tmux.WaitForText("&"));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const std::string behind = tmux.Capture(false);
  EXPECT_EQ(behind.find(" - playing"), std::string::npos) << "drawn over the shell from the background:\n" << behind;
  EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0\n");
  type("fg");
  ASSERT_TRUE(tmux.WaitForText(" - playing")) << tmux.Capture(false);
  const int after_fg = PercentShown(tmux.Capture(false));
  EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag} #{mouse_sgr_flag}"), "1 0 1\n") << "the terminal taken back";
  // Four seconds away would be 20 % more.
  EXPECT_GE(after_fg, at_stop);
  EXPECT_LE(after_fg, at_stop + 8) << "the time stopped and behind counted as play";
  tmux.Keys("q");  // one key, no Enter: the keys are read one by one again
  type("echo $? > " + Quote(dir / "status"));
  ASSERT_TRUE(WaitForFile(dir / "status", "\n"));
  EXPECT_EQ(ReadFile(dir / "status"), "0\n");
}

TEST(InTmux, GlidebarsViewerShowsTheCrawl) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is missing";
  TempDir dir;
  WriteFile(dir / "story.txt", "A crawl watched inside the terminal.\r\n");
  // ripview found on PATH, as the README's example runs it.
  const std::string bin = std::string(RIPVIEW_BINARY).substr(0, std::string(RIPVIEW_BINARY).rfind('/'));
  const std::string script = "cd " + Quote(dir.path()) + " && PATH=" + Quote(bin) + ":$PATH glidebar story.txt " +
                             "out.rip 20 3 ripview; echo $? > status; sleep 600";
  Tmux tmux(100, 30, "sh -c " + Quote(script));
  ASSERT_TRUE(tmux.WaitForText("OUT.RIP - playing")) << tmux.Capture(false);
  // The band, white across the screen from row 190 to 210, comes soon.
  const Layout layout = FitPicture({100, 30, 0, 0}, false, false);
  int white = 0;
  for (int tries = 0; tries < 100 && white <= layout.cols / 2; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    testing::Vt vt(100, 30);
    vt.Feed(tmux.Capture(true), true);
    white = 0;
    for (int c = 0; c < layout.cols; ++c)
      white += vt.At(layout.col0 + c, layout.row0 + layout.rows * 200 / 350).bg == 0xFFFFFF;
  }
  EXPECT_GT(white, layout.cols / 2) << tmux.Capture(false);
  tmux.Keys("q");
  ASSERT_TRUE(WaitForFile(dir / "status", "\n"));
  EXPECT_EQ(ReadFile(dir / "status"), "0\n");
  EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag}"), "0 1\n");
}

TEST(InTmux, KeysTypedAndAResize) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is missing";
  TempDir dir;
  WriteFile(dir / "a.rip", kBars);
  Tmux tmux(100, 30, Show("--protocol symbols --log " + Quote(dir / "log") + " " + Quote(dir / "a.rip")));
  ASSERT_TRUE(tmux.WaitForText("at its end"));
  tmux.Keys("Space + - s f Home End Up Left BSpace");
  tmux.Keys("-l " + Quote("é"));
  ASSERT_TRUE(WaitForFile(dir / "log", "key 130"));
  tmux.Run("resize-window -x 50 -y 20");
  ASSERT_TRUE(WaitForFile(dir / "log", "resize"));
  // Refitted: 50 cells across now, and the status line on row 20.
  ASSERT_TRUE(tmux.WaitForText("at its end"));
  const std::string capture = tmux.Capture(false);
  std::istringstream lines(capture);
  std::string line;
  int row = 0;
  while (std::getline(lines, line) && ++row < 20) {
  }
  EXPECT_NE(line.find("at its end"), std::string::npos) << capture;
  tmux.Keys("q");
  ASSERT_TRUE(WaitForFile(dir / "log", "\nend\n"));
  const std::string log = ReadFile(dir / "log");
  EXPECT_NE(log.find("key 32\nkey 43\nkey 45\nkey 115\nkey 102\nkey 65536\nkey 65537\nkey 65538\nkey 65540\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("protocol symbols cells 0 2 50 14"), std::string::npos) << log;
}

}  // namespace
}  // namespace glidebar::player
