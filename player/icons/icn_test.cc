// SPDX-License-Identifier: GPL-3.0-or-later
// The icon reader on icon files made here, broken ones included; where
// icons are looked for; and `|1I` pasting them.
#include "player/icons/icn.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/icons/icons.h"
#include "player/rip/terminal.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::FileExists;
using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;

// Taking ints lets callers write bytes above 0x7F in braces without a narrowing error, and zero
// bytes are kept, as the string grows by single characters.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  int width, height;
  std::vector<int> pixels;  // row by row
};

// The first case can be followed by hand: the header's 5 and 1 mean 6 x 2. The first line's planes
// are 0C, 14, 24 and 44, from bit 3 down to bit 0. The sixth pixel is bit 0x04, set in all four,
// so its colour is 15; the second is bit 0x40, set only in the last, so its colour is 1.
TEST(IcnTest, ReadsScanLinesOfFourPlanesTopPlaneFirst) {
  const ReadCase kCases[] = {
      // Six pixels of colours 0, 1, 2, 4, 8, 15 over 3, 5, 8, 3, 2, 1, with
      // the byte after the last line. (Plane 0 of the second line is
      // 11010100: 0xD4.)
      {"two lines of six",
       Bytes({5, 0, 1, 0, 0x0C, 0x14, 0x24, 0x44, 0x20, 0x40, 0x98, 0xD4, 0x00}),
       6,
       2,
       {0, 1, 2, 4, 8, 15, 3, 5, 8, 3, 2, 1}},
      // Nine pixels take two bytes a plane: the ninth is the second byte's
      // top bit. Colours 9 (planes 3 and 0), 6 (planes 2 and 1) and 8.
      {"a line across a byte boundary",
       Bytes({8, 0, 0, 0, 0x80, 0x80, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00}),
       9,
       1,
       {9, 0, 0, 0, 0, 0, 0, 6, 8}},
      {"no byte after the last line", Bytes({0, 0, 0, 0, 0x80, 0x00, 0x00, 0x80}), 1, 1, {9}},
      {"bytes beyond the lines are left", Bytes({0, 0, 0, 0, 0x00, 0x80, 0x80, 0x00, 0xFF, 0xFF}), 1, 1, {6}},
  };
  for (const ReadCase& c : kCases) {
    std::string why;
    std::optional<Image> image = ReadIcn(c.bytes, &why);
    // This must stop the test on failure, because the lines below look into the image.
    ASSERT_TRUE(image) << c.name << ": " << why;
    EXPECT_EQ(image->width, c.width) << c.name;
    EXPECT_EQ(image->height, c.height) << c.name;
    EXPECT_EQ(std::vector<int>(image->pixels.begin(), image->pixels.end()), c.pixels) << c.name;
  }
}

TEST(IcnTest, RefusesFilesThatDoNotHoldTheirImage) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // a word the reason holds
  };
  // A header of 0x0280 means 641 pixels across and 0x015E means 351 down, each one past the
  // screen. Those files are also far too short for their images, so expecting "larger" holds the
  // reader to judging the size before the length. In "a plane short" an 8 x 1 image needs four
  // bytes after the header and gets three.
  const Case kCases[] = {
      {"empty", "", "short"},
      {"half a header", Bytes({5, 0, 1}), "short"},
      {"a header alone", Bytes({5, 0, 1, 0}), "cut short"},
      {"one line of two", Bytes({5, 0, 1, 0, 0x0C, 0x14, 0x24, 0x44}), "cut short"},
      {"a plane short", Bytes({7, 0, 0, 0, 1, 2, 3}), "cut short"},
      {"wider than the screen", Bytes({0x80, 0x02, 0, 0, 0, 0, 0, 0}), "larger"},
      {"taller than the screen", Bytes({0, 0, 0x5E, 0x01, 0, 0, 0, 0}), "larger"},
      {"the largest header", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), "larger"},
  };
  for (const Case& c : kCases) {
    std::string why;
    EXPECT_FALSE(ReadIcn(c.bytes, &why)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
  // The screen's own size is no reason to refuse.
  std::string why;
  // IcnSize counts the 4 header bytes, hence the subtraction. The header's 0x027F and 0x015D are
  // 639 and 349, and each row takes 4 * 80 bytes. With nothing after the last line, this is also
  // the shortest file that can hold the image.
  std::string full = Bytes({0x7F, 0x02, 0x5D, 0x01}) + std::string(IcnSize(640, 350) - 4, '\0');
  EXPECT_TRUE(ReadIcn(full, &why)) << why;
}

// An icon file of one colour.
std::string SolidIcn(int width, int height, int colour) {
  // Sizes are stored less one and low byte first, so a width of 640 is written 7F 02.
  std::string s = Bytes({(width - 1) & 255, (width - 1) >> 8, (height - 1) & 255, (height - 1) >> 8});
  // Rounded up to whole bytes: 10 pixels take 2. The padding bits are filled like the rest, so a
  // reader that took them for pixels would show it.
  const int row_bytes = (width + 7) / 8;
  for (int y = 0; y < height; ++y)
    for (int plane = 3; plane >= 0; --plane)
      for (int b = 0; b < row_bytes; ++b) s += static_cast<char>((colour >> plane) & 1 ? 0xFF : 0x00);
  return s + '\0';
}

TEST(IconFolderTest, OptionThenEnvironmentThenTheScriptsFolder) {
  struct Case {
    const char* option;
    const char* env;
    const char* expected;
  };
  // An environment variable that is set but empty counts as unset, and both then lead to the
  // script's folder. A null `env` stands for the unset one.
  const Case kCases[] = {
      {"/opt", "/env", "/opt"},
      {"", "/env", "/env"},
      {"", "", "/script"},
      {"", nullptr, "/script"},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(IconFolder(c.option, c.env, "/script"), c.expected) << c.option << "|" << (c.env ? c.env : "unset");
}

// The added extension is upper case whatever the name's case, and a name that has one keeps it, be
// it .icn or .HIC. The second argument replaces the default .ICN for names without one.
TEST(IconFolderTest, NamesWithoutExtensionGetOne) {
  EXPECT_EQ(IconFileName("MEOW3"), "MEOW3.ICN");
  EXPECT_EQ(IconFileName("meow2.icn"), "meow2.icn");
  EXPECT_EQ(IconFileName("BUTTON.HIC"), "BUTTON.HIC");
  EXPECT_EQ(IconFileName("BUTTON", ".HIC"), "BUTTON.HIC");
}

TEST(IconLibraryTest, FindsNamesWithoutRegardToCaseAndTheExactNameFirst) {
  TempDir dir;
  WriteFile(dir / "MEOW2.ICN", SolidIcn(2, 2, 3));
  // These two names differ only in case, so the test needs a file system that keeps them apart; on
  // one that does not, the second write would replace the first and colour 4 would be gone.
  WriteFile(dir / "both.icn", SolidIcn(1, 1, 4));
  WriteFile(dir / "BOTH.ICN", SolidIcn(1, 1, 5));
  IconLibrary icons(dir.path());
  struct Case {
    const char* name;
    int colour;  // -1: not found
  };
  // The library adds no extension itself, so "MEOW2" is not found; callers pass names through
  // IconFileName first. A name with a path in it is not found either, though its last part is a
  // file in the folder.
  const Case kCases[] = {{"meow2.icn", 3}, {"MEOW2.ICN", 3}, {"Meow2.Icn", 3},    {"both.icn", 4},
                         {"BOTH.ICN", 5},  {"MEOW2", -1},    {"../MEOW2.ICN", -1}};
  for (const Case& c : kCases) {
    const Image* image = icons.Get(c.name);
    if (c.colour < 0) {
      EXPECT_EQ(image, nullptr) << c.name;
    } else {
      ASSERT_NE(image, nullptr) << c.name;
      EXPECT_EQ(image->At(0, 0), c.colour) << c.name;
    }
  }
}

TEST(IconLibraryTest, AMissingOrBrokenIconIsReportedOnce) {
  TempDir dir;
  // The header announces 10 x 10 pixels, which need 4 + 10 * 4 * 2 = 84 bytes, and the file has 6.
  WriteFile(dir / "BROKEN.ICN", Bytes({9, 0, 9, 0, 1, 2}));
  // A folder with an icon's name must count as not found, not as an icon that cannot be read.
  ASSERT_EQ(::mkdir((dir / "FOLDER.ICN").c_str(), 0755), 0);
  std::vector<std::string> warnings, kinds;
  // The callback holds references to both vectors, so they are declared before the library and
  // outlive it.
  IconLibrary icons(dir.path(), [&](std::string_view kind, const std::string& w) {
    kinds.emplace_back(kind);
    warnings.push_back(w);
  });
  // Twelve lookups, but three reports: one for each missing name and one for the broken file under
  // both of its spellings.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(icons.Get("GONE.ICN"), nullptr);
    EXPECT_EQ(icons.Get("broken.icn"), nullptr);
    EXPECT_EQ(icons.Get("Broken.Icn"), nullptr);  // the same file
    EXPECT_EQ(icons.Get("FOLDER.ICN"), nullptr);
  }
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[0].find("GONE.ICN not found"), std::string::npos) << warnings[0];
  // The report names the file as it is spelled in the folder, not as the lookup spelled it.
  EXPECT_NE(warnings[1].find("BROKEN.ICN not read: cut short"), std::string::npos) << warnings[1];
  EXPECT_NE(warnings[2].find("FOLDER.ICN not found"), std::string::npos) << warnings[2];
  EXPECT_EQ(kinds, (std::vector<std::string>{std::string(kIconMissing), std::string(kIconUnreadable),
                                             std::string(kIconMissing)}));
  // A lookup that expects to miss (a hot icon) says nothing.
  EXPECT_EQ(icons.Get("OTHER.HIC", false), nullptr);
  EXPECT_EQ(warnings.size(), 3u);
}

// Every spelling of `name` in upper and lower case: 2^n for n letters.
std::vector<std::string> Spellings(const std::string& name) {
  // `name` must be in lower case: a letter already in upper case would be changed to itself and
  // give each spelling twice. "ab" grows to ab, Ab and then aB, AB.
  std::vector<std::string> all = {name};
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (!std::isalpha(static_cast<unsigned char>(name[i]))) continue;
    // `n` is fixed before the loop adds to the list, so each letter doubles just the spellings
    // made before it; testing against the growing size would not end.
    for (std::size_t k = 0, n = all.size(); k < n; ++k) {
      // A copy and not a reference, since push_back may move the elements.
      std::string other = all[k];
      other[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(other[i])));
      all.push_back(other);
    }
  }
  return all;
}

TEST(IconLibraryTest, KeepsOneImageAFileHoweverItsNameIsSpelled) {
  TempDir dir;
  WriteFile(dir / "FULLSCRN.ICN", SolidIcn(640, 350, 9));
  IconLibrary icons(dir.path());
  const Image* first = icons.Get("FULLSCRN.ICN");
  ASSERT_NE(first, nullptr);
  const std::vector<std::string> names = Spellings("fullscrn.icn");
  ASSERT_EQ(names.size(), 2048u);
  int others = 0;
  // Comparing addresses shows that every spelling leads to the same kept image and not to an equal
  // one. The misses are counted, so a failure gives one line and not thousands.
  for (const std::string& name : names) others += icons.Get(name) != first;
  EXPECT_EQ(others, 0);
  // The library counts one for each pixel, here 224,000, the same as after the first lookup.
  EXPECT_EQ(icons.held(), 640u * 350u);
}

TEST(IconLibraryTest, KeepsImagesWithinItsBudgetLettingGoOfTheLeastRecentlyUsed) {
  TempDir dir;
  // Icons of 100 bytes, and one of 1,600; room for three small ones. An
  // icon kept is not read again, so a file rewritten shows its new colour
  // only once its image has been let go.
  for (int c = 1; c <= 5; ++c) WriteFile(dir / ("I" + std::to_string(c) + ".ICN"), SolidIcn(10, 10, c));
  WriteFile(dir / "BIG.ICN", SolidIcn(40, 40, 7));
  IconLibrary icons(dir.path(), {}, 300);
  struct Step {
    const char* name;  // null: rewrite I1 to I3 in colours 9 to 11
    int colour;
    std::size_t held;
  };
  // From the least recently used on, the order before the rewrite is I2, I3, I1. I4 pushes out I2;
  // I1 and I3 are used again, which leaves I4 the oldest, and reading I2 pushes it out. The
  // rewritten colours appear only for I2, 10, and at the end I3, 11, as BIG had pushed everything
  // out. BIG itself goes when I3 returns, leaving 100.
  const Step kSteps[] = {
      {"I1.ICN", 1, 100},   {"I2.ICN", 2, 200}, {"I3.ICN", 3, 300},
      {"I1.ICN", 1, 300},                                             // kept, and now the latest used
      {nullptr, 0, 0},      {"I4.ICN", 4, 300},                       // I2 let go
      {"I1.ICN", 1, 300},   {"I3.ICN", 3, 300}, {"I2.ICN", 10, 300},  // read again; I4 let go
      {"BIG.ICN", 7, 1600},                                           // alone past the budget: kept, the rest let go
      {"I3.ICN", 11, 100},
  };
  for (const Step& step : kSteps) {
    if (step.name == nullptr) {
      for (int c = 1; c <= 3; ++c) WriteFile(dir / ("I" + std::to_string(c) + ".ICN"), SolidIcn(10, 10, c + 8));
      continue;
    }
    // The pointer is used before the next lookup, which may let this image go.
    const Image* image = icons.Get(step.name);
    ASSERT_NE(image, nullptr) << step.name;
    EXPECT_EQ(image->At(9, 9), step.colour) << step.name;
    EXPECT_EQ(icons.held(), step.held) << step.name;
  }
}

// A terminal whose script lies in `script_dir`, with every warning kept.
struct Played {
  // Declared before the terminal so that it is built first and destroyed last, because the
  // terminal's callback writes to it.
  std::vector<std::string> warnings;
  Terminal terminal;
  Played(const std::string& icons_dir, const std::string& script_dir) : terminal(Options(icons_dir, script_dir)) {}
  TerminalOptions Options(const std::string& icons_dir, const std::string& script_dir) {
    TerminalOptions options;
    options.icons_dir = icons_dir;
    options.script_dir = script_dir;
    // The callback keeps `this`, so a Played must stay where it was made; in a copy, warnings
    // would still go to the first object.
    options.warn = [this](std::string_view, const std::string& w) { warnings.push_back(w); };
    return options;
  }
  void Play(const std::string& lines) {
    std::size_t start = 0;
    // Only text that ends in a newline is played; a last line without one is dropped, so each
    // script below ends in "\n".
    for (std::size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
      terminal.Line(lines.substr(start, end - start));
  }
  int At(int x, int y) { return terminal.screen().At(x, y); }
};

TEST(LoadIconTest, LooksInTheIconFolderElseTheEnvironmentsElseTheScripts) {
  TempDir option, env, script;
  WriteFile(option / "A.ICN", SolidIcn(1, 1, 1));
  WriteFile(env / "A.ICN", SolidIcn(1, 1, 2));
  WriteFile(script / "A.ICN", SolidIcn(1, 1, 3));
  struct Case {
    std::string option;
    const char* env;
    int colour;
  };
  const Case kCases[] = {{option.path(), env.path().c_str(), 1}, {"", env.path().c_str(), 2}, {"", nullptr, 3}};
  for (const Case& c : kCases) {
    // The variable is set before the terminal is made. It belongs to the whole process, so the
    // case without one has to remove what the cases before it set.
    if (c.env) ::setenv("RIPPLAY_ICONS", c.env, 1);
    else ::unsetenv("RIPPLAY_ICONS");
    Played p(c.option, script.path());
    p.Play("!|1I000000010A\n");
    EXPECT_EQ(p.At(0, 0), c.colour) << "option '" << c.option << "' env " << (c.env ? c.env : "unset");
  }
  ::unsetenv("RIPPLAY_ICONS");
}

TEST(LoadIconTest, PastesInEachModeAtTheViewportsCorner) {
  TempDir dir;
  WriteFile(dir / "SIX.ICN", SolidIcn(4, 3, 6));
  struct Case {
    const char* mode;
    int colour;  // over colour 5
  };
  // With 5 as 0101 and 6 as 0110, the modes give 6 for copy, 3 for xor, 7 for or, 4 for and, and
  // 15 - 6 = 9 for the inverse. All five differ from each other and from the ground, so no mode
  // can pass for another.
  const Case kCases[] = {{"00", 6}, {"01", 5 ^ 6}, {"02", 5 | 6}, {"03", 5 & 6}, {"04", 9}};
  for (const Case& c : kCases) {
    Played p(dir.path(), "");
    // Colour 5 everywhere, then a viewport from (100, 50).
    p.Play(std::string("!|S0105|B0000HR9Q|v2S1EHR9P\n!|1I0A0A") + c.mode + "010six\n");
    // The viewport's corner (100, 50) and the command's (10, 10) add up to (110, 60). The 4 x 3
    // icon then ends at (113, 62), and the pixels beside it must keep the ground's 5.
    EXPECT_EQ(p.At(110, 60), c.colour) << "mode " << c.mode;
    EXPECT_EQ(p.At(113, 62), c.colour) << "mode " << c.mode;
    EXPECT_EQ(p.At(114, 62), 5) << "mode " << c.mode;
    EXPECT_EQ(p.At(113, 63), 5) << "mode " << c.mode;
    EXPECT_EQ(p.At(109, 60), 5) << "mode " << c.mode;
    EXPECT_TRUE(p.warnings.empty()) << "mode " << c.mode;
  }
}

TEST(LoadIconTest, CopiesOntoTheClipboardWhenAsked) {
  TempDir dir;
  WriteFile(dir / "SIX.ICN", SolidIcn(4, 3, 6));
  for (const char* flag : {"0", "1"}) {
    Played p(dir.path(), "");
    p.Play(std::string("!|1I0A0A00") + flag + "10SIX.ICN|1P1E1E000\n");
    // The paste at (50, 50) draws from the clipboard, so it shows the icon only when the flag put
    // it there; with the flag at 0 nothing has filled the clipboard and the screen stays black.
    EXPECT_EQ(p.At(50, 50), *flag == '1' ? 6 : 0) << flag;
    EXPECT_EQ(p.At(53, 52), *flag == '1' ? 6 : 0) << flag;
    EXPECT_EQ(p.At(54, 52), 0) << flag;
  }
}

TEST(LoadIconTest, SkipsIconsThatAreMissingOrWouldLeaveTheScreen) {
  TempDir dir;
  WriteFile(dir / "SIX.ICN", SolidIcn(4, 3, 6));
  Played p(dir.path(), "");
  // 636 + 4 reaches the right edge exactly; 637 + 4 passes it; mode 5 is none.
  p.Play("!|1IHO0A00010SIX|1IHP0K00010SIX|1I0A1E05010SIX|1I0A0A00010GONE|1I0A1A00010gone\n");
  EXPECT_EQ(p.At(639, 10), 6);
  // An icon that would pass the edge is left out whole, not cut: 637 is on the screen, but 637 + 4
  // is 641.
  EXPECT_EQ(p.At(637, 20), 0);
  EXPECT_EQ(p.At(10, 50), 0);
  // The icon past the edge and the one with an unknown mode are skipped without a warning. Missing
  // names are told apart by case, as there is no file to show that they are the same.
  ASSERT_EQ(p.warnings.size(), 2u);  // GONE.ICN and gone.ICN, once each
}

// A script that pastes a full-screen icon under 2,048 spellings of its name
// takes the memory of one image, not of 2,048.
TEST(LoadIconTest, OneFileUnderManySpellingsIsReadOnce) {
  TempDir dir;
  WriteFile(dir / "FULLSCRN.ICN", SolidIcn(640, 350, 9));
  std::string once = "!|1I000000000FULLSCRN.ICN\r\n", each;
  for (const std::string& name : Spellings("fullscrn.icn")) each += "!|1I000001000" + name + "\r\n";
  WriteFile(dir / "once.rip", once);
  WriteFile(dir / "each.rip", each);
  glidebar::testing::ToolOptions o;
  o.cwd = dir.path();
  // The run with a single paste measures what the program needs anyway, so the difference of the
  // two peaks is what the extra spellings cost. Each script runs in a process of its own, as a
  // peak does not go down again.
  const auto one = testing::RunRipplay({"-q", "--no-gif", "once.rip"}, o);
  const auto all = testing::RunRipplay({"-q", "--no-gif", "each.rip"}, o);
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.err, "");
  // 2,048 images would be 450 MB more.
  EXPECT_LT(all.max_rss_kib - one.max_rss_kib, 16 * 1024) << one.max_rss_kib << " KiB, then " << all.max_rss_kib;
}

TEST(LoadIconTest, WritingAnIconWritesNothing) {
  TempDir dir;
  // The folder serves as both icon and script folder, so a file written to either would be found
  // below.
  Played p(dir.path(), dir.path());
  // The clipboard is filled first, so that there is an image to save. The two names, one with an
  // extension and one without, are looked for afterwards as given and with .ICN added.
  p.Play("!|B00001010|1C000010100|1W0SAVED.ICN|1W0saved\n");
  EXPECT_FALSE(FileExists(dir / "SAVED.ICN"));
  EXPECT_FALSE(FileExists(dir / "saved.ICN"));
  EXPECT_FALSE(FileExists(dir / "saved"));
}

}  // namespace
}  // namespace glidebar::player
