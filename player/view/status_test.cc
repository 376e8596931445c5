// SPDX-License-Identifier: GPL-3.0-or-later
// The status line, which a terminal prints and a window's title shows,
// from hostile parts: a file name, a script's title, a note naming a file
// saved; inert, and well-formed UTF-8 even from a name that is not.
#include <gtest/gtest.h>

#include "player/text/test_hostile.h"
#include "player/view/status.h"

namespace glidebar::player {
namespace {

TEST(StatusLineTest, HostilePartsComeOutInert) {
  for (const glidebar::testing::Hostile& h : glidebar::testing::HostileTexts()) {
    for (int part = 0; part < 3; ++part) {
      PlayStatus s;
      s.script = part == 0 ? "a" + h.text + ".rip" : "a.rip";
      s.title = part == 1 ? h.text : "";
      s.note = part == 2 ? "saved " + h.text + ".png" : "";
      EXPECT_TRUE(glidebar::testing::Inert(StatusLine(s))) << h.what << ", part " << part;
    }
  }
  PlayStatus latin1;
  latin1.script = "caf\xe9.rip";
  EXPECT_EQ(StatusLine(latin1), "caf\\xe9.rip - playing 0%");
}

}  // namespace
}  // namespace glidebar::player
