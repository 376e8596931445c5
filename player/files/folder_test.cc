// SPDX-License-Identifier: GPL-3.0-or-later
// A path's folder and name, as outputs are placed beside their scripts
// and temporary files beside their targets: the root, names with no
// folder and names ending in a slash.
#include "player/files/folder.h"

#include <gtest/gtest.h>

#include <string>

namespace glidebar::player {
namespace {

TEST(FolderTest, FolderAndNameOfAPath) {
  struct Case {
    std::string path, folder, name;
  };
  const Case kCases[] = {
      {"a", ".", "a"},     {"", ".", ""},   {"/", "/", ""},    {"/a", "/", "a"},
      {"/a/b", "/a", "b"}, {"a/", "a", ""}, {"./x", ".", "x"}, {"../art/x.rip", "../art", "x.rip"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(BaseName(c.path), c.name) << c.path;
  }
}

}  // namespace
}  // namespace glidebar::player
