// SPDX-License-Identifier: GPL-3.0-or-later
// The display on a pseudo-terminal the test plays the terminal of: the
// terminal taken and given back on every way out, the protocol chosen from
// what it answers, keys, the mouse and resizes as events, and a terminal
// that reads slowly getting the latest picture rather than a queue.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "player/raster/screen.h"
#include "player/term/term_session.h"
#include "player/term/test_pty.h"
#include "player/term/test_vt.h"

namespace glidebar::player {
namespace {

using testing::Pty;
using testing::Report;

const std::vector<std::string> kXterm = {"TERM=xterm-256color", "COLORTERM=truecolor"};
constexpr double kForever = std::numeric_limits<double>::infinity();

std::string EventName(const TermEvent& e) {
  switch (e.kind) {
    case TermEvent::Kind::kKey: return "key " + std::to_string(e.key);
    case TermEvent::Kind::kPress: return "press " + std::to_string(e.x) + "," + std::to_string(e.y);
    case TermEvent::Kind::kRelease: return "release " + std::to_string(e.x) + "," + std::to_string(e.y);
    case TermEvent::Kind::kMotion: return "motion " + std::to_string(e.x) + "," + std::to_string(e.y);
    case TermEvent::Kind::kResize: return "resize";
    case TermEvent::Kind::kQuit: return "quit";
    case TermEvent::Kind::kReady: return "ready";
    case TermEvent::Kind::kNone: break;
  }
  return "none";
}

// Memory is measured in the plain build: the address sanitizer keeps
// freed memory in quarantine, and valgrind's own counts with the process's
// (tools/valgrind-check leaves these tests out).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif
#else
constexpr bool kMemoryMeasured = true;
#endif

// The process's peak memory so far, in megabytes.
long PeakMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// The child: shows a red box on blue with the status "ready", then reports
// every event; 'q' returns, 'a' aborts (as an uncaught exception ends a
// program), 'e' calls exit(), 'c' crashes, 'm' reports the peak memory
// and the grid.
int ShowAndWait(TermDisplayOptions options, const std::vector<std::string>& env) {
  std::string error;
  auto session = TermSession::Open(options, &error, "/dev/tty", &env);
  if (!session) {
    Report("error " + error);
    return 1;
  }
  Report(std::string("protocol ") + ProtocolName(session->protocol()));
  Screen screen;
  screen.FillRect(Rect{}, Tile::Solid(1));
  screen.FillRect(Rect{100, 100, 300, 200}, Tile::Solid(4));
  session->Show(screen, Rect{});
  session->SetStatus("ready");
  for (;;) {
    const TermEvent e = session->Wait(kForever);
    Report(EventName(e));
    if (e.kind == TermEvent::Kind::kKey) {
      if (e.key == 'q') return 0;
      if (e.key == 'a') std::abort();
      if (e.key == 'e') std::exit(3);
      if (e.key == 'c') ::raise(SIGSEGV);
      if (e.key == 'm') {
        const Layout& l = session->layout();
        Report("peak " + std::to_string(PeakMegabytes()) + " MB, grid " + std::to_string(l.grid_w()) + "x" +
               std::to_string(l.grid_h()));
      }
    }
    if (e.kind == TermEvent::Kind::kQuit) return 4;
  }
}

TermDisplayOptions Symbols() {
  TermDisplayOptions o;
  o.protocol = TermProtocol::kSymbols;
  return o;
}

// The modes the terminal is left in, as a model of it reads the output.
void ExpectGivenBack(const Pty& pty, const char* how) {
  testing::Vt vt(80, 24);
  vt.Feed(pty.output());
  EXPECT_FALSE(vt.Mode(1049)) << how << ": still on the alternate screen";
  EXPECT_TRUE(vt.Mode(25)) << how << ": the cursor is hidden";
  EXPECT_TRUE(vt.Mode(7)) << how << ": wrapping is off";
  for (int mouse : {1000, 1002, 1006, 1016}) EXPECT_FALSE(vt.Mode(mouse)) << how << ": mouse mode " << mouse;
  EXPECT_TRUE(testing::SameSettings(pty.Settings(), pty.settings_before())) << how << ": the settings differ";
}

TEST(TermSession, TheTerminalIsGivenBackOnEveryWayOut) {
  struct Case {
    const char* name;
    std::function<void(Pty&)> end;
    int signal;  // the signal that ends the process, or 0
    int status;  // else its exit status
  };
  const Case kCases[] = {
      {"q", [](Pty& p) { p.Type("q"); }, 0, 0},
      {"Ctrl-C", [](Pty& p) { p.Type("\x03"); }, SIGINT, 0},
      {"Ctrl-\\", [](Pty& p) { p.Type("\x1c"); }, SIGQUIT, 0},
      {"SIGTERM", [](Pty& p) { p.Signal(SIGTERM); }, SIGTERM, 0},
      {"SIGHUP", [](Pty& p) { p.Signal(SIGHUP); }, SIGHUP, 0},
      {"an abort, as an uncaught exception ends", [](Pty& p) { p.Type("a"); }, SIGABRT, 0},
      {"a crash", [](Pty& p) { p.Type("c"); }, SIGSEGV, 0},
      {"exit() with the display open", [](Pty& p) { p.Type("e"); }, 0, 3},
  };
  for (const Case& c : kCases) {
    Pty pty(80, 24, 0, 0, [] { return ShowAndWait(Symbols(), kXterm); });
    ASSERT_TRUE(pty.ReadUntil("ready")) << c.name;
    // Taken: no echo, keys one at a time, the alternate screen.
    const termios taken = pty.Settings();
    EXPECT_FALSE(taken.c_lflag & ECHO) << c.name;
    EXPECT_FALSE(taken.c_lflag & ICANON) << c.name;
    EXPECT_TRUE(taken.c_lflag & ISIG) << c.name << ": Ctrl-C must stay the interrupt";
    c.end(pty);
    const int status = pty.Wait();
    ASSERT_NE(status, -1) << c.name << ": did not end";
    if (c.signal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << ": status " << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << c.name << ": status " << status;
    }
    ExpectGivenBack(pty, c.name);
  }
}

// A handler the program had before the display still runs, after the
// terminal is given back; one that lets the process live gets the display
// back as it was.
TEST(TermSession, HandlersFromBeforeStillRun) {
  Pty ends(80, 24, 0, 0, [] {
    struct sigaction act {};
    act.sa_handler = [](int) { ::_exit(7); };
    ::sigaction(SIGTERM, &act, nullptr);
    return ShowAndWait(Symbols(), kXterm);
  });
  ASSERT_TRUE(ends.ReadUntil("ready"));
  ends.Signal(SIGTERM);
  const int status = ends.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
  ExpectGivenBack(ends, "an earlier handler that exits");

  Pty lives(80, 24, 0, 0, [] {
    struct sigaction act {};
    act.sa_handler = [](int) { Report("usr1"); };
    ::sigaction(SIGUSR1, &act, nullptr);
    return ShowAndWait(Symbols(), kXterm);
  });
  ASSERT_TRUE(lives.ReadUntil("ready"));
  lives.Signal(SIGUSR1);
  ASSERT_TRUE(lives.ReadUntil("\x1b[?1049l"));  // given back...
  ASSERT_TRUE(lives.ReadUntil("ready"));        // ...taken again and redrawn
  EXPECT_FALSE(lives.Settings().c_lflag & ECHO);
  lives.Type("q");
  EXPECT_EQ(lives.Wait(), 0);
  EXPECT_NE(lives.Reports().find("usr1\nresize\n"), std::string::npos) << "the display is told to redraw";
  ExpectGivenBack(lives, "an earlier handler that returns");
}

// The terminal going away (a window closed, a link dropped) ends the
// process by its SIGHUP, or, where SIGHUP is ignored (nohup), ends the
// display's waiting with kQuit rather than leaving it to spin.
TEST(TermSession, TheTerminalGoingAway) {
  for (bool nohup : {false, true}) {
    Pty pty(80, 24, 0, 0, [nohup] {
      if (nohup) ::signal(SIGHUP, SIG_IGN);
      return ShowAndWait(Symbols(), kXterm);
    });
    ASSERT_TRUE(pty.ReadUntil("ready"));
    pty.Hangup();
    const int status = pty.Wait();
    if (nohup) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << "status " << status;
      EXPECT_NE(pty.Reports().find("quit"), std::string::npos);
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "status " << status;
    }
  }
}

TEST(TermSession, NoTerminal) {
  // A process of a session of its own has no controlling terminal.
  Pty pty(80, 24, 0, 0, [] {
    if (::fork() == 0) {
      ::setsid();
      std::string error;
      auto session = TermSession::Open(TermDisplayOptions{}, &error);
      Report(session ? "opened" : error);
      ::_exit(0);
    }
    int status;
    ::wait(&status);
    return 0;
  });
  EXPECT_EQ(pty.Wait(), 0);
  EXPECT_EQ(pty.Reports().find("no terminal (/dev/tty: "), 0u);
}

// A dumb terminal is refused with the reason, before anything is sent to it.
TEST(TermSession, ADumbTerminalIsRefused) {
  Pty pty(80, 24, 0, 0, [] {
    const std::vector<std::string> dumb = {"TERM=dumb"};
    std::string error;
    auto session = TermSession::Open(TermDisplayOptions{}, &error, "/dev/tty", &dumb);
    Report(session ? "opened" : error);
    return 0;
  });
  EXPECT_EQ(pty.Wait(), 0);
  EXPECT_EQ(pty.Reports(), "the terminal is a dumb one (TERM=dumb), which cannot show pictures\n");
  EXPECT_EQ(pty.output().find('\x1b'), std::string::npos) << "sent to a dumb terminal: " << pty.output();
  EXPECT_TRUE(testing::SameSettings(pty.Settings(), pty.settings_before()));
}

TEST(TermSession, TheProtocolFromWhatTheTerminalAnswers) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::vector<std::pair<std::string, std::string>> answers;
    const char* want;
  };
  const std::string da1 = "\x1b[c";
  const Case kCases[] = {
      {"kitty answers its query", kXterm, {{"a=q", "\x1b_Gi=31;OK\x1b\\"}, {da1, "\x1b[?62;22c"}}, "kitty"},
      {"sixel among the attributes", kXterm, {{da1, "\x1b[?63;1;2;4;6;9c"}}, "sixel"},
      {"neither: symbols", kXterm, {{da1, "\x1b[?62;22c"}}, "symbols"},
      {"iTerm2 by its name", {"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}, {{da1, "\x1b[?62;4c"}}, "iterm"},
      {"inside tmux: symbols, whatever is outside",
       {"TERM=screen-256color", "TMUX=/tmp/x,1,0", "TERM_PROGRAM=iTerm.app"},
       {{da1, "\x1b[?1;2c"}},
       "symbols"},
      {"the Linux console", {"TERM=linux"}, {{da1, "\x1b[?6c"}}, "symbols"},
      {"no answer: by the terminal's name", {"TERM=foot"}, {}, "sixel"},
  };
  for (const Case& c : kCases) {
    Pty pty(80, 24, 0, 0, [&c] { return ShowAndWait(TermDisplayOptions{}, c.env); });
    for (const auto& [question, answer] : c.answers) pty.Answer(question, answer);
    ASSERT_TRUE(pty.ReadUntil("ready")) << c.name;
    pty.Type("q");
    EXPECT_EQ(pty.Wait(), 0) << c.name;
    EXPECT_EQ(pty.Reports().substr(0, 9 + std::strlen(c.want)), std::string("protocol ") + c.want) << c.name;
    if (std::string(c.name) == "the Linux console") {
      EXPECT_EQ(pty.output().find("\x1b_G"), std::string::npos) << "the console would print the kitty query";
      EXPECT_EQ(pty.output().find("\x1b[16t"), std::string::npos);
    }
  }
}

TEST(TermSession, KeysMouseAndResizeAsEvents) {
  // 100 x 30 cells of symbols: the picture takes 100 cells across, 27
  // rows from row 1.
  Pty pty(100, 30, 0, 0, [] { return ShowAndWait(Symbols(), kXterm); });
  ASSERT_TRUE(pty.ReadUntil("ready"));
  pty.Type(" +-sf\x1b[H\x1b[F\x1bOA\xc3\xa9");
  pty.Type("\x1b[<0;1;2M\x1b[<32;50;15M\x1b[<0;100;29m\x1b[<0;5;30M");  // under the picture, the status line
  pty.Type("\x1b");  // Esc alone, held back until no sequence follows
  pty.Drain(700);
  pty.Resize(60, 20);
  ASSERT_TRUE(pty.ReadUntil("\x1b[2J"));
  ASSERT_TRUE(pty.ReadUntil("ready"));
  pty.Type("q");
  EXPECT_EQ(pty.Wait(), 0);
  const std::string want =
      "protocol symbols\n"
      "key 32\nkey 43\nkey 45\nkey 115\nkey 102\n"
      "key 65536\nkey 65537\nkey 65538\nkey 130\n"
      "press 3,6\nmotion 316,175\nrelease -1,-1\npress -1,-1\n"
      "key 27\nresize\nkey 113\n";
  EXPECT_EQ(pty.Reports(), want);
}

// An arrow whose bytes come apart, as over SSH, is the arrow, not Esc
// (which quits) and two characters; Esc alone is Esc once nothing follows.
TEST(TermSession, AnArrowWhoseBytesComeApart) {
  struct Case {
    std::vector<std::string> pieces;  // 110 ms, then 250 ms between them
    const char* want;
  };
  const Case kCases[] = {
      {{"\x1b", "[C"}, "key 65541\n"},
      {{"\x1b[", "D"}, "key 65540\n"},
      {{"\x1b", "[", "A"}, "key 65538\n"},
      {{"\x1b"}, "key 27\n"},
  };
  for (const Case& c : kCases) {
    Pty pty(80, 24, 0, 0, [] { return ShowAndWait(Symbols(), kXterm); });
    ASSERT_TRUE(pty.ReadUntil("ready"));
    const int gaps[] = {110, 250};
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      pty.Type(c.pieces[i]);
      pty.Drain(i + 1 < c.pieces.size() ? gaps[i] : 600);
    }
    pty.Type("q");
    EXPECT_EQ(pty.Wait(), 0);
    EXPECT_EQ(pty.Reports(), std::string("protocol symbols\n") + c.want + "key 113\n") << c.pieces[0];
  }
}

TEST(TermSession, MouseInPixelsWhereTheTerminalReportsThem) {
  // Sixel at scale 2 on cells of 10 x 20: the terminal knows mode 1016,
  // and shows images as large as its window.
  TermDisplayOptions sixel;
  sixel.protocol = TermProtocol::kSixel;
  Pty pty(136, 40, 1360, 800, [&sixel] { return ShowAndWait(sixel, kXterm); });
  pty.Answer("\x1b[?1016$p", "\x1b[?1016;2$y");
  pty.Answer("\x1b[?2;1;0S", "\x1b[?2;0;1360;800S");
  pty.Answer("\x1b[c", "\x1b[?62;4c");
  ASSERT_TRUE(pty.ReadUntil("ready"));
  ASSERT_NE(pty.output().find("\x1b[?1016h"), std::string::npos);
  // The picture's cells start at (4, 1): pixel (41, 21) is screen (0, 0).
  pty.Type("\x1b[<0;41;21M\x1b[<0;1320;720m");
  pty.Drain(200);
  pty.Type("q");
  EXPECT_EQ(pty.Wait(), 0);
  EXPECT_EQ(pty.Reports(), "protocol sixel\npress 0,0\nrelease 639,349\nkey 113\n");
  ExpectGivenBack(pty, "sixel");
}

// Whatever sizes the terminal reports, in its answers, in the kernel's
// window size or by a resize, the picture is laid out within bounds: the
// process stays small and quick.
TEST(TermSession, TheSizesTheTerminalReportsAreBounded) {
  struct Case {
    const char* name;
    int cols, rows, xpixel, ypixel;  // the pty at the start
    std::vector<std::pair<std::string, std::string>> answers;
    int resize_cols, resize_rows, resize_x, resize_y;  // then, where cols are given
  };
  const std::string sixel = "\x1b[?62;4c";
  const Case kCases[] = {
      {"cells of 999999 pixels", 80, 24, 0, 0, {{"\x1b[16t", "\x1b[6;999999;999999t"}, {"\x1b[c", sixel}}, 0, 0, 0, 0},
      {"a window of 999999 pixels",
       80,
       24,
       0,
       0,
       {{"\x1b[14t", "\x1b[4;999999;999999t"}, {"\x1b[c", sixel}},
       0,
       0,
       0,
       0},
      {"kitty, cells of 999999 pixels",
       80,
       24,
       0,
       0,
       {{"\x1b[16t", "\x1b[6;999999;999999t"}, {"a=q", "\x1b_Gi=31;OK\x1b\\"}, {"\x1b[c", "\x1b[?62c"}},
       0,
       0,
       0,
       0},
      {"a pty of 65535 x 65535 pixels", 80, 24, 65535, 65535, {{"\x1b[c", sixel}}, 0, 0, 0, 0},
      {"resized to 10000 x 10000 cells, symbols", 80, 24, 0, 0, {{"\x1b[c", "\x1b[?62c"}}, 10000, 10000, 0, 0},
      {"resized to 10000 x 10000 cells of 65535 pixels, sixel",
       80,
       24,
       0,
       0,
       {{"\x1b[c", sixel}},
       10000,
       10000,
       65535,
       65535},
  };
  for (const Case& c : kCases) {
    Pty pty(c.cols, c.rows, c.xpixel, c.ypixel, [] { return ShowAndWait(TermDisplayOptions{}, kXterm); });
    for (const auto& [question, answer] : c.answers) pty.Answer(question, answer);
    if (!pty.ReadUntil("ready")) {
      ADD_FAILURE() << c.name << ": not shown in 10 s";
      continue;
    }
    if (c.resize_cols > 0) {
      pty.Resize(c.resize_cols, c.resize_rows, c.resize_x, c.resize_y);
      if (!pty.ReadUntil("\x1b[2J") || !pty.ReadUntil("ready")) {
        ADD_FAILURE() << c.name << ": not redrawn in 10 s";
        continue;
      }
    }
    pty.Type("mq");
    EXPECT_EQ(pty.Wait(), 0) << c.name;
    const std::string reports = pty.Reports();
    const std::size_t at = reports.find("peak ");
    ASSERT_NE(at, std::string::npos) << c.name << "\n" << reports;
    if (kMemoryMeasured) {
      EXPECT_LT(std::atol(reports.c_str() + at + 5), 64) << c.name << ": " << reports.substr(at);
    }
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(reports.c_str() + reports.find("grid ", at) + 5, "%dx%d", &w, &h), 2) << c.name;
    EXPECT_LE(w, kWidth * kMaxScale + kMaxCellPixels) << c.name;
    EXPECT_LE(h, kHeight * kMaxScale + kMaxCellPixels) << c.name;
  }
}

// Keys typed while the terminal is asked what it shows (for a second,
// when it does not answer) are kept up to a bound, however many come.
TEST(TermSession, KeysTypedWhileTheTerminalIsAskedAreBounded) {
  Pty pty(80, 24, 0, 0, [] {
    std::string error;
    auto session = TermSession::Open(TermDisplayOptions{}, &error, "/dev/tty", &kXterm);
    if (!session) return 1;
    Report("peak " + std::to_string(PeakMegabytes()));
    return 0;
  });
  const std::size_t typed = pty.Flood(std::string(1 << 16, 'x'), 1500);
  EXPECT_EQ(pty.Wait(), 0);
  const std::string reports = pty.Reports();
  ASSERT_EQ(reports.find("peak "), 0u) << reports;
  if (kMemoryMeasured) {
    EXPECT_LT(std::atol(reports.c_str() + 5), 64) << "after " << typed << " bytes typed";
    EXPECT_GT(typed, 2u << 20) << "too few typed to tell";
  }
}

TEST(TermSession, ASlowTerminalGetsTheLatestPictureNotAQueue) {
  // The terminal reads nothing while 300 different pictures are shown,
  // 2 ms apart:
  // what waits for it is no more than one frame, and once it reads, the
  // last picture is what it shows.
  Pty pty(120, 40, 0, 0, [] {
    std::string error;
    TermDisplayOptions o = Symbols();
    o.fps = 1000;
    auto session = TermSession::Open(o, &error, "/dev/tty", &kXterm);
    if (!session) return 1;
    Screen screen;
    for (int i = 0; i < 300; ++i) {
      screen.FillRect(Rect{}, Tile::Solid(static_cast<std::uint8_t>(1 + i % 15)));
      for (int x = 0; x < kWidth; x += 16)
        screen.FillRect(Rect{x, 0, x + 7, 349}, Tile::Solid(static_cast<std::uint8_t>(i % 7)));
      session->Show(screen, Rect{});
      session->Wait(0.002);  // past the frame interval: only the terminal holds frames back
    }
    session->SetStatus("last");
    Report("done");
    while (session->Wait(kForever).kind != TermEvent::Kind::kKey) {
    }
    return 0;
  });
  // Not read until the child has shown them all.
  std::string reports;
  for (int i = 0; i < 500 && reports.find("done") == std::string::npos; ++i) {
    ::usleep(10000);
    reports += pty.Reports();
  }
  ASSERT_NE(reports.find("done"), std::string::npos);
  ASSERT_TRUE(pty.ReadUntil("last"));
  pty.Type("q");
  EXPECT_EQ(pty.Wait(), 0);
  std::size_t frames = 0;
  for (std::size_t at = 0; (at = pty.output().find("\x1b[0m", at)) != std::string::npos; ++at) ++frames;
  EXPECT_LT(frames, 30u) << "pictures were queued, not replaced";
  // The last picture: colour 1 + 299 % 15 = 15 (white) between stripes
  // of 299 % 7 = 5; cell 2 of a row shows screen columns 10 to 15, white.
  testing::Vt vt(120, 40);
  vt.Feed(pty.output().substr(0, pty.output().find("last")));
  const std::vector<std::uint8_t> cell = testing::SymbolPicture(vt, 2, 10, 1, 1);
  EXPECT_EQ(cell, std::vector<std::uint8_t>(cell.size(), 255));
}

}  // namespace
}  // namespace glidebar::player
