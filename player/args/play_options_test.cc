// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal set up from the play's options, as ripplay and ripview
// both play a script: its folders, and the script's own folder, where its
// icons are looked for.
#include "player/args/play_options.h"

#include <gtest/gtest.h>

#include <string>

namespace glidebar::player {
namespace {

TEST(PlayOptionsTest, TheTerminalOfAScript) {
  struct Case {
    std::string script, script_dir;
  };
  const Case kCases[] = {
      {"-", "."},
      {"MENU.RIP", "."},
      {"art/MENU.RIP", "art/"},
      {"/MENU.RIP", "/"},
      {"/srv/bbs/art/MENU.RIP", "/srv/bbs/art/"},
      {"./-", "./"},
  };
  PlayOptions options;
  options.fonts_dir = "fonts", options.icons_dir = "icons";
  for (const Case& c : kCases) {
    const TerminalOptions t = TerminalOptionsFor(options, c.script, "/usr/share/ripplay/fonts");
    EXPECT_EQ(t.script_dir, c.script_dir) << c.script;
    EXPECT_EQ(t.fonts_dir, "fonts") << c.script;
    EXPECT_EQ(t.icons_dir, "icons") << c.script;
    EXPECT_EQ(t.installed_fonts_dir, "/usr/share/ripplay/fonts") << c.script;
    EXPECT_FALSE(t.warn) << c.script;
    EXPECT_FALSE(t.live_buttons) << c.script;
  }
}

}  // namespace
}  // namespace glidebar::player
