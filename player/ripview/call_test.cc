// SPDX-License-Identifier: GPL-3.0-or-later
// ripview calling a board, through its real binary: a loopback board plays
// a scripted session and checks what comes back, each session again with
// the board's bytes one byte a write. The queries' exact replies and the
// capture in SDL's offscreen window; keys, a click's host command and the
// hang-up key, and the capture's picture against the screen at hang-up, in
// a real window under Xvfb (skipped where Xvfb or xdotool is missing); the
// calls that fail, each in one line; and the door game through --exec
// where ../shared/peers holds it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "player/line/connection.h"
#include "player/line/ssh.h"
#include "player/term/grid.h"
#include "player/term/layout.h"
#include "player/term/test_vt.h"
#include "player/view/pick_menu.h"
#include "tests/background.h"
#include "tests/loopback_board.h"
#include "tests/play.h"
#include "tests/screenshot.h"
#include "tests/shell.h"
#include "tests/ssh_server.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::Background;
using glidebar::testing::LoopbackBoard;
using glidebar::testing::Output;
using glidebar::testing::Quote;
using glidebar::testing::ReadFile;
using glidebar::testing::SshServer;
using glidebar::testing::TempDir;
using glidebar::testing::ToolOptions;
using glidebar::testing::ToolResult;
using glidebar::testing::Xvfb;
using Step = LoopbackBoard::Step;

constexpr std::string_view kRipVersion = "RIPSCRIP015400";

ToolResult RunRipview(const std::vector<std::string>& args, const std::string& cwd,
                      const std::vector<std::string>& env = {}) {
  ToolOptions o;
  o.cwd = cwd;
  o.env = {glidebar::testing::PathEntry(), "SDL_VIDEODRIVER=offscreen"};
  o.env.insert(o.env.end(), env.begin(), env.end());
  std::vector<std::string> words = {"--wait", RIPVIEW_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  return glidebar::testing::RunProgram("/usr/bin/setsid", words, o);
}

std::string Sent(const std::vector<Step>& steps) {
  std::string all;
  for (const Step& s : steps) all += s.send;
  return all;
}

// Each query answered exactly, with nothing after it (a stray byte would
// shift every reply after it); the capture holds every byte sent.
TEST(CallTest, QueriesAnsweredExactlyAndCaptured) {
  const std::vector<Step> steps = {
      {"\x1b[!", "RIPSCRIP015400"},
      {"Hello\r\nWorld\x1b[6n", "\x1b[2;6R"},
      {"\x1b[c", "\x1b[?1;0c"},
      {"!|c0E|L00000Z9Q\r\n\x1b[1!\r\n!|c0A\r\n\x1b[2!\x1b[10;20H\x1b[0!\x1b[6n", "RIPSCRIP015400\x1b[10;20R"},
      {"\x1b[MFT120L4C\x0e"
       "\x1b[5n",
       "\x1b[0n"},
  };
  for (bool one_byte : {false, true}) {
    TempDir dir;
    LoopbackBoard board(steps, one_byte);
    const ToolResult r = RunRipview({"--window", "--once", "--capture", "call.rip", board.url()}, dir.path());
    board.Join();
    ASSERT_EQ(board.got().size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
      EXPECT_EQ(board.got()[i], steps[i].expect) << "step " << i << (one_byte ? ", one byte a write" : "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "ripview: " + board.url() + ": the board hung up\n");
    EXPECT_EQ(r.out, "") << "host commands and replies go to the board";
    EXPECT_EQ(ReadFile(dir / "call.rip"), Sent(steps));
  }
}

// An icon folder for the host's questions: an icon of a known size and
// time (14 November 2023, 22:13:20 UTC), a scene, a scene that reads
// itself, a scene too large; outside it, a scene that must never play.
void MakeIconFolder(const TempDir& dir) {
  ::mkdir((dir / "icons").c_str(), 0700);
  ::mkdir((dir / "icons/sub").c_str(), 0700);
  glidebar::testing::WriteFile(dir / "icons/Icon.icn", std::string(1234, 'i'));
  const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ::utimensat(AT_FDCWD, (dir / "icons/Icon.icn").c_str(), times, 0);
  glidebar::testing::WriteFile(dir / "icons/scene.rip",
                               "!|1\x1b"
                               "0000from scene^M\r\n");
  glidebar::testing::WriteFile(dir / "icons/deep.rip",
                               "!|1\x1b"
                               "0000d|1R00000000DEEP.RIP\r\n");
  glidebar::testing::WriteFile(dir / "icons/big.rip",
                               "!|1\x1b"
                               "0000big^M\r\n" +
                                   std::string(1 << 20, ' '));
  glidebar::testing::WriteFile(dir / "icons/sub/in.rip",
                               "!|1\x1b"
                               "0000leak^M\r\n");
  glidebar::testing::WriteFile(dir / "secret.rip",
                               "!|1\x1b"
                               "0000leak^M\r\n");
}

// The host's questions through the real binary, each answered exactly:
// queries (text variables, control characters, no line end unless asked),
// |1F in its five formats in the local time of TZ, the names outside the
// icon folder answered as absent, local scenes from the icon folder only
// and no deeper than four, a define that needs no question, |1K and |#.
TEST(CallTest, HostQueriesAnsweredExactly) {
  const std::vector<Step> steps = {
      {"!|1\x1b"
       "0000$RIPVER$ $TWW$x$TWH$ $MSTAT$^M\r\n!|1\x1b"
       "0000no end\r\n",
       "RIPSCRIP015400 80x43 YES\rno end"},
      {"!|1F000000ICON.ICN|1F010000icon.icn|1F020000ICON.ICN|1F030000ICON.ICN|1F040000icon.icn\r\n",
       "11\r1.1234\r1.1234.11/14/23.17:13:20\r1.ICON.ICN.1234.11/14/23.17:13:20\r"},
      {"!|1F000000NONE.ICN|1F010000../secret.rip|1F020000C:ICON.ICN|1F030000..\\secret.rip|1F040000sub/in.rip"
       "|1F010000C:\\ICON.ICN\r\n",
       "00\r0\r0\r0\r0\r"},
      {"!|1R00000000scene.rip\r\n!|1R00000000deep.rip\r\n!|1R00000000../secret.rip|1R00000000big.rip\r\n"
       "!|1R00000000sub/in.rip|1R00000000C:scene.rip\r\n!|1\x1b"
       "0000end^M\r\n",
       "from scene\rddddend\r"},
      {"!|1M000000HR9P0000000go^M|1K|1\x1b"
       "1000$XY$|1\x1b"
       "0000$MKILL$$ETW$$APP1$ok^M|#|#|#\r\n",
       "ok\r"},
  };
  for (bool one_byte : {false, true}) {
    TempDir dir;
    MakeIconFolder(dir);
    LoopbackBoard board(steps, one_byte);
    const ToolResult r = RunRipview({"--window", "--once", "--icons", "icons", board.url()}, dir.path(), {"TZ=EST5"});
    board.Join();
    ASSERT_EQ(board.got().size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
      EXPECT_EQ(board.got()[i], steps[i].expect) << "step " << i << (one_byte ? ", one byte a write" : "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Telnet: the board's offers answered (BINARY and SGA taken, its ECHO
// let, the size told, ANSI then RIPVIEW as the terminal's type), its IAC
// IAC a 0xFF of the board's in the capture, and a query and a telnet
// command answered in the order the board sent them.
TEST(CallTest, TelnetNegotiatesAndAnswersInOrder) {
  if (!HasTelnet()) GTEST_SKIP() << "this build has no telnet";
  const std::string iac = "\xff", sb = "\xff\xfa", se = "\xff\xf0";
  const std::string ttype_send = sb + "\x18\x01" + se;
  const std::vector<Step> steps = {
      {iac + "\xfd\x1f" + iac + "\xfd\x18" + iac + "\xfb\x01" + iac + "\xfb\x03" + iac + "\xfd" + std::string(1, '\0') +
           iac + "\xfb" + std::string(1, '\0') + ttype_send,
       iac + "\xfb\x1f" + sb + "\x1f" + std::string("\0P\0+", 4) + se + iac + "\xfb\x18" + iac + "\xfd\x01" + iac +
           "\xfd\x03" + iac + "\xfb" + std::string(1, '\0') + iac + "\xfd" + std::string(1, '\0') + sb + "\x18" +
           std::string(1, '\0') + "ANSI" + se},
      {"A\xff\xff"
       "B\x1b[!" +
           ttype_send,
       std::string(kRipVersion) + sb + "\x18" + std::string(1, '\0') + "RIPVIEW" + se},
  };
  for (bool one_byte : {false, true}) {
    TempDir dir;
    LoopbackBoard board(steps, one_byte);
    const std::string url = "telnet" + board.url().substr(3);
    const ToolResult r = RunRipview({"--window", "--once", "--capture", "call.rip", url}, dir.path());
    board.Join();
    ASSERT_EQ(board.got().size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
      EXPECT_EQ(board.got()[i], steps[i].expect) << "step " << i << (one_byte ? ", one byte a write" : "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "call.rip"),
              "A\xff"
              "B\x1b[!");
  }
}

// --baud 2400: the board's 490 bytes take 10 bits each at 2,400 baud, so
// the reply to the query at their end cannot come before 2.04 s (the
// upper bound is a loose one for a loaded machine).
TEST(CallTest, ACallAtALineSpeedTakesItsTime) {
  std::string lines;
  for (int i = 0; i < 6; ++i) lines += std::string(79, 'x') + "\r\n";
  const std::vector<Step> steps = {{lines + "\x1b[6n", "\x1b[7;1R"}};
  TempDir dir;
  LoopbackBoard board(steps, false);
  const auto start = std::chrono::steady_clock::now();
  const ToolResult r = RunRipview({"--window", "--once", "--baud", "2400", board.url()}, dir.path());
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  board.Join();
  ASSERT_EQ(board.got().size(), 1u);
  EXPECT_EQ(board.got()[0], steps[0].expect);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GE(took, 490 * 10 / 2400.0);
  EXPECT_LT(took, 15);
}

TEST(CallTest, CallsThatCannotBeMadeSayWhyInOneLine) {
  TempDir dir;
  glidebar::testing::WriteFile(dir / "art.rip", "!|c0E|L00000Z9Q\r\n");
  // A port nobody listens on: the board's own, closed at once.
  int closed_port = 0;
  {
    LoopbackBoard none({}, false, false, 0.01);
    closed_port = std::stoi(none.url().substr(none.url().rfind(':') + 1));
  }
  const std::string refused = "raw://127.0.0.1:" + std::to_string(closed_port);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;  // its start, for messages that name the resolver's words
  } kCases[] = {
      {{"--window", "--once", refused},
       1,
       "ripview: " + refused + ": cannot connect to 127.0.0.1 port " + std::to_string(closed_port) +
           ": Connection refused\n"},
      {{"--window", "--once", "raw://no-such-board.invalid:23"},
       1,
       "ripview: raw://no-such-board.invalid:23: cannot find no-such-board.invalid: "},
      {{"--window", "--once", "raw://bbs"}, 1, "ripview: raw://bbs: raw:// needs a port: raw://HOST:PORT\n"},
      {{"--window", "--once", "telnet://127.0.0.1:" + std::to_string(closed_port)},
       1,
       HasTelnet() ? "ripview: telnet://127.0.0.1:" + std::to_string(closed_port) +
                         ": cannot connect to 127.0.0.1 port " + std::to_string(closed_port) + ": Connection refused\n"
                   : "ripview: telnet://127.0.0.1:" + std::to_string(closed_port) +
                         ": this build has no telnet connection (libtelnet-dev was missing): ripview calls "
                         "raw://HOST:PORT and --exec\n"},
      {{"--window", "--once", "ssh://me@127.0.0.1:" + std::to_string(closed_port)},
       1,
       HasSsh() ? "ripview: ssh://me@127.0.0.1:" + std::to_string(closed_port) + ": cannot connect to 127.0.0.1 port " +
                      std::to_string(closed_port) + ": Connection refused\n"
                : "ripview: ssh://me@127.0.0.1:" + std::to_string(closed_port) +
                      ": this build has no SSH connection (libssh-dev was missing): ripview calls raw://HOST:PORT" +
                      (HasTelnet() ? ", telnet://HOST[:PORT]" : "") + " and --exec\n"},
      {{"--window", "--once", "-i", "nokey", "ssh://me@127.0.0.1:" + std::to_string(closed_port)},
       1,
       HasSsh() ? "ripview: ssh://me@127.0.0.1:" + std::to_string(closed_port) +
                      ": cannot read the key nokey: No such file or directory\n"
                : "ripview: ssh://me@127.0.0.1:"},
      {{"--host-key-check", "maybe", "ssh://h"},
       2,
       "ripview: --host-key-check takes ask, accept-new or yes, not 'maybe'\nTry 'ripview --help'.\n"},
      {{"--known-hosts", "kh", "raw://h:1"},
       2,
       "ripview: --known-hosts, --host-key-check and -i are for an ssh:// board\nTry 'ripview --help'.\n"},
      {{"-i", "key", "art.rip"},
       2,
       "ripview: --known-hosts, --host-key-check and -i are for an ssh:// board\nTry 'ripview --help'.\n"},
      {{"--window", "--once", "gopher://bbs"},
       1,
       "ripview: gopher://bbs: not a board's address: ripview calls raw://, telnet:// and ssh://\n"},
      {{"--window", "--once", "--capture", "no/such.rip", "--exec", "true"},
       1,
       "ripview: no/such.rip: No such file or directory\n"},
      {{"--window", "--once", "--exec", "exit 0"}, 0, "ripview: exit 0: the board hung up\n"},
      {{"--window", "--once", "--exec", "exit 3"},
       0,
       "ripview: exit 3: the board hung up: the program ended with status 3\n"},
      {{"--capture", "c.rip", "art.rip"},
       2,
       "ripview: --capture is for a call: give a URL or --exec\nTry 'ripview --help'.\n"},
      {{"--exec", "true", "art.rip"},
       2,
       "ripview: --exec is called alone: give no SCRIPT with it\nTry 'ripview --help'.\n"},
      {{"raw://h:1", "art.rip"},
       2,
       "ripview: a board is called alone: give one URL and no SCRIPT\nTry 'ripview --help'.\n"},
      {{"--exec="}, 2, "ripview: --exec needs a name or a value, not ''\nTry 'ripview --help'.\n"},
  };
  for (const auto& c : kCases) {
    const ToolResult r = RunRipview(c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.args.back();
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'),
              std::count(c.err.begin(), c.err.end(), '\n') + (c.err.back() == '\n' ? 0 : 1))
        << c.args.back() << ": " << r.err;
  }
}

// A door on its own terminal sees the size of the text window the board
// sets, and the full screen's again after a reset: each size it finds is
// written to a file (waiting at most 5 s for the size to change).
TEST(CallTest, AProgramsTerminalFollowsTheTextWindow) {
  TempDir dir;
  const std::string wait_while =
      "n=0; while [ \"$(stty size)\" = \"$was\" ] && [ $n -lt 50 ]; do sleep 0.1; n=$((n + 1)); done; ";
  const std::string door = "was=$(stty size); printf '!|w00001B0J00\\r\\n'; " + wait_while +
                           "stty size > small; was=$(stty size); printf '!|*\\r\\n'; " + wait_while +
                           "stty size > reset";
  const ToolResult r = RunRipview({"--window", "--once", "--exec", door}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / "small"), "20 48\n");
  EXPECT_EQ(ReadFile(dir / "reset"), "43 80\n");
}

// A real window of its own X server, and xdotool at its keys and mouse.
class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/import", "/usr/bin/xdotool"})
      if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    x_ = std::make_unique<Xvfb>();
    ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
  }
  // No session bus: libdbus would otherwise look for one and keep what it
  // read (a leak under LeakSanitizer), and a test is no session.
  std::vector<std::string> Env() const {
    return {"PATH=/usr/bin:/bin", "DISPLAY=" + x_->display(), "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
  }
  // Runs xdotool with these words; its exit status.
  int Xdotool(const std::vector<std::string>& words) const {
    ToolOptions o;
    o.env = Env();
    return glidebar::testing::RunProgram("/usr/bin/xdotool", words, o).status;
  }
  // ripview's window, waited for; "" when it did not come.
  std::string FindWindow() const {
    ToolOptions o;
    o.env = Env();
    for (int i = 0; i < 100; ++i) {
      const ToolResult r = glidebar::testing::RunProgram("/usr/bin/xdotool", {"search", "--name", "^ripview"}, o);
      if (r.status == 0 && !r.out.empty()) return r.out.substr(0, r.out.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }
  // The whole screen of the X server, as a picture (written to `path`).
  testing::RgbPicture Root(const std::string& path) const {
    ToolOptions o;
    o.env = Env();
    if (glidebar::testing::RunProgram("/usr/bin/import", {"-window", "root", path}, o).status != 0) return {};
    return testing::ReadPng(path);
  }
  std::string Title(const std::string& window) const {
    ToolOptions o;
    o.env = Env();
    return glidebar::testing::RunProgram("/usr/bin/xdotool", {"getwindowname", window}, o).out;
  }
  // True once `check` is, tried for up to ten seconds: a busy machine
  // can take that long, and a check that holds returns at once.
  static bool Eventually(const std::function<bool()>& check) {
    for (int i = 0; i < 100; ++i) {
      if (check()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  std::unique_ptr<Xvfb> x_;
};

// A click on a mouse field sends its host command, its ^M a CR; keys go as
// typed. Ctrl-] opens the menu over the picture, sending nothing, and Esc
// takes it away again, the window as it was; its s steps the speed, its c
// captures to the file name typed; Ctrl-] and Enter hang up, the last
// screen stays with the title saying so, and q ends ripview.
TEST_F(RealWindow, KeysAndAClickReachTheBoardAndTheMenuHangsUp) {
  const std::vector<Step> steps = {
      {"!|*\r\n!|1M000000HR9P0000000go^M\r\n!|c0E|B0A0A1E1E\r\nReady: ", "go\r"},
      {"", "ab\r\x1bOP\x1b[A\x7fz"},
  };
  for (bool one_byte : {false, true}) {
    TempDir dir;
    LoopbackBoard board(steps, one_byte, true);
    Background run({RIPVIEW_BINARY, "--window", "-s1", board.url()}, Env(), dir.path(), -1, dir / "err");
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty()) << "no window";
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the field defined
    EXPECT_EQ(Xdotool({"windowfocus", "--sync", window, "mousemove", "--window", window, "300", "150", "click", "1"}),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Xdotool({"type", "--window", window, "ab"}), 0);
    EXPECT_EQ(Xdotool({"key", "--window", window, "Return", "F1", "Up", "Delete"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const testing::RgbPicture before = Root(dir / "before.png");
    EXPECT_EQ(Xdotool({"key", "--window", window, "ctrl+bracketright"}), 0);
    EXPECT_TRUE(Eventually([&] { return Root(dir / "menu.png") != before; })) << "the menu never showed";
    EXPECT_EQ(Xdotool({"key", "--window", window, "Escape", "z"}), 0);
    EXPECT_TRUE(Eventually([&] { return Root(dir / "after.png") == before; })) << "the menu left a trace";
    // s steps the speed; c asks a file name and captures to it.
    EXPECT_EQ(Xdotool({"key", "--window", window, "ctrl+bracketright", "s"}), 0);
    EXPECT_TRUE(Eventually([&] { return Title(window).find("connected at 300 baud") != std::string::npos; }))
        << Title(window);
    EXPECT_EQ(Xdotool({"key", "--window", window, "ctrl+bracketright", "c"}), 0);
    EXPECT_EQ(Xdotool({"type", "--window", window, "win.rip"}), 0);
    EXPECT_EQ(Xdotool({"key", "--window", window, "Return"}), 0);
    EXPECT_TRUE(Eventually([&] { return Title(window).find("capture on") != std::string::npos; })) << Title(window);
    EXPECT_TRUE(glidebar::testing::FileExists(dir / "win.rip"));
    EXPECT_EQ(Xdotool({"key", "--window", window, "ctrl+bracketright", "Return"}), 0);
    board.Join();
    ASSERT_EQ(board.got().size(), steps.size());
    EXPECT_EQ(board.got()[0], steps[0].expect) << (one_byte ? "one byte a write" : "");
    EXPECT_EQ(board.got()[1], steps[1].expect) << (one_byte ? "one byte a write" : "");
    EXPECT_TRUE(board.caller_hung_up());
    EXPECT_TRUE(Eventually([&] { return Title(window).find(" \u00b7 hung up") != std::string::npos; }))
        << Title(window);
    EXPECT_EQ(run.Wait(0.3), -1) << "the last screen stays until the user quits";
    Xdotool({"key", "--window", window, "q"});  // fails once the window has gone
    EXPECT_EQ(run.Wait(10), 0);
    EXPECT_EQ(ReadFile(dir / "err"), "") << "the user ended the call: nothing to say";
  }
}

// Three fields: A (20..120) defines template 1, B (200..300) feeds a pick
// list's choice into it, C (400..500) a list that Esc may cancel.
const std::string kPickFields =
    "!|*\r\n!|1M000K0K3C3C1000000[1:]S $?$^M\r\n"
    "!|1M005K0K8C3C1000000[1]((Who?::a@_A_lpha,b@_B_eta))\r\n"
    "!|1M00B40KDW3C1000000[1]((Or?::x,y))\r\n";

// A click on a field that defines a template sends nothing; the pick
// list's menu is answered by key, by the mouse and cancelled with Esc,
// each answer fed through the template to the board.
TEST_F(RealWindow, APickListFedIntoATemplateAnsweredByKeyMouseAndEsc) {
  const std::vector<Step> steps = {{kPickFields, "S b\r"}, {"", "S a\r"}, {"", "S \r"}};
  const PickList who = *ParsePickList("Who?::a@_A_lpha,b@_B_eta");
  const Rect alpha = PickMenu(who).EntryRect(0);
  for (bool one_byte : {false, true}) {
    TempDir dir;
    LoopbackBoard board(steps, one_byte, true);
    Background run({RIPVIEW_BINARY, "--window", "-s1", board.url()}, Env(), dir.path(), -1, dir / "err");
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty()) << "no window";
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the fields defined
    const auto click = [&](int x, int y) {
      EXPECT_EQ(Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"}), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    const auto key = [&](const char* name) {
      EXPECT_EQ(Xdotool({"key", "--window", window, name}), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    EXPECT_EQ(Xdotool({"windowfocus", "--sync", window}), 0);
    click(70, 70);
    click(250, 70);
    key("b");
    click(250, 70);
    click((alpha.x0 + alpha.x1) / 2, (alpha.y0 + alpha.y1) / 2);
    click(450, 70);
    key("Escape");
    Xdotool({"key", "--window", window, "ctrl+bracketright", "q"});  // fails once the window has gone
    board.Join();
    ASSERT_EQ(board.got().size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
      EXPECT_EQ(board.got()[i], steps[i].expect) << "step " << i << (one_byte ? ", one byte a write" : "");
    EXPECT_TRUE(board.caller_hung_up());
    EXPECT_EQ(run.Wait(10), 0);
    EXPECT_EQ(ReadFile(dir / "err"), "");
  }
}

// The host-command path whole, against the board: a query whose text
// defines a template answers nothing, and one whose text feeds a pick list
// into it, with no line end after it (the board waits for the answer),
// answers the entry picked by key; with $HKEYOFF$ a button's hot key goes
// to the board as a key, with $HKEYON$ as the button's command; with
// $TABOFF$ Tab goes as a key; a click while the board's scene is still
// arriving goes only once the board's "|#" has come.
TEST_F(RealWindow, QueriesHotKeysTabAndAClickHeldUntilTheScenesEnd) {
  const std::vector<Step> steps = {
      {"!|*\r\n!|1\x1b"
       "0000[1:]S $?$^M\r\n!|1\x1b"
       "0000[1]((Who?::a@_A_lpha,b@_B_eta))|#",
       "S b\r"},
      {"\r\n!|1B00000202ZM02080F0F080700000807000000|1U0A0A2S1E3C00<>Go<>cmd^M\r\n!|1\x1b"
       "0000$HKEYOFF$|#\r\n",
       "x"},
      {"!|1\x1b"
       "0000$HKEYON$|#\r\n",
       "cmd\r"},
      {"!|1\x1b"
       "0000$TABOFF$|#\r\n",
       "\t"},
      {"!|1M000000HR9P0000000go^M\r\n", ""},
      {"!|#\r\n", "go\r", 0.6},
  };
  for (bool one_byte : {false, true}) {
    TempDir dir;
    LoopbackBoard board(steps, one_byte, true);
    Background run({RIPVIEW_BINARY, "--window", "-s1", board.url()}, Env(), dir.path(), -1, dir / "err");
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty()) << "no window";
    const auto key = [&](const char* name, int then_ms) {
      EXPECT_EQ(Xdotool({"key", "--window", window, name}), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(then_ms));
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the list on the screen
    EXPECT_EQ(Xdotool({"windowfocus", "--sync", window}), 0);
    key("b", 500);
    key("x", 500);
    key("x", 500);
    key("Tab", 150);
    // Within the board's pause: the scene has not ended yet.
    EXPECT_EQ(Xdotool({"mousemove", "--window", window, "300", "200", "click", "1"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));    // the scene's end, and the click's command
    Xdotool({"key", "--window", window, "ctrl+bracketright", "q"});  // fails once the window has gone
    board.Join();
    ASSERT_EQ(board.got().size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
      EXPECT_EQ(board.got()[i], steps[i].expect) << "step " << i << (one_byte ? ", one byte a write" : "");
    EXPECT_EQ(board.early().back(), "") << "the click went before the scene's end"
                                        << (one_byte ? ", one byte a write" : "");
    EXPECT_EQ(run.Wait(10), 0);
  }
}

// What the user is asked and where the user clicks: a variable defined
// with the host's question, its default taken with Enter; a variable not
// defined, asked where a query uses it and typed in; a query kept for a
// click on no field (the field before it killed by |1K) answers with the
// mouse's place; turned off with $OFF$, a click answers nothing.
TEST_F(RealWindow, TheUserAnswersQuestionsAndClicksAnswerQueries) {
  const std::vector<Step> steps = {
      {"!|*\r\n!|1D00000NAME,20:?Your name?Bob\r\n!|1\x1b"
       "0000Hi $NAME$^M\r\n",
       "Hi Bob\r"},
      {"!|1\x1b"
       "0000$CITY$/$NAME$^M\r\n",
       "Oslo/Bob\r"},
      {"!|1M000000HR9P0000000go^M|1K|1\x1b"
       "1000at $XY$^M|#\r\n",
       "at 0300:0150\r"},
      {"!|1\x1b"
       "1000$OFF$|#\r\n",
       "z"},
  };
  for (bool one_byte : {false, true}) {
    TempDir dir;
    LoopbackBoard board(steps, one_byte, true);
    Background run({RIPVIEW_BINARY, "--window", "-s1", board.url()}, Env(), dir.path(), -1, dir / "err");
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty()) << "no window";
    const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    // Each question is said in the title while it is asked.
    const auto asked = [&](const char* question) {
      EXPECT_TRUE(Eventually([&] { return Title(window).find(question) != std::string::npos; })) << Title(window);
    };
    asked("asked: Your name");
    EXPECT_EQ(Xdotool({"windowfocus", "--sync", window, "key", "--window", window, "Return"}), 0);
    asked("asked: CITY");
    // Each answer is waited for at the board, then a moment given for the
    // next step's bytes to be read and its query to be in place.
    const auto answered = [&](int steps) {
      EXPECT_TRUE(Eventually([&] { return board.steps_done() >= steps; })) << "step " << steps - 1 << " unanswered";
      pause(300);
    };
    EXPECT_EQ(Xdotool({"type", "--window", window, "Oslo"}), 0);
    EXPECT_EQ(Xdotool({"key", "--window", window, "Return"}), 0);
    answered(2);
    EXPECT_EQ(Xdotool({"mousemove", "--window", window, "300", "150", "click", "1"}), 0);
    answered(3);
    EXPECT_EQ(Xdotool({"mousemove", "--window", window, "310", "160", "click", "1"}), 0);
    pause(300);
    EXPECT_EQ(Xdotool({"type", "--window", window, "z"}), 0);
    answered(4);
    Xdotool({"key", "--window", window, "ctrl+bracketright", "q"});  // fails once the window has gone
    board.Join();
    ASSERT_EQ(board.got().size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
      EXPECT_EQ(board.got()[i], steps[i].expect) << "step " << i << (one_byte ? ", one byte a write" : "");
    EXPECT_EQ(run.Wait(10), 0) << ReadFile(dir / "err");
  }
}

// The board draws and hangs up; the last screen stays, and ripplay's
// picture of the capture is that screen, pixel for pixel.
TEST_F(RealWindow, TheCapturesPictureIsTheScreenAtHangUp) {
  const std::vector<Step> steps = {
      {"\x1b[2J\x1b[1;33mWelcome to the board\x1b[0m\r\n!|*\r\n!|c0E|B0A0A1E1E|L00000Z9Q\r\n"
       "!|1U0K0K1V1V0000<>Go^M\r\n\x1b[5;10HPick: ",
       ""},
  };
  for (bool one_byte : {false, true}) {
    TempDir dir;
    LoopbackBoard board(steps, one_byte);
    Background run({RIPVIEW_BINARY, "--window", "-s1", "--capture", "call.rip", board.url()}, Env(), dir.path(), -1,
                   dir / "err");
    board.Join();
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(ReadFile(dir / "call.rip"), Sent(steps));
    ASSERT_EQ(testing::RunRipplay({"--no-gif", "--png", dir / "end.png", dir / "call.rip"}).status, 0);
    const testing::RgbPicture end = testing::ReadPng(dir / "end.png");
    bool shown = false;
    for (int i = 0; i < 20 && !shown; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ToolOptions o;
      o.env = Env();
      if (glidebar::testing::RunProgram("/usr/bin/import", {"-window", "root", dir / "root.png"}, o).status != 0)
        continue;
      shown = Holds(testing::ReadPng(dir / "root.png"), end);
    }
    EXPECT_TRUE(shown) << "the screen at hang-up is not ripplay's picture of the capture"
                       << (one_byte ? ", one byte a write" : "");
    EXPECT_EQ(run.Wait(0.3), -1) << "the last screen stays until the user quits";
    Xdotool({"key", "--window", window, "q"});  // fails once the window has gone
    EXPECT_EQ(run.Wait(10), 0);
    EXPECT_EQ(ReadFile(dir / "err"), "ripview: " + board.url() + ": the board hung up\n");
  }
}

// The terminal front end in tmux: the status line tells the call, keys
// typed go to the board (tmux's Backspace, DEL, as BS); Ctrl-] opens the
// menu, whose keys are never sent: s steps the line speed, c asks a file
// name and captures to it, c again stops the capture, Esc goes back, Enter
// hangs up (the status line says so) and q then ends ripview, the terminal
// given back.
TEST(CallInTmux, KeysReachTheBoardAndEachItemOfTheMenuWorks) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
  const std::vector<Step> steps = {{"!|*\r\nLogin: ", "ab\r\x1b[A\b"}, {"", "x"}, {"Captured", "y"}, {"Dropped", "w"}};
  for (bool one_byte : {false, true}) {
    TempDir dir;
    LoopbackBoard board(steps, one_byte, true);
    const std::string tmux = "tmux -L glidebar-call-" + std::to_string(::getpid()) + " ";
    const std::string run = "cd " + Quote(dir.path()) + "; " + Quote(RIPVIEW_BINARY) +
                            " --terminal --protocol symbols " + board.url() + " 2>err; echo $? > done; sleep 600";
    Output(tmux + "-f /dev/null new-session -d -x 100 -y 40 " + Quote(run));
    const auto shows = [&](const std::string& text) {
      for (int i = 0; i < 200; ++i) {
        if (Output(tmux + "capture-pane -p").find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return false;
    };
    EXPECT_TRUE(shows("connected")) << "the status line never told the call";
    Output(tmux + "send-keys ab Enter Up BSpace");
    Output(tmux + "send-keys C-] s");
    EXPECT_TRUE(shows("connected at 300 baud")) << Output(tmux + "capture-pane -p");
    Output(tmux + "send-keys C-] c cap.rip Enter");
    EXPECT_TRUE(shows("capture on")) << Output(tmux + "capture-pane -p");
    Output(tmux + "send-keys x");
    for (int i = 0; i < 100 && ReadFile(dir / "cap.rip") != "Captured"; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Output(tmux + "send-keys C-] c");
    EXPECT_TRUE(shows("capture off")) << Output(tmux + "capture-pane -p");
    // An Esc is told from the start of a key's sequence by the time after it.
    Output(tmux + "send-keys y C-]");
    EXPECT_TRUE(shows("menu: h hang up, c capture on, s speed")) << Output(tmux + "capture-pane -p");
    Output(tmux + "send-keys Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Output(tmux + "send-keys w");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Output(tmux + "send-keys C-] Enter");
    EXPECT_TRUE(shows(" \u00b7 hung up")) << Output(tmux + "capture-pane -p");
    board.Join();
    Output(tmux + "send-keys q");
    for (int i = 0; i < 200 && !glidebar::testing::FileExists(dir / "done"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Output(tmux + "kill-server");
    ASSERT_EQ(board.got().size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
      EXPECT_EQ(board.got()[i], steps[i].expect) << "step " << i << (one_byte ? ", one byte a write" : "");
    EXPECT_TRUE(board.caller_hung_up());
    EXPECT_EQ(ReadFile(dir / "cap.rip"), "Captured") << "the capture holds what came while it was on";
    EXPECT_EQ(ReadFile(dir / "done"), "0\n");
    EXPECT_EQ(ReadFile(dir / "err"), "");
  }
}

// The same fields in the terminal front end, reached with Tab and clicked
// with Enter: the list answered by key, then cancelled with Esc.
TEST(CallInTmux, TabEnterAndAPickList) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
  const std::vector<Step> steps = {{kPickFields, "S b\r"}, {"", "S \r"}};
  for (bool one_byte : {false, true}) {
    TempDir dir;
    LoopbackBoard board(steps, one_byte, true);
    const std::string tmux = "tmux -L glidebar-pick-" + std::to_string(::getpid()) + " ";
    const std::string run = "cd " + Quote(dir.path()) + "; " + Quote(RIPVIEW_BINARY) +
                            " --terminal --protocol symbols " + board.url() + " 2>err; echo $? > done; sleep 600";
    Output(tmux + "-f /dev/null new-session -d -x 100 -y 40 " + Quote(run));
    bool connected = false;
    for (int i = 0; i < 200 && !connected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      connected = Output(tmux + "capture-pane -p").find("connected") != std::string::npos;
    }
    EXPECT_TRUE(connected) << "the status line never told the call";
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the fields defined
    // A (defines), B (asks): b; then C (asks): Esc.
    for (const char* keys : {"Tab Enter", "Tab Enter", "b", "Tab Enter", "Escape", "C-] q"}) {
      Output(tmux + "send-keys " + keys);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    board.Join();
    for (int i = 0; i < 200 && !glidebar::testing::FileExists(dir / "done"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Output(tmux + "kill-server");
    ASSERT_EQ(board.got().size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
      EXPECT_EQ(board.got()[i], steps[i].expect) << "step " << i << (one_byte ? ", one byte a write" : "");
    EXPECT_TRUE(board.caller_hung_up());
    EXPECT_EQ(ReadFile(dir / "done"), "0\n");
    EXPECT_EQ(ReadFile(dir / "err"), "");
  }
}

// A board on a real sshd that tells the pty's type and size, asks the
// terminal's version and says what came back.
constexpr char kSshBoard[] =
    "stty raw -echo\n"
    "printf 'TERM=%s size=%s\\r\\n\\033[!' \"$TERM\" \"$(stty size)\"\n"
    "reply=$(dd bs=1 count=14 2>/dev/null)\n"
    "printf 'got %s\\r\\n' \"$reply\"\n";
constexpr char kSshBoardSent[] = "TERM=ansi size=43 80\r\n\x1b[!got RIPSCRIP015400\r\n";

// ripview's words to call `server` with the user's key, known_hosts and
// the capture in the current folder, ending with the call.
std::string SshCall(const SshServer& server) {
  return "--once --capture call.rip --known-hosts known_hosts -i " + Quote(server.user_key()) + " ssh://" +
         server.user() + "@127.0.0.1:" + server.port();
}

// The terminal front end asks about an unknown host key in its status
// line: yes typed takes the key (remembered) and the call goes on; no
// refuses it, and nothing reaches the board.
TEST(CallInTmux, AnUnknownHostKeyIsTakenOnlyOnYes) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
  if (!HasSsh()) GTEST_SKIP() << "this build has no SSH";
  ::unsetenv("SSH_AUTH_SOCK");
  SshServer server(kSshBoard);
  if (!server.error().empty()) GTEST_SKIP() << server.error();
  for (const std::string answer : {"yes", "no"}) {
    TempDir dir;
    const std::string tmux = "tmux -L glidebar-ssh-" + std::to_string(::getpid()) + " ";
    const std::string run = "cd " + Quote(dir.path()) + "; env -u SSH_AUTH_SOCK HOME=" + Quote(dir.path()) + " " +
                            Quote(RIPVIEW_BINARY) + " --terminal --protocol symbols " + SshCall(server) +
                            " 2>err; echo $? > done; sleep 600";
    Output(tmux + "-f /dev/null new-session -d -x 100 -y 40 " + Quote(run));
    std::string pane;
    for (int i = 0; i < 200 && pane.find("yes/no?") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      pane = Output(tmux + "capture-pane -p");
    }
    EXPECT_NE(pane.find("unknown key ED25519 SHA256:"), std::string::npos) << pane;
    Output(tmux + "send-keys " + answer + " Enter");
    for (int i = 0; i < 200 && !glidebar::testing::FileExists(dir / "done"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Output(tmux + "kill-server");
    const std::string err = ReadFile(dir / "err");
    if (answer == "yes") {
      EXPECT_EQ(ReadFile(dir / "done"), "0\n") << err;
      EXPECT_EQ(ReadFile(dir / "call.rip"), kSshBoardSent);
      EXPECT_EQ(ReadFile(dir / "known_hosts"),
                server.KnownHostsLine(true).substr(0, server.KnownHostsLine(true).rfind(' ')) + "\n");
    } else {
      EXPECT_EQ(ReadFile(dir / "done"), "1\n") << err;
      EXPECT_NE(err.find("the host key of [127.0.0.1]:" + server.port() + " was not accepted"), std::string::npos)
          << err;
      EXPECT_FALSE(glidebar::testing::FileExists(dir / "known_hosts"));
    }
  }
}

// A password asked in the terminal's status line: what is typed is never
// shown, and the call goes on with it (where the server takes a password).
TEST(CallInTmux, APasswordIsAskedAndNeverShown) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
  if (!HasSsh()) GTEST_SKIP() << "this build has no SSH";
  SshServer server(kSshBoard, true);
  if (!server.error().empty()) GTEST_SKIP() << server.error();
  if (server.password().empty()) GTEST_SKIP() << "no sshd that takes a password (tests not run as root)";
  TempDir dir;
  glidebar::testing::WriteFile(dir / "known_hosts", server.KnownHostsLine(true));
  const std::string tmux = "tmux -L glidebar-pw-" + std::to_string(::getpid()) + " ";
  const std::string run = "cd " + Quote(dir.path()) + "; env -u SSH_AUTH_SOCK HOME=" + Quote(dir.path()) + " " +
                          Quote(RIPVIEW_BINARY) +
                          " --terminal --protocol symbols --once --capture call.rip --known-hosts known_hosts "
                          "ssh://root@127.0.0.1:" +
                          server.port() + " 2>err; echo $? > done; sleep 600";
  Output(tmux + "-f /dev/null new-session -d -x 100 -y 40 " + Quote(run));
  std::string pane;
  for (int i = 0; i < 200 && pane.find("password:") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pane = Output(tmux + "capture-pane -p");
  }
  EXPECT_NE(pane.find("root@[127.0.0.1]:" + server.port() + "'s password:"), std::string::npos) << pane;
  Output(tmux + "send-keys -l " + Quote(server.password()));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pane = Output(tmux + "capture-pane -p");
  EXPECT_EQ(pane.find(server.password()), std::string::npos) << "the password is shown";
  EXPECT_EQ(pane.find("**"), std::string::npos) << "stars are shown";
  Output(tmux + "send-keys Enter");
  for (int i = 0; i < 200 && !glidebar::testing::FileExists(dir / "done"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Output(tmux + "kill-server");
  EXPECT_EQ(ReadFile(dir / "done"), "0\n") << ReadFile(dir / "err");
  EXPECT_EQ(ReadFile(dir / "call.rip"), kSshBoardSent);
  EXPECT_EQ(ReadFile(dir / "err").find(server.password()), std::string::npos);
}

// The window asks the same in its title: yes typed, the call goes on.
TEST_F(RealWindow, AnUnknownHostKeyIsAskedInTheTitle) {
  if (!HasSsh()) GTEST_SKIP() << "this build has no SSH";
  SshServer server(kSshBoard);
  if (!server.error().empty()) GTEST_SKIP() << server.error();
  TempDir dir;
  std::vector<std::string> env = Env();
  env.push_back("HOME=" + dir.path());
  const std::vector<std::string> argv = {RIPVIEW_BINARY,
                                         "--window",
                                         "-s1",
                                         "--once",
                                         "--capture",
                                         "call.rip",
                                         "--known-hosts",
                                         "known_hosts",
                                         "-i",
                                         server.user_key(),
                                         "ssh://" + server.user() + "@127.0.0.1:" + server.port()};
  Background run(argv, env, dir.path(), -1, dir / "err");
  const std::string window = FindWindow();
  ASSERT_FALSE(window.empty()) << "no window";
  ToolOptions o;
  o.env = Env();
  std::string title;
  for (int i = 0; i < 100 && title.find("yes/no?") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    title = glidebar::testing::RunProgram("/usr/bin/xdotool", {"getwindowname", window}, o).out;
  }
  EXPECT_NE(title.find("unknown key ED25519 SHA256:"), std::string::npos) << title;
  EXPECT_EQ(Xdotool({"windowfocus", "--sync", window, "type", "--window", window, "yes"}), 0);
  EXPECT_EQ(Xdotool({"key", "--window", window, "Return"}), 0);
  EXPECT_EQ(run.Wait(10), 0) << ReadFile(dir / "err");
  EXPECT_EQ(ReadFile(dir / "call.rip"), kSshBoardSent);
  EXPECT_TRUE(glidebar::testing::FileExists(dir / "known_hosts"));
}

// A variable's question asked in the terminal front end: the default
// rubbed out and an answer typed, Esc declining the next one.
TEST(CallInTmux, TheUserAnswersAQuestionInTheTerminal) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
  const std::vector<Step> steps = {
      {"!|*\r\n!|1D00000CITY,10:?Where to?Paris\r\n!|1\x1b"
       "0000in $CITY$^M\r\n",
       "in Rome\r"},
      {"!|1\x1b"
       "0000[$OTHER$]^M\r\n",
       "[]\r"},
  };
  for (bool one_byte : {false, true}) {
    TempDir dir;
    LoopbackBoard board(steps, one_byte, true);
    const std::string tmux = "tmux -L glidebar-ask-" + std::to_string(::getpid()) + " ";
    const std::string run = "cd " + Quote(dir.path()) + "; " + Quote(RIPVIEW_BINARY) +
                            " --terminal --protocol symbols " + board.url() + " 2>err; echo $? > done; sleep 600";
    Output(tmux + "-f /dev/null new-session -d -x 100 -y 40 " + Quote(run));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the question on the screen
    Output(tmux + "send-keys BSpace BSpace BSpace BSpace BSpace Rome Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Output(tmux + "send-keys Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Output(tmux + "send-keys C-] q");
    board.Join();
    for (int i = 0; i < 200 && !glidebar::testing::FileExists(dir / "done"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Output(tmux + "kill-server");
    ASSERT_EQ(board.got().size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
      EXPECT_EQ(board.got()[i], steps[i].expect) << "step " << i << (one_byte ? ", one byte a write" : "");
    EXPECT_EQ(ReadFile(dir / "done"), "0\n");
  }
}

// The door game beside this tree: ../shared/peers/door runs NY2008 on its
// standard input and output; "" where it is not there.
std::string DoorGame() {
  const std::string door = std::string(GLIDEBAR_SOURCE_DIR) + "/../shared/peers/door";
  return std::filesystem::exists(door) ? door : "";
}

// The capture of a call as it grows: each Await waits for its text after
// the text the one before found, so a screen the door sends again is not
// taken for the one before.
class GrowingCapture {
 public:
  explicit GrowingCapture(std::string path) : path_(std::move(path)) {}
  // True once `text` has come (within `seconds`).
  bool Await(const std::string& text, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      bytes_ = ReadFile(path_);
      const std::size_t at = bytes_.find(text, mark_);
      if (at != std::string::npos) {
        mark_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // What has come after the last text found.
  std::string Rest() const { return bytes_.substr(mark_); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string path_, bytes_;
  std::size_t mark_ = 0;
};

// What the door sends at each step of a new player's first visit. A pick
// list's query is carried out as soon as the "|" after it has come: the
// bytes after that wait until it is answered.
const char kDoorTitleEnd[] = "Smack [ENTER] to go on.";
const char kDoorAdult[] = "a sure ya can handle that?";
const char kDoorName[] = "hat is yer name: ";
const char kDoorSexList[] = "((*What is your sex?::m@Male,f@Female))|";
const char kDoorKindList[] = "((*What Are You?::1@Headbanger,2@Hippie,3@Big Fat Dude,4@Crack Addict,5@Punk))|";
const char kDoorWin[] = "hat do you say when you win:";
const char kDoorLose[] = "hat do you say when you get yer ass kicked:";
const char kDoorCorrect[] = "((*Did ya enter all that stuff correctly?::Y@Yes,N@No))|";
const char kDoorMenuEnd[] = "$HKEYON$|";  // hot keys on while it waits for one
// The stats screen of a female hippie.
const char kDoorHippie[] = "H\x1b[0;32mippie";
const char kDoorFemale[] = "S\x1b[0;31mex: \x1b[1;32mF\x1b[0;32memale";

// NY2008 through --exec, a new player's first visit in the window: it
// asks whether the terminal is a RIP terminal, ripview answers, and the
// door draws its title in RIP, which the window shows as ripplay draws the
// capture; a click on the title's button sends its ^M and the door goes
// on. Keys answer its questions; its pick list of the player's sex (a
// query) is answered with the mouse, the next one by key; its main menu is
// shown as ripplay draws it, and a click on "Your Stats" makes the door
// show the stats of the player just made.
TEST_F(RealWindow, TheDoorGameDetectsARipTerminalAndIsPlayedWithTheMouse) {
  const std::string door = DoorGame();
  if (door.empty()) GTEST_SKIP() << "../shared/peers/door is not there";
  TempDir dir;
  Background run({RIPVIEW_BINARY, "--window", "-s1", "--capture", "door.rip", "--exec", door}, Env(), dir.path(), -1,
                 dir / "err");
  const std::string window = FindWindow();
  ASSERT_FALSE(window.empty());
  GrowingCapture capture(dir / "door.rip");
  ASSERT_TRUE(capture.Await(kDoorTitleEnd)) << "the title never came"
                                            << " after: " << ::testing::PrintToString(capture.Rest());
  EXPECT_NE(capture.bytes().find("\r\x1b[!"), std::string::npos) << "the door asks for a RIP terminal";
  EXPECT_NE(capture.bytes().find("|1U"), std::string::npos) << "and, answered, draws its buttons in RIP";
  const auto window_shows = [&](const char* png) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the screen's last bytes drawn
    EXPECT_EQ(testing::RunRipplay({"--no-gif", "--png", dir / png, dir / "door.rip"}).status, 0);
    ToolOptions o;
    o.env = Env();
    EXPECT_EQ(glidebar::testing::RunProgram("/usr/bin/import", {"-window", "root", dir / "root.png"}, o).status, 0);
    return Holds(testing::ReadPng(dir / "root.png"), testing::ReadPng(dir / png));
  };
  EXPECT_TRUE(window_shows("title.png")) << "the window does not show ripplay's picture of the title";
  const auto click = [&](int x, int y) {
    EXPECT_EQ(Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"}), 0);
  };
  // "Time to Die", the title's one button, from (155, 270) to (465, 300).
  EXPECT_EQ(Xdotool({"windowfocus", "--sync", window}), 0);
  click(310, 285);
  ASSERT_TRUE(capture.Await(kDoorAdult)) << "the click did not take the door on"
                                         << " after: " << ::testing::PrintToString(capture.Rest());
  EXPECT_EQ(Xdotool({"type", "--window", window, "Y"}), 0);
  ASSERT_TRUE(capture.Await(kDoorName)) << " after: " << ::testing::PrintToString(capture.Rest());
  EXPECT_EQ(Xdotool({"type", "--window", window, "Tester"}), 0);
  EXPECT_EQ(Xdotool({"key", "--window", window, "Return"}), 0);
  ASSERT_TRUE(capture.Await(kDoorSexList)) << " after: " << ::testing::PrintToString(capture.Rest());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the menu on the screen
  const Rect female = PickMenu(*ParsePickList("*What is your sex?::m@Male,f@Female")).EntryRect(1);
  click((female.x0 + female.x1) / 2, (female.y0 + female.y1) / 2);
  ASSERT_TRUE(capture.Await(kDoorKindList)) << "the pick list was not answered"
                                            << " after: " << ::testing::PrintToString(capture.Rest());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Xdotool({"key", "--window", window, "Down", "Return"}), 0);  // the list has no hot keys
  ASSERT_TRUE(capture.Await(kDoorWin)) << " after: " << ::testing::PrintToString(capture.Rest());
  EXPECT_EQ(Xdotool({"type", "--window", window, "Win"}), 0);
  EXPECT_EQ(Xdotool({"key", "--window", window, "Return"}), 0);
  ASSERT_TRUE(capture.Await(kDoorLose)) << " after: " << ::testing::PrintToString(capture.Rest());
  EXPECT_EQ(Xdotool({"type", "--window", window, "Lose"}), 0);
  EXPECT_EQ(Xdotool({"key", "--window", window, "Return"}), 0);
  ASSERT_TRUE(capture.Await(kDoorCorrect)) << " after: " << ::testing::PrintToString(capture.Rest());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Xdotool({"key", "--window", window, "Return"}), 0);  // its first entry: yes
  ASSERT_TRUE(capture.Await(kDoorMenuEnd)) << "the main menu never came"
                                           << " after: " << ::testing::PrintToString(capture.Rest());
  EXPECT_TRUE(window_shows("menu.png")) << "the window does not show ripplay's picture of the main menu";
  // "Your Stats", the menu's third button, from (214, 202) to (373, 215).
  click(293, 208);
  ASSERT_TRUE(capture.Await(kDoorHippie)) << "the click did not show the stats"
                                          << " after: " << ::testing::PrintToString(capture.Rest());
  EXPECT_TRUE(capture.Await(kDoorFemale)) << "the player is not the one the pick list made";
  Xdotool({"key", "--window", window, "ctrl+bracketright", "q"});  // fails once the window has gone
  EXPECT_EQ(run.Wait(10), 0);
  EXPECT_EQ(ReadFile(dir / "err"), "") << "the user ended the call: nothing to say";
}

// The cell means block symbols show of ripplay's picture `png` in
// `layout`: its colours taken back to colour numbers; empty for a picture
// of more than 16 colours.
std::vector<int> SymbolMeans(const testing::RgbPicture& png, const Layout& layout) {
  Picture picture;
  std::size_t colors = 0;
  for (std::size_t i = 0; i < picture.pixels.size() && (i + 1) * 3 <= png.rgb.size(); ++i) {
    const Rgb c{png.rgb[i * 3], png.rgb[i * 3 + 1], png.rgb[i * 3 + 2]};
    std::size_t k = 0;
    while (k < colors && (picture.colors[k].r != c.r || picture.colors[k].g != c.g || picture.colors[k].b != c.b)) ++k;
    if (k == 16) return {};
    if (k == colors) picture.colors[colors++] = c;
    picture.pixels[i] = static_cast<std::uint8_t>(k);
  }
  PixelGrid grid(layout);
  grid.Draw(picture, grid.All());
  const std::vector<std::uint8_t> rgb(grid.rgb(),
                                      grid.rgb() + static_cast<std::size_t>(grid.stride()) * layout.grid_h());
  return testing::CellMeans(rgb, layout.cols, layout.rows);
}

// The same first visit in the terminal front end under tmux, all by key:
// Tab and Enter click the title's button and the menu's, the pick lists
// are answered with the arrows and Enter; the title and the main menu in
// block symbols are ripplay's pictures of the capture.
TEST(CallInTmux, TheDoorGameIsPlayedByKeys) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
  const std::string door = DoorGame();
  if (door.empty()) GTEST_SKIP() << "../shared/peers/door is not there";
  TempDir dir;
  const std::string tmux = "tmux -L glidebar-door-" + std::to_string(::getpid()) + " ";
  const std::string run = "cd " + Quote(dir.path()) + "; " + Quote(RIPVIEW_BINARY) +
                          " --terminal --protocol symbols --capture door.rip --exec " + Quote(door) +
                          " 2>err; echo $? > done; sleep 600";
  Output(tmux + "-f /dev/null new-session -d -x 100 -y 40 " + Quote(run));
  struct KillServer {  // the session ends with the test, passed or not
    std::string tmux;
    ~KillServer() { Output(tmux + "kill-server"); }
  } kill_server{tmux};
  const Layout layout = FitPicture({100, 40, 0, 0}, false, false);
  const auto keys = [&](const std::string& names) { Output(tmux + "send-keys " + names); };
  const auto pane = [&] {  // the pane's picture once it stays the same a while
    std::string before = Output(tmux + "capture-pane -p -e -N");
    for (int i = 0; i < 25; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      std::string now = Output(tmux + "capture-pane -p -e -N");
      if (now == before) break;
      before = std::move(now);
    }
    testing::Vt vt(100, 40);
    vt.Feed(before, true);
    return testing::CellMeans(testing::SymbolPicture(vt, layout.col0, layout.row0, layout.cols, layout.rows),
                              layout.cols, layout.rows);
  };
  const auto ripplay = [&](const char* png) {
    EXPECT_EQ(testing::RunRipplay({"--no-gif", "--png", dir / png, dir / "door.rip"}).status, 0);
    return SymbolMeans(testing::ReadPng(dir / png), layout);
  };
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); };
  GrowingCapture capture(dir / "door.rip");
  ASSERT_TRUE(capture.Await(kDoorTitleEnd)) << "the title never came";
  const std::vector<int> title = ripplay("title.png");
  // tmux keeps 256 colours: a cell's colour may be a little off.
  EXPECT_LT(testing::MeanDifference(pane(), title), 10) << "the pane does not show ripplay's picture of the title";
  keys("Tab Enter");  // the title's one button
  ASSERT_TRUE(capture.Await(kDoorAdult)) << "the button did not take the door on";
  keys("Y");
  ASSERT_TRUE(capture.Await(kDoorName));
  keys("Tester Enter");
  ASSERT_TRUE(capture.Await(kDoorSexList));
  pause();
  keys("Down Enter");
  ASSERT_TRUE(capture.Await(kDoorKindList)) << "the pick list was not answered";
  pause();
  keys("Down Enter");
  ASSERT_TRUE(capture.Await(kDoorWin));
  keys("Win Enter");
  ASSERT_TRUE(capture.Await(kDoorLose));
  keys("Lose Enter");
  ASSERT_TRUE(capture.Await(kDoorCorrect));
  pause();
  keys("Enter");
  ASSERT_TRUE(capture.Await(kDoorMenuEnd)) << "the main menu never came";
  const std::vector<int> shown = pane();
  EXPECT_LT(testing::MeanDifference(shown, ripplay("menu.png")), 10)
      << "the pane does not show ripplay's picture of the main menu";
  EXPECT_GT(testing::MeanDifference(shown, title), 20) << "the title is not the menu: a check of the check";
  keys("Tab Tab Tab Enter");  // "Your Stats", the menu's third button
  ASSERT_TRUE(capture.Await(kDoorHippie)) << "the button did not show the stats";
  EXPECT_TRUE(capture.Await(kDoorFemale)) << "the player is not the one the pick list made";
  keys("C-] q");
  for (int i = 0; i < 200 && !glidebar::testing::FileExists(dir / "done"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadFile(dir / "done"), "0\n");
  EXPECT_EQ(ReadFile(dir / "err"), "");
}

}  // namespace
}  // namespace glidebar::player
