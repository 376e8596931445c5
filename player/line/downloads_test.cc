// SPDX-License-Identifier: GPL-3.0-or-later
// The names a board gives cut down to plain names, and the checked move
// into a folder: a taken name (in any case) refused or renamed, the file
// that was there left as it was, and nothing but a regular file moved.
#include "player/line/downloads.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::ReadFile;
using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;

TEST(DownloadsTest, PlainNameDropsEveryPath) {
  const struct {
    std::string given, plain;
  } kCases[] = {
      {"ICONFILE.ICN", "ICONFILE.ICN"},
      {"../../etc/passwd", "passwd"},
      {"/etc/passwd", "passwd"},
      {"C:\\RIP\\ICONS\\BUTTON.ICN", "BUTTON.ICN"},
      {"C:X.ICN", "X.ICN"},
      {"dir/", ""},
      {"..", ""},
      {"a/..", ""},
      {".", ""},
      {"", ""},
      {"bad\x1b[2Jname", ""},
      {"tab\tname", ""},
      {std::string(256, 'a'), ""},
      {std::string(255, 'a'), std::string(255, 'a')},
      {".hidden", ".hidden"},
  };
  for (const auto& c : kCases) EXPECT_EQ(PlainName(c.given), c.plain) << c.given;
}

TEST(DownloadsTest, MoveNeverWritesOverAFileInAnyCase) {
  const struct {
    std::string there;  // in the folder before; "" for nothing
    Clash clash;
    std::string placed;  // "" when refused
  } kCases[] = {
      {"", Clash::kRefuse, "DATA.ZIP"},           {"DATA.ZIP", Clash::kRename, "DATA-1.ZIP"},
      {"data.zip", Clash::kRename, "DATA-1.ZIP"}, {"Data.Zip", Clash::kRefuse, ""},
      {"DATA.ZIP", Clash::kRefuse, ""},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    std::filesystem::create_directory(dir / "in");
    std::filesystem::create_directory(dir / "out");
    WriteFile(dir / "in/DATA.ZIP", "new");
    if (!c.there.empty()) WriteFile(dir / ("out/" + c.there), "old");
    std::string error;
    EXPECT_EQ(MoveInto(dir / "in/DATA.ZIP", dir / "out", "DATA.ZIP", c.clash, &error), c.placed) << c.there;
    if (!c.placed.empty()) {
      EXPECT_EQ(ReadFile(dir / ("out/" + c.placed)), "new");
      EXPECT_FALSE(std::filesystem::exists(dir / "in/DATA.ZIP")) << "moved, not copied";
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_TRUE(std::filesystem::exists(dir / "in/DATA.ZIP")) << "left where it was";
    }
    if (!c.there.empty()) {
      EXPECT_EQ(ReadFile(dir / ("out/" + c.there)), "old") << c.there;
    }
  }
}

TEST(DownloadsTest, RenamesPastEveryTakenNameAndMovesOnlyRegularFiles) {
  TempDir dir;
  std::filesystem::create_directories(dir / "out");
  WriteFile(dir / "A.RIP", "new");
  WriteFile(dir / "out/A.RIP", "0");
  WriteFile(dir / "out/a-1.rip", "1");
  std::string error;
  EXPECT_EQ(MoveInto(dir / "A.RIP", dir / "out", "A.RIP", Clash::kRename, &error), "A-2.RIP");
  EXPECT_EQ(ReadFile(dir / "out/a-1.rip"), "1");

  // A link the program left is not followed, nor is a folder moved.
  ASSERT_EQ(::symlink("/etc/passwd", (dir / "LINK").c_str()), 0);
  std::filesystem::create_directory(dir / "SUB");
  for (const char* name : {"LINK", "SUB"}) {
    EXPECT_EQ(MoveInto(dir / name, dir / "out", name, Clash::kRename, &error), "") << name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / ("out/" + std::string(name))))) << name;
  }
}

}  // namespace
}  // namespace glidebar::player
