// SPDX-License-Identifier: GPL-3.0-or-later
// ripview through its real binary: the command line, where it shows the
// play (and the one line when it has nowhere to), and a real window under
// Xvfb, started by glidebar as its viewer: the root window's screenshot
// holds ripplay's picture of the crawl, and q gives the run back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/background.h"
#include "tests/play.h"
#include "tests/screenshot.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::Background;
using glidebar::testing::ReadFile;
using glidebar::testing::TempDir;
using glidebar::testing::ToolOptions;
using glidebar::testing::ToolResult;
using glidebar::testing::WriteFile;
using glidebar::testing::Xvfb;
using testing::RgbPicture;

const std::string kArt = "!|S0102|B0A0A1E1E\r\n!|c0E|L00000Z9Q\r\n";

std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }
std::string BuildDir() { return std::filesystem::path(RIPVIEW_BINARY).parent_path(); }

// ripview in a session of its own (so without a controlling terminal),
// with this environment besides PATH.
ToolResult RunRipview(const std::vector<std::string>& args, const std::string& cwd, std::vector<std::string> env = {}) {
  ToolOptions o;
  o.cwd = cwd;
  env.push_back(glidebar::testing::PathEntry());
  o.env = env;
  std::vector<std::string> words = {"--wait", RIPVIEW_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  return glidebar::testing::RunProgram("/usr/bin/setsid", words, o);
}

TEST(RipviewTest, OptionTable) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    std::string first_line;  // of standard error, or of standard output for status 0
  };
  const std::vector<std::string> offscreen = {"SDL_VIDEODRIVER=offscreen"};
  const std::vector<std::string> stale = {"DISPLAY=:4711", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
  const std::string nowhere =
      "ripview: nowhere to show the play: no graphical display (DISPLAY and WAYLAND_DISPLAY "
      "are unset), and no terminal (/dev/tty: No such device or address); ripplay writes the "
      "play as a GIF and a PNG instead";
  const Case kCases[] = {
      {{"-h"}, {}, 0, "Usage: ripview [OPTION]... SCRIPT..."},
      {{"--he", "--bogus"}, {}, 0, "Usage: ripview [OPTION]... SCRIPT..."},
      {{"-V"}, {}, 0, "ripview (glidebar) " GLIDEBAR_VERSION},
      // Played in a window, to its end.
      {{"--window", "--once", "art.rip"}, offscreen, 0, ""},
      // A display named: the window, not the terminal. (No session bus:
      // without one named, libdbus would try to start one for the display.)
      {{"--once", "-s2", "--aspect", "--baud=0", "--fps", "5", "art.rip"},
       {"SDL_VIDEODRIVER=offscreen", "DISPLAY=:9", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"},
       0,
       ""},
      {{"--once", "--window", "-"}, offscreen, 0, ""},
      // Nowhere to show it, or a script that cannot be read: status 1.
      {{"art.rip"}, {}, 1, nowhere},
      // A display named that does not answer (X's :4711 is nobody's) is
      // none: no offscreen window in its place, and no word of SDL's.
      {{"--once", "art.rip"},
       stale,
       1,
       "ripview: nowhere to show the play: no graphical display (the one the environment names does not answer), and "
       "no terminal (/dev/tty: No such device or address); ripplay writes the play as a GIF and a PNG instead"},
      {{"--window", "--once", "art.rip"},
       stale,
       1,
       "ripview: nowhere to show the play: no graphical display (the one the environment names does not answer); "
       "ripplay writes the play as a GIF and a PNG instead"},
      {{"--window", "--once", "art.rip"},
       {},
       1,
       "ripview: nowhere to show the play: no graphical display (DISPLAY and WAYLAND_DISPLAY are unset); ripplay "
       "writes the play as a GIF and a PNG instead"},
      {{"--terminal", "art.rip"},
       {},
       1,
       "ripview: cannot show the play in the terminal: no terminal (/dev/tty: No such device or address); ripplay "
       "writes the play as a GIF and a PNG instead"},
      {{"--window", "--once", "missing.rip"}, offscreen, 1, "ripview: missing.rip: No such file or directory"},
      {{"--window", "--once", "missing.rip", "art.rip"},
       offscreen,
       1,
       "ripview: missing.rip: No such file or directory"},
      // Usage errors: status 2.
      {{}, {}, 2, "ripview: no SCRIPT given"},
      {{"--x", "art.rip"}, {}, 2, "ripview: unrecognized option '--x'"},
      {{"-q", "art.rip"}, {}, 2, "ripview: invalid option -- 'q'"},
      {{"--s", "2", "art.rip"}, {}, 2, "ripview: option '--s' is ambiguous; possibilities: '--scale' '--speed'"},
      {{"--scale", "9", "art.rip"}, {}, 2, "ripview: --scale takes a whole number from 1 to 8, not '9'"},
      {{"--fps", "0", "art.rip"}, {}, 2, "ripview: --fps takes a whole number from 1 to 100, not '0'"},
      {{"--speed", "0", "art.rip"}, {}, 2, "ripview: --speed takes a number above 0 (such as 4, 0.5 or 1e2), not '0'"},
      {{"--protocol", "vt100", "art.rip"},
       {},
       2,
       "ripview: --protocol takes auto, kitty, iterm, sixel or symbols, not 'vt100'"},
      {{"--protocol"}, {}, 2, "ripview: option '--protocol' requires an argument"},
      {{"--window", "--protocol=sixel", "art.rip"},
       {},
       2,
       "ripview: --window cannot be used with --terminal or --protocol"},
      {{"--once=1", "art.rip"}, {}, 2, "ripview: option '--once' doesn't allow an argument"},
      {{"-", "-"}, {}, 2, "ripview: standard input can be read once: give - once"},
  };
  for (const Case& c : kCases) {
    std::string name;
    for (const std::string& a : c.args) name += " " + a;
    TempDir dir;
    WriteFile(dir / "art.rip", kArt);
    ToolResult r = RunRipview(c.args, dir.path(), c.env);
    EXPECT_EQ(r.status, c.status) << name << "\n" << r.err;
    EXPECT_EQ(FirstLine(c.status == 0 ? r.out : r.err), c.first_line) << name;
    if (c.status == 2) {
      EXPECT_EQ(r.err, c.first_line + "\nTry 'ripview --help'.\n") << name;
    }
    if (c.status == 1) {
      EXPECT_EQ(r.err, c.first_line + "\n") << name << ": one line";
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "art.png")) << name << ": nothing written unless asked";
  }
}

// A file played has no host: what the terminal answers its queries is
// printed as a click's command is, a line each (a CR shown as \x0d), in
// the order asked; ripplay draws the same file and answers nothing.
TEST(RipviewTest, AFilesQueriesArePrintedWithNoHost) {
  TempDir dir;
  ::mkdir((dir / "icons").c_str(), 0700);
  WriteFile(dir / "icons/X.ICN", "12345");
  WriteFile(dir / "icons/scene.rip",
            "!|1\x1b"
            "0000in the scene^M\r\n");
  WriteFile(dir / "q.rip",
            "!|1\x1b"
            "0000$RIPVER$^M|1F010000x.icn|1F020000x.icn|1F010000../q.rip\r\n"
            "!|1R00000000scene.rip|1\x1b"
            "1000kept for a click\r\n");
  const ToolResult r =
      RunRipview({"--window", "--once", "--icons", "icons", "q.rip"}, dir.path(), {"SDL_VIDEODRIVER=offscreen"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "RIPSCRIP015400\\x0d\n1\\x0d\n1.5\\x0d\n0\\x0d\nin the scene\\x0d\n");
  const ToolResult p = testing::RunRipplay({"--icons", dir / "icons", "--png", dir / "q.png", dir / "q.rip"});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.out.find("RIPSCRIP"), std::string::npos) << p.out;
  EXPECT_EQ(p.err, "");
}

// Ctrl-C and SIGTERM end the window's play as they end the terminal's: by
// the signal, which the shell shows as 128 and its number.
TEST(RipviewTest, ASignalEndsTheWindowAsItEndsTheTerminal) {
  TempDir dir;
  WriteFile(dir / "art.rip", kArt);
  for (int sig : {SIGINT, SIGTERM}) {
    Background run({RIPVIEW_BINARY, "--window", "art.rip"}, {"SDL_VIDEODRIVER=offscreen", "HOME=" + dir.path()},
                   dir.path());
    EXPECT_EQ(run.Wait(1.5), -1) << "the last picture stays until the user quits";
    ::kill(run.pid(), sig);
    EXPECT_EQ(run.Wait(10), 128 + sig) << strsignal(sig);
  }
}

// glidebar runs ripview on the crawl it wrote; the window shows the crawl
// until the user quits, and the run ends then.
TEST(RipviewTest, ARealWindowShowsTheCrawlUntilTheUserQuits) {
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/import", "/usr/bin/xdotool"})
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed";
  Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  TempDir dir;
  WriteFile(dir / "story.txt", "HI\r\n");
  const std::string path = "PATH=" + BuildDir() + ":/usr/bin:/bin";
  const std::string display = "DISPLAY=" + x.display();
  Background run({GLIDEBAR_BINARY, "story.txt", "out.rip", "20", "3", "ripview"}, {path, display, "HOME=" + dir.path()},
                 dir.path());
  // ripplay's picture of the end of the script glidebar wrote.
  for (int i = 0; i < 100 && !std::filesystem::exists(dir / "OUT.RIP"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(testing::RunRipplay({"--no-gif", "--png", dir / "end.png", dir / "OUT.RIP"}).status, 0);
  const RgbPicture end = testing::ReadPng(dir / "end.png");
  ASSERT_EQ(end.width, 640);
  const double play = static_cast<double>(ReadFile(dir / "OUT.RIP").size()) * kSecondsPerByte;
  bool shown = false;
  for (auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(play + 20);
       !shown && std::chrono::steady_clock::now() < stop;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ToolOptions o;
    o.env = {path, display};
    if (glidebar::testing::RunProgram("/usr/bin/import", {"-window", "root", dir / "root.png"}, o).status != 0)
      continue;
    shown = Holds(testing::ReadPng(dir / "root.png"), end);
  }
  EXPECT_TRUE(shown) << "the root window never held ripplay's picture";
  EXPECT_EQ(run.Wait(0.5), -1) << "the last picture stays until the user quits";
  ToolOptions o;
  o.env = {path, display};
  EXPECT_EQ(
      glidebar::testing::RunProgram("/usr/bin/xdotool", {"mousemove", "512", "384", "sleep", "0.2", "key", "q"}, o)
          .status,
      0);
  EXPECT_EQ(run.Wait(10), 0) << "q ends ripview, and glidebar with it";
}

}  // namespace
}  // namespace glidebar::player
