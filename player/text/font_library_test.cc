// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/text/font_library.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "player/files/folder.h"
#include "player/text/hershey_fonts.h"
#include "player/text/test_chr.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;
using testing::BuildChr;

// A font whose 'A' is one stroke of the given width, so tests can tell
// which file a font came from.
std::string FontWithA(int width) { return BuildChr('A', {{width, {{'M', 0, 0}, {'D', 0, 5}}}}, 5, -1); }

// Passes the environment values as arguments, so the variables of the machine running the test
// play no part. The option and the variable each replace everything after them, while the
// installed and home folders are searched together. The home "/home/u/" also checks that a
// trailing slash is not doubled.
TEST(FontFoldersTest, TakesThePlacesInTheirOrder) {
  struct Case {
    const char* name;
    std::string option;
    const char* env;
    std::string installed;
    const char* home;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"--fonts first", "/opt/f", "/env", "/inst", "/home/u", {"/opt/f"}},
      {"then $RIPPLAY_FONTS", "", "/env", "/inst", "/home/u", {"/env"}},
      {"an empty $RIPPLAY_FONTS is unset", "", "", "/inst", "/home/u", {"/inst", "/home/u/.local/share/ripplay/fonts"}},
      {"then installed and home", "", nullptr, "/inst", "/home/u/", {"/inst", "/home/u/.local/share/ripplay/fonts"}},
      {"no installed folder", "", nullptr, "", "/home/u", {"/home/u/.local/share/ripplay/fonts"}},
      {"no home", "", nullptr, "/inst", nullptr, {"/inst"}},
      {"nothing", "", nullptr, "", nullptr, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FontFolders(c.option, c.env, c.installed, c.home), c.expected) << c.name;
}

// Expected paths carry the name as spelled on disk, and an empty string means not found. Where the
// file system ignores case, the two "sans" files would be one, and that case would no longer show
// that an exact match wins.
TEST(FontFoldersTest, FindsNamesWithoutRegardToCaseAnExactOneFirst) {
  TempDir dir;
  WriteFile(dir / "trip.chr", "lower");
  WriteFile(dir / "Litt.Chr", "mixed");
  WriteFile(dir / "SANS.CHR", "exact");
  WriteFile(dir / "sans.chr", "other");
  ASSERT_EQ(::mkdir((dir / "goth.chr").c_str(), 0755), 0);  // a folder is not a font
  struct Case {
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      {"TRIP.CHR", dir / "trip.chr"},
      {"LITT.CHR", dir / "Litt.Chr"},
      {"SANS.CHR", dir / "SANS.CHR"},
      {"GOTH.CHR", ""},
      {"SCRI.CHR", ""},
      {"../x", ""},
  };
  // The same through a folder's index, read once for all the names.
  FolderIndex index(dir.path());
  for (const Case& c : cases) {
    EXPECT_EQ(FindInFolder(dir.path(), c.name), c.expected) << c.name;
    EXPECT_EQ(index.Find(c.name), c.expected) << c.name << ", indexed";
  }
  // A folder that does not exist acts like one without the file: an empty result from both ways of
  // looking.
  EXPECT_EQ(FindInFolder(dir / "absent", "TRIP.CHR"), "");
  EXPECT_EQ(FolderIndex(dir / "absent").Find("TRIP.CHR"), "");
}

TEST(FontLibraryTest, LoadsEachFontOnceFromTheFirstFolderThatHasIt) {
  TempDir first, second;
  WriteFile(second / "trip.chr", FontWithA(7));
  WriteFile(second / "LITT.CHR", FontWithA(8));
  WriteFile(first / "Litt.chr", FontWithA(9));
  std::vector<std::string> warnings;
  // The receiver holds the vector by reference, so the vector is declared first and outlives the
  // library.
  FontLibrary library({first.path(), second.path()},
                      [&](std::string_view, const std::string& w) { warnings.push_back(w); });
  // Nothing is read before a font is used: a file put there now counts.
  WriteFile(first / "SANS.CHR", FontWithA(10));
  // Font 1 is only in the second folder, so 7 shows that the search goes on past the first. Font 2
  // is in both, and 9 instead of 8 shows that the first folder wins.
  EXPECT_EQ(library.Get(1)->Width('A'), 7);
  EXPECT_EQ(library.Get(2)->Width('A'), 9);
  EXPECT_EQ(library.Get(3)->Width('A'), 10);
  // Once read, a font stays as it was.
  WriteFile(first / "Litt.chr", FontWithA(11));
  EXPECT_EQ(library.Get(2)->Width('A'), 9);
  EXPECT_TRUE(warnings.empty());
  // The numbers just outside 1 to 10. The library's array has eleven slots, so 0 would be a valid
  // index there and has to be refused by the range check.
  EXPECT_EQ(library.Get(0), nullptr);
  EXPECT_EQ(library.Get(11), nullptr);
}

TEST(FontLibraryTest, MissingFontsAreDrawnBuiltInAndKeptOnceInTheOrderAsked) {
  TempDir dir;
  WriteFile(dir / "TRIP.CHR", FontWithA(7));
  std::vector<std::string> warnings;
  FontLibrary library({dir.path()}, [&](std::string_view, const std::string& w) { warnings.push_back(w); });
  EXPECT_EQ(library.Get(1)->Width('A'), 7);
  // Asks for 10 and 3 twice, so the list below shows both that repeats add nothing and that the
  // order is that of the first request, not of the font numbers. Font 1 has its file and must not
  // appear in it.
  for (int font : {10, 3, 10, 3, 2}) {
    const StrokeFont* f = library.Get(font);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Width('A'), HersheyFont(font).Width('A')) << font;
    EXPECT_EQ(f->Strokes('A').size(), HersheyFont(font).Strokes('A').size()) << font;
  }
  // Only the fonts asked for, each once; the warning is the caller's.
  EXPECT_EQ(library.missing(), (std::vector<std::string>{"BOLD.CHR", "SANS.CHR", "LITT.CHR"}));
  EXPECT_TRUE(warnings.empty());
}

// Compares the whole text, since it changes with the lists: one font gives "font" and "it", two
// give "fonts" and "them", names and folders are joined with commas in the order given, and an
// empty folder list puts advice on setting one in place of the folders.
TEST(FontLibraryTest, TheMissingFontsWarningNamesTheFontsAndWhereTheyWereLookedFor) {
  struct Case {
    std::vector<std::string> fonts, folders;
    std::string warning;
  };
  const Case kCases[] = {
      {{"TRIP.CHR"}, {"/a"}, "stroked font TRIP.CHR not found in /a; drawing it with the built-in Hershey font"},
      {{"BOLD.CHR", "SANS.CHR"},
       {"/a", "/b"},
       "stroked fonts BOLD.CHR, SANS.CHR not found in /a, /b; drawing them with the built-in Hershey fonts"},
      {{"LITT.CHR"},
       {},
       "stroked font LITT.CHR not found (no font folder: give --fonts DIR or set RIPPLAY_FONTS); drawing it with "
       "the built-in Hershey font"},
  };
  for (const Case& c : kCases) EXPECT_EQ(MissingFontsWarning(c.fonts, c.folders), c.warning);
}

TEST(FontLibraryTest, ABrokenFileIsRefusedWithItsReason) {
  TempDir dir;
  // Keeping only the first 100 bytes leaves a file that is found by name but cannot be loaded.
  WriteFile(dir / "GOTH.CHR", FontWithA(7).substr(0, 100));
  std::vector<std::string> warnings;
  FontLibrary library({dir.path()}, [&](std::string_view kind, const std::string& w) {
    EXPECT_EQ(kind, kFontRefused);
    warnings.push_back(w);
  });
  EXPECT_EQ(library.Get(4)->Width('A'), HersheyFont(4).Width('A'));
  // A second use of the refused font must not warn again; the count of one below covers both
  // calls.
  library.Get(4);
  // A refused file is not a missing one: it goes to the warning receiver, while missing() lists
  // only fonts found in no folder.
  EXPECT_TRUE(library.missing().empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(dir / "GOTH.CHR"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("truncated"), std::string::npos) << warnings[0];
}

// No receiver is given either, so this also runs the library with an empty Warn.
TEST(FontLibraryTest, WithoutFoldersEveryFontIsBuiltIn) {
  FontLibrary library(std::vector<std::string>{});
  EXPECT_EQ(library.Get(10)->Width('W'), HersheyFont(10).Width('W'));
  EXPECT_EQ(library.missing(), std::vector<std::string>{"BOLD.CHR"});
}

// The argument "ignored" names no path, so the expected folder can only come from /proc/self/exe.
TEST(InstalledFontsDirTest, IsTheShareFolderBesideTheBinarysFolder) {
  char exe[4096];
  // readlink writes no terminating zero, so the path is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string path(exe, static_cast<std::size_t>(n));
  const std::string bin = path.substr(0, path.find_last_of('/') + 1);
  // bin ends in a slash, which the search must pass over, so it starts at size - 2: for "/p/bin/",
  // of size 7, it goes back from index 5 to the slash at 2, and prefix is "/p/".
  const std::string prefix = bin.substr(0, bin.find_last_of('/', bin.size() - 2) + 1);
  EXPECT_EQ(InstalledFontsDir("ignored"), prefix + "share/ripplay/fonts");
}

}  // namespace
}  // namespace glidebar::player
