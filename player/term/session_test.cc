// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal display on a pseudo-terminal the test plays the terminal
// of: a sixel picture fitted to the largest graphic the terminal says it
// shows, in no more registers than it has, and the last picture of a play that ends by itself sent whole
// before the terminal is given back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "player/raster/screen.h"
#include "player/term/term_session.h"
#include "player/term/test_pty.h"
#include "player/term/tty_display.h"

namespace glidebar::player {
namespace {

using testing::Pty;
using testing::Report;

constexpr double kForever = std::numeric_limits<double>::infinity();

// A screen whose sixel is large: neighbouring pixels of different colours,
// so that few runs can be shortened.
Screen Busy() {
  Screen screen;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      screen.FillRect(Rect{x, y, x, y},
                      Tile::Solid(static_cast<std::uint8_t>(((x ^ y) & 1) ? 15 : 1 + (x / 3 + y) % 14)));
  return screen;
}

// The width and height a sixel image's raster attributes give, and its
// bands ('-' between them); false when it has no end.
bool SixelShape(const std::string& sixel, int* width, int* height, int* bands) {
  if (sixel.size() < 4 || sixel.compare(sixel.size() - 2, 2, "\x1b\\") != 0) return false;
  const std::size_t raster = sixel.find('"');
  if (raster == std::string::npos || std::sscanf(sixel.c_str() + raster, "\"1;1;%d;%d", width, height) != 2)
    return false;
  *bands = 1;
  for (char c : sixel) *bands += c == '-';
  return true;
}

// The largest register a sixel image defines ("#N;2;r;g;b"); -1 for none.
int LastRegister(const std::string& sixel) {
  int last = -1;
  for (std::size_t at = 0; (at = sixel.find('#', at)) != std::string::npos; ++at) {
    int n = 0, used = 0;
    if (std::sscanf(sixel.c_str() + at, "#%d;2;%n", &n, &used) == 1 && used > 0) last = std::max(last, n);
  }
  return last;
}

// The sixel terminal's answers to XTSMGRAPHICS: the picture no larger
// than the largest graphic it says it shows (xterm's maxGraphicSize, by
// default 1000 x 1000), the picture's own size where it does not say, and
// no more colour registers than it has.
TEST(TermSessionFit, ThePictureFitsTheLargestGraphicTheTerminalShows) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> answers;
    int most_width, most_height;  // the picture's pixels at most
    int scale;                    // its whole scale, 0 for one made smaller
    int registers;                // the registers the image may use
    bool told = true;             // the terminal says its largest graphic
  };
  const std::string geometry = "\x1b[?2;1;0S", registers = "\x1b[?1;1;0S";
  const Case kCases[] = {
      {"xterm's default, 1000 x 1000 less its window",
       {{geometry, "\x1b[?2;0;1000;780S"}, {registers, "\x1b[?1;0;1024S"}},
       1000,
       780,
       1,
       256},
      {"as large as the window", {{geometry, "\x1b[?2;0;4096;4096S"}}, 1320, 767, 2, 256},
      {"no answer: the picture's own size", {}, 640, 350, 1, 256, false},
      {"an error: as no answer", {{geometry, "\x1b[?2;3;0S"}}, 640, 350, 1, 256, false},
      {"smaller than the picture, with 16 registers",
       {{geometry, "\x1b[?2;0;400;300S"}, {registers, "\x1b[?1;0;16S"}},
       400,
       300,
       0,
       16},
  };
  for (const Case& c : kCases) {
    // 220 x 60 cells of 6 x 13 pixels: 1320 x 780.
    Pty pty(220, 60, 1320, 780, [] {
      const std::vector<std::string> env = {"TERM=xterm-256color"};
      std::string error;
      auto session = TermSession::Open(TermDisplayOptions{}, &error, "/dev/tty", &env);
      if (!session) return 1;
      const Layout& l = session->layout();
      Report(std::string(ProtocolName(session->protocol())) + " " + std::to_string(l.pic_w) + " " +
             std::to_string(l.pic_h));
      session->Show(Busy(), Rect{});
      session->SetStatus("ready");
      while (session->Wait(kForever).kind != TermEvent::Kind::kKey) {
      }
      return 0;
    });
    for (const auto& [question, answer] : c.answers) pty.Answer(question, answer);
    pty.Answer("\x1b[c", "\x1b[?63;1;2;4;6;9c");
    ASSERT_TRUE(pty.ReadUntil("ready")) << c.name;
    pty.Type("q");
    EXPECT_EQ(pty.Wait(), 0) << c.name;
    std::string protocol;
    int w = 0, h = 0;
    std::istringstream(pty.Reports()) >> protocol >> w >> h;
    EXPECT_EQ(protocol, "sixel") << c.name;
    EXPECT_LE(w, c.most_width) << c.name;
    EXPECT_LE(h, c.most_height) << c.name;
    if (c.scale > 0) {
      EXPECT_EQ(w, kWidth * c.scale) << c.name;
      EXPECT_EQ(h, kHeight * c.scale) << c.name;
    } else {
      EXPECT_GE(w, c.most_width - 12) << c.name << ": as large as fits";
    }
    // The image sent, all of it, inside the largest graphic too.
    const std::size_t start = pty.output().find("\x1bP"), end = pty.output().find("\x1b\\", start);
    ASSERT_NE(end, std::string::npos) << c.name;
    const std::string sixel = pty.output().substr(start, end + 2 - start);
    int iw = 0, ih = 0, bands = 0;
    ASSERT_TRUE(SixelShape(sixel, &iw, &ih, &bands)) << c.name;
    if (c.told) {
      EXPECT_LE(iw, c.most_width) << c.name;
      EXPECT_LE(ih, c.most_height) << c.name;
    }
    EXPECT_LT(LastRegister(sixel), c.registers) << c.name;
    EXPECT_GE(LastRegister(sixel), 1) << c.name;
  }
}

TEST(TermSessionEnd, APlayThatEndsByItselfSendsItsLastPictureWhole) {
  // The terminal reads nothing until the display is closed: what is
  // still queued then must go out before the terminal is given back.
  Pty pty(136, 40, 1360, 800, [] {
    ::setenv("TERM", "xterm-256color", 1);
    TermDisplayOptions o;
    o.protocol = TermProtocol::kSixel;
    std::string error;
    std::unique_ptr<Display> display = OpenTerminalDisplay(o, &error);
    if (!display) {
      Report("error " + error);
      return 1;
    }
    display->Show(Busy(), Rect{});
    display->SetStatus("the end");
    Report("done");
    display.reset();
    return 0;
  });
  std::string reports;
  for (int i = 0; i < 500 && reports.find("done") == std::string::npos; ++i) {
    ::usleep(10000);
    reports += pty.Reports();
  }
  ASSERT_EQ(reports, "done\n");
  EXPECT_EQ(pty.Wait(), 0);
  const std::string& out = pty.output();
  // The picture, then the status, then the way back (which starts with CAN).
  const std::size_t start = out.rfind("\x1bP"), leave = out.rfind('\x18');
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(leave, std::string::npos);
  ASSERT_LT(start, leave);
  const std::size_t end = out.find("\x1b\\", start);
  ASSERT_LT(end, leave) << "the sixel was cut after " << leave - start << " bytes";
  int width = 0, height = 0, bands = 0;
  ASSERT_TRUE(SixelShape(out.substr(start, end + 2 - start), &width, &height, &bands));
  EXPECT_GE(end - start, 100000u) << "a picture this busy is large";
  EXPECT_GE(width, kWidth);
  EXPECT_EQ(bands, (height + 5) / 6) << "every band of the picture";
  EXPECT_NE(out.find("the end", end), std::string::npos) << "the status after it";
}

// A wait watches a descriptor beside the terminal: it ends as soon as the
// descriptor is ready (written to while the wait blocks, or ready before
// it), after the keys already typed, and not while it is not.
TEST(TermSessionWait, ADescriptorWatchedEndsTheWaitWhenReady) {
  Pty pty(100, 40, 0, 0, [] {
    TermDisplayOptions o;
    o.protocol = TermProtocol::kSymbols;
    std::string error;
    auto session = TermSession::Open(o, &error);
    int fds[2];
    if (!session || ::pipe(fds) != 0) return 1;
    using Clock = std::chrono::steady_clock;
    const auto timed = [&](double seconds) {
      const auto start = Clock::now();
      const TermEvent e = session->Wait(seconds, fds[0]);
      const double took = std::chrono::duration<double>(Clock::now() - start).count();
      return std::to_string(static_cast<int>(e.kind)) + (took < 0.03 ? " at once" : took < 2 ? " soon" : " late");
    };
    std::string out = timed(0.05);  // nothing: the time runs out
    out += ", ";
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      (void)!::write(fds[1], "x", 1);
    });
    out += timed(kForever);  // written while it waits
    writer.join();
    out += ", ";
    out += timed(kForever);  // still ready
    session->SetStatus("typed?");
    Report(out);
    while (session->Wait(kForever).kind != TermEvent::Kind::kKey) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the second key typed by now
    const std::string first = timed(kForever);                    // the key typed meanwhile first, then the descriptor
    Report(first + ", " + timed(kForever));
    return 0;
  });
  ASSERT_TRUE(pty.ReadUntil("typed?"));
  std::string reports;
  for (int i = 0; i < 500 && reports.empty(); ++i) {
    ::usleep(10000);
    reports = pty.Reports();
  }
  const std::string none = std::to_string(static_cast<int>(TermEvent::Kind::kNone));
  const std::string ready = std::to_string(static_cast<int>(TermEvent::Kind::kReady));
  const std::string key = std::to_string(static_cast<int>(TermEvent::Kind::kKey));
  EXPECT_EQ(reports, none + " soon, " + ready + " soon, " + ready + " at once\n");
  pty.Type("ab");
  EXPECT_EQ(pty.Wait(), 0);
  EXPECT_EQ(pty.Reports(), key + " at once, " + ready + " at once\n");
}

}  // namespace
}  // namespace glidebar::player
