// SPDX-License-Identifier: GPL-3.0-or-later
// Snapshots take a name no file has, and never write over one, even one
// that comes while the snapshot is written.
#include "player/view/snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "player/files/output_file.h"
#include "player/files/output_target.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::ReadFile;
using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;

TEST(SnapshotTest, NamesBesideTheScriptInItsCase) {
  struct Case {
    std::string script;
    int n;
    std::string name;
  };
  const Case kCases[] = {
      {"art.rip", 0, "art.png"},         {"art.rip", 2, "art-2.png"}, {"dir/OUT.RIP", 1, "dir/OUT-1.PNG"},
      {"x.y/plain", 0, "x.y/plain.png"}, {"-", 0, "ripview.png"},     {"-", 3, "ripview-3.png"},
      {"trailing.", 0, "trailing..png"},
  };
  for (const Case& c : kCases) EXPECT_EQ(SnapshotName(c.script, c.n), c.name) << c.script;
}

TEST(SnapshotTest, TakesTheFirstFreeNameAndNeverWritesOverAFile) {
  TempDir dir;
  const std::string script = dir / "art.rip";
  WriteFile(dir / "art.png", "one");
  std::filesystem::create_symlink(dir / "gone", dir / "art-1.png");  // a link to nothing is taken too
  Screen screen;
  screen.Set(1, 1, 14);
  std::string error;
  EXPECT_EQ(SaveSnapshot(screen, Geometry{}, {}, script, &error), dir / "art-2.png") << error;
  EXPECT_EQ(ReadFile(dir / "art.png"), "one");
  EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
  const testing::RgbPicture png = testing::ReadPng(dir / "art-2.png");
  ASSERT_EQ(png.width, 640);
  EXPECT_EQ(png.rgb[(640 + 1) * 3], 0xFF);
  EXPECT_EQ(png.rgb[(640 + 1) * 3 + 2], 0x55);
  EXPECT_EQ(SaveSnapshot(screen, Geometry{}, {}, script, &error), dir / "art-3.png");

  EXPECT_EQ(SaveSnapshot(screen, Geometry{}, {}, dir / "nodir/art.rip", &error), "");
  EXPECT_EQ(error, "No such file or directory");
}

// A file that comes between the choice of the name and the commit stays,
// and the snapshot's temporary file goes.
TEST(SnapshotTest, ANewOnlyOutputLeavesAFileThatCameMeanwhile) {
  TempDir dir;
  std::string error;
  std::optional<OutputTarget> target = ResolveOutput(dir / "new.png", &error);
  ASSERT_TRUE(target) << error;
  target->new_only = true;
  std::unique_ptr<OutputFile> out = OutputFile::Open(*target, &error);
  ASSERT_TRUE(out) << error;
  ASSERT_TRUE(out->Write("mine", 4));
  WriteFile(dir / "new.png", "theirs");
  EXPECT_FALSE(out->Commit());
  EXPECT_EQ(out->error(), "File exists");
  EXPECT_EQ(ReadFile(dir / "new.png"), "theirs");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "the temporary file is left";
}

}  // namespace
}  // namespace glidebar::player
