// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal display on a pseudo-terminal the test plays the terminal
// of: a sixel picture fitted to the largest graphic the terminal says it
// takes, and the last picture of a play that ends by itself sent whole
// before the terminal is given back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "player/raster/screen.h"
#include "player/term/term_session.h"
#include "player/term/test_pty.h"
#include "player/term/tty_display.h"

namespace glidebar::player {
namespace {

using testing::Pty;
using testing::Report;

// A screen whose sixel is large: neighbouring pixels of different colours,
// so that few runs can be shortened.
Screen Busy() {
  Screen screen;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      screen.FillRect(Rect{x, y, x, y}, Tile::Solid(static_cast<std::uint8_t>(((x ^ y) & 1) ? 15 : 1 + (x / 3 + y) % 14)));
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

}  // namespace
}  // namespace glidebar::player
