// SPDX-License-Identifier: GPL-3.0-or-later
// A script read without playing it: its commands, the fonts its text is
// drawn in, the icons it shows, and where it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "player/rip/player.h"
#include "player/rip/survey.h"
#include "player/text/font_library.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

// A button style of these flags, everything else 0.
std::string ButtonStyle(const std::string& flags4) { return "|1B000000" + flags4 + std::string(20, '0'); }

// Each row is surveyed afresh, and the count and both sets must match exactly, so a font or icon
// too many fails as well as one too few.
TEST(SurveyTest, CommandsFontsAndIcons) {
  struct Case {
    const char* name;
    std::string script;
    long commands;
    std::set<int> fonts;
    std::set<std::string> icons;
  };
  // These are base 36: 003K is 3 * 36 + 20 = 128, and 005C is 5 * 36 + 12 = 192, or 128 + 64. The
  // plain button's 0074 is 7 * 36 + 4 = 256, which has neither bit.
  const std::string kIcon = "003K", kIconStamp = "005C";  // 128, and 64 more
  // In "two fonts", 0A is font 10, and `|1t` reads its first digit off before "block" counts as
  // text; five commands give fonts 2 and 10.
  const Case kCases[] = {
      {"drawing only", "!|L00000A00|X0101\r\n!|c0F\r\n", 3, {}, {}},
      {"text lines hold no commands", "HELLO |L00000A00\r\n", 0, {}, {}},
      {"commands after text and a Ctrl-A", "HELLO \x01|L00000A00|X0101\r\n", 2, {}, {}},
      {"unknown commands count", "!|\xFF|9Zzz|3Q\r\n", 3, {}, {}},
      {"nothing after the Ctrl-Z", "!|Y01000100\r\n\x1A!|@0000HELLO|L00000A00\r\n", 1, {}, {}},
      {"text in a stroked font", "!|Y01000100|@0000HELLO\r\n", 2, {1}, {}},
      {"fonts chosen but never drawn in", "!|Y01000100|Y0A000100\r\n", 2, {}, {}},
      {"empty text draws nothing", "!|Y03000100|T|@0000\r\n", 3, {}, {}},
      {"the bitmap font is no file", "!|Y00000100|THELLO\r\n", 2, {}, {}},
      {"a |Y too short is dropped", "!|Y03000100|Y0|THI\r\n", 3, {3}, {}},
      {"two fonts", "!|Y02000100|THI\r\n!|Y0A000100|1T00000A0A00|1t1block\r\n", 5, {2, 10}, {}},
      {"an icon", "!|1I000000000MEOW\r\n!|1I0A0A01000meow2.icn\r\n", 2, {}, {"MEOW.ICN", "meow2.icn"}},
      {"an icon in a mode past 4 is dropped", "!|1I000005000MEOW\r\n", 1, {}, {}},
      {"an icon button and its label",
       "!|Y04000100" + ButtonStyle(kIcon) + "|1U0000101000" "00BTN<>Go<>G\r\n", 3, {4}, {"BTN.ICN"}},
      {"a plain button names no icon", "!" + ButtonStyle("0074") + "|1U0000101000" "00BTN<>Go\r\n", 2, {}, {}},
      {"auto-stamped icon buttons after the first use the clipboard",
       "!" + ButtonStyle(kIconStamp) + "|1U000010100000ONE|1U101020200000TWO\r\n", 3, {}, {"ONE.ICN"}},
  };
  for (const Case& c : kCases) {
    ScriptSurvey survey;
    // Pieces of five bytes cut through commands and line ends ("!|L00", then "000A0"), so the
    // survey has to carry a partial line from one Feed to the next.
    for (std::size_t i = 0; i < c.script.size(); i += 5) survey.Feed(std::string_view(c.script).substr(i, 5));
    survey.Finish();
    EXPECT_EQ(survey.commands(), c.commands) << c.name;
    EXPECT_EQ(survey.fonts(), c.fonts) << c.name;
    EXPECT_EQ(survey.icons(), c.icons) << c.name;
  }
}

// The bytes the play takes, as its clock counts them: up to the Ctrl-Z,
// the record's bytes only in the file's size.
TEST(SurveyTest, PlayedBytesEndAtTheCtrlZ) {
  struct Case {
    std::string script;
    std::uint64_t played;
  };
  // "!|L00000A00" is 11 bytes and its line end makes 13. The Ctrl-Z is not counted itself:
  // "!|L0000" before it gives 7, and a script that starts with it gives 0.
  const Case kCases[] = {
      {"!|L00000A00\r\n", 13},
      {"!|L00000A00", 11},
      {"!|L00000A00\r\n\x1A" + std::string(300, 'x'), 13},
      {"!|L0000\x1A" "0A00\r\n", 7},
      {"\x1A!|L00000A00\r\n", 0},
  };
  for (const Case& c : kCases) {
    ScriptSurvey survey;
    survey.Feed(c.script);
    survey.Finish();
    EXPECT_EQ(survey.played_bytes(), c.played) << c.script;
    // The tail takes in everything, so the third script has a size of 13 + 1 + 300 = 314 though
    // only 13 bytes are played.
    EXPECT_EQ(survey.End().size, c.script.size()) << c.script;
  }
}

// The files on disk differ in case from the names looked for (trip.chr for TRIP.CHR, Meow.ICN for
// MEOW.ICN), so this passes only if the lookup ignores case.
TEST(SurveyTest, NeededFilesFoundWhereTheTerminalLooks) {
  glidebar::testing::TempDir fonts, icons;
  glidebar::testing::WriteFile(fonts / "trip.chr", "not read, only found");
  glidebar::testing::WriteFile(icons / "Meow.ICN", "");
  ScriptSurvey survey;
  survey.Feed("!|Y01000100|THI|Y02000100|THI\r\n!|1I000000000MEOW|1I000000000GONE\r\n");
  survey.Finish();
  TerminalOptions options;
  options.fonts_dir = fonts.path();
  options.icons_dir = icons.path();
  const std::vector<Needed> font_files = NeededFonts(survey, options);
  ASSERT_EQ(font_files.size(), 2u);
  EXPECT_EQ(font_files[0].file, "TRIP.CHR");
  EXPECT_TRUE(font_files[0].found);
  EXPECT_EQ(font_files[1].file, "LITT.CHR");
  EXPECT_FALSE(font_files[1].found);
  // The names come out of a sorted set, so GONE is first although the script shows MEOW before it;
  // the fonts likewise come by number.
  const std::vector<Needed> icon_files = NeededIcons(survey, options);
  ASSERT_EQ(icon_files.size(), 2u);
  EXPECT_EQ(icon_files[0].file, "GONE.ICN");
  EXPECT_FALSE(icon_files[0].found);
  EXPECT_EQ(icon_files[1].file, "MEOW.ICN");
  EXPECT_TRUE(icon_files[1].found);
}

// The paths of the files in `dir`, sorted.
std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> paths;
  for (const std::string& name : testing::FolderNames(dir)) paths.push_back(dir + "/" + name);
  return paths;
}

// The player needs somewhere to send its pictures; here only the warnings matter, so they are
// dropped.
struct Discard : FrameSink {
  void Frame(const Screen&, double) override {}
  void Finish(double) override {}
};

// The survey against the play itself, over the real art: the terminal,
// with no icons and with a broken file for every stroked font, reports
// each icon it looks for and each font it loads, and those are what the
// survey found.
TEST(SurveyTest, TheRealArtNeedsWhatItsPlayLoads) {
  const std::string corpus = testing::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus beside the project";
  glidebar::testing::TempDir fonts, no_icons;
  // A broken file is refused with a warning that names it, which is how a load is seen here. With
  // no file at all, the font would go to missing_fonts() and give no warning.
  for (int font = 1; font <= kStrokeFonts; ++font)
    glidebar::testing::WriteFile(fonts / std::string(StrokeFontFile(font)), "broken");
  int with_fonts = 0, with_icons = 0;
  std::vector<std::string> scripts;
  // Each entry of this folder is itself a folder of scripts, so two levels are walked; the packs
  // folder below holds its scripts directly.
  for (const std::string& set : Files(corpus + "/rips"))
    for (const std::string& file : Files(set)) scripts.push_back(file);
  for (const std::string& file : Files(corpus + "-packs/rips/packs")) scripts.push_back(file);
  for (const std::string& file : scripts) {
    const std::string bytes = glidebar::testing::ReadFile(file);
    std::set<int> loaded;
    std::set<std::string> looked_for;
    TerminalOptions options;
    options.fonts_dir = fonts.path();
    options.icons_dir = no_icons.path();
    // The terminal calls this while it plays, so the two sets it fills are declared ahead of the
    // terminal and outlive it.
    options.warn = [&](std::string_view, const std::string& w) {
      // "icon " is five characters and the name runs to the next space: in a warning that starts
      // "icon MEOW.ICN ", the space is at 13, so 13 - 5 = 8 characters are taken.
      if (w.rfind("icon ", 0) == 0) looked_for.insert(w.substr(5, w.find(' ', 5) - 5));
      for (int font = 1; font <= kStrokeFonts; ++font)
        if (w.find("/" + std::string(StrokeFontFile(font)) + " refused") != std::string::npos) loaded.insert(font);
    };
    // A warning is given once per terminal, so each script gets a new one; a shared one would stay
    // silent about a font an earlier script had loaded.
    Terminal terminal(options);
    Discard sink;
    Player player(terminal, sink);
    player.Feed(bytes);
    player.Finish();
    ScriptSurvey survey;
    survey.Feed(bytes);
    survey.Finish();
    EXPECT_EQ(survey.fonts(), loaded) << file;
    EXPECT_EQ(survey.icons(), looked_for) << file;
    // Adds 1 for a script that loaded some font, however many it loaded.
    with_fonts += !loaded.empty();
    with_icons += !looked_for.empty();
  }
  // The art uses both, so the comparison compares something.
  EXPECT_GT(with_fonts, 10);
  EXPECT_GT(with_icons, 0);
}

}  // namespace
}  // namespace glidebar::player
