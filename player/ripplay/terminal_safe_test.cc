// SPDX-License-Identifier: GPL-3.0-or-later
// ripplay, through its real binary, with hostile text in a script's file
// name and in the icon it names: --info, the progress lines and the usage
// errors come out inert (a terminal obeys nothing in them) and with as
// many lines as for a harmless name, so none is forged.
#include <gtest/gtest.h>

#include <algorithm>

#include "player/text/test_hostile.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::Inert;
using glidebar::testing::TempDir;
using glidebar::testing::ToolOptions;
using glidebar::testing::ToolResult;
using glidebar::testing::WriteFile;

long Lines(const std::string& s) { return std::count(s.begin(), s.end(), '\n'); }

// What ripplay says with `args`, the script a.rip then renamed to hold
// `text` (and naming an icon of it) standing for "SCRIPT" in them.
ToolResult RunNamed(const std::string& text, std::vector<std::string> args) {
  TempDir dir;
  const std::string name = "a" + text + ".rip";
  WriteFile(dir / name, "!|c0F|L00000Z9Q|1I000000010" + text + "\r\n");
  for (std::string& a : args)
    if (const std::size_t at = a.find("SCRIPT"); at != std::string::npos) a.replace(at, 6, name);
  ToolOptions o;
  o.cwd = dir.path();
  return glidebar::testing::RunProgram(RIPPLAY_BINARY, args, o);
}

TEST(RipplayTerminalSafeTest, InfoProgressAndUsageErrorsComeOutInert) {
  const struct {
    const char* what;
    std::vector<std::string> args;
  } kPaths[] = {
      {"--info", {"--info", "--icons", ".", "SCRIPT"}},
      {"--info of a missing script", {"--info", "b", "SCRIPT"}},
      {"the progress lines", {"--progress", "--png", "a.png", "SCRIPT"}},
      {"a usage error", {"--x-SCRIPT", "SCRIPT"}},
  };
  for (const auto& path : kPaths) {
    const ToolResult harmless = RunNamed("X", path.args);
    for (const glidebar::testing::Hostile& h : glidebar::testing::HostileTexts()) {
      const ToolResult r = RunNamed(h.text, path.args);
      EXPECT_EQ(r.status, harmless.status) << path.what << ", " << h.what << "\n" << r.err;
      EXPECT_TRUE(Inert(r.out, true)) << path.what << ", " << h.what << "\n" << r.out;
      EXPECT_TRUE(Inert(r.err, true)) << path.what << ", " << h.what << "\n" << r.err;
      EXPECT_EQ(Lines(r.out), Lines(harmless.out)) << path.what << ", " << h.what << "\n" << r.out;
      EXPECT_EQ(Lines(r.err), Lines(harmless.err)) << path.what << ", " << h.what << "\n" << r.err;
    }
  }
}

}  // namespace
}  // namespace glidebar::player
