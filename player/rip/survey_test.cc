// SPDX-License-Identifier: GPL-3.0-or-later
// A script read without playing it: its commands, the fonts its text is
// drawn in, the icons it shows, and where it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "player/icons/icn.h"
#include "player/rip/player.h"
#include "player/rip/survey.h"
#include "player/text/font_library.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

// A button style of these flags, everything else 0.
std::string ButtonStyle(const std::string& flags4) { return "|1B000000" + flags4 + std::string(20, '0'); }

TEST(SurveyTest, CommandsFontsAndIcons) {
  struct Case {
    const char* name;
    std::string script;
    long commands;
    std::set<int> fonts;
    std::set<std::string> icons;
  };
  const std::string kIcon = "003K", kIconStamp = "005C";  // 128, and 64 more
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
      {"an icon button whose icon is missing draws no label",
       "!|Y04000100" + ButtonStyle(kIcon) +
           "|1U0000101000"
           "00BTN<>Go<>G\r\n",
       3,
       {},
       {"BTN.ICN"}},
      {"a plain button's label",
       "!|Y04000100" + ButtonStyle("0074") +
           "|1U0000101000"
           "00<>Go\r\n",
       3,
       {4},
       {}},
      {"a plain button names no icon",
       "!" + ButtonStyle("0074") +
           "|1U0000101000"
           "00BTN<>Go\r\n",
       2,
       {},
       {}},
      {"an auto-stamped icon button whose icon is missing stamps nothing",
       "!" + ButtonStyle(kIconStamp) + "|1U000010100000ONE|1U101020200000TWO\r\n",
       3,
       {},
       {"ONE.ICN", "TWO.ICN"}},
  };
  for (const Case& c : kCases) {
    ScriptSurvey survey;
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
  const Case kCases[] = {
      {"!|L00000A00\r\n", 13},
      {"!|L00000A00", 11},
      {"!|L00000A00\r\n\x1A" + std::string(300, 'x'), 13},
      {"!|L0000\x1A"
       "0A00\r\n",
       7},
      {"\x1A!|L00000A00\r\n", 0},
  };
  for (const Case& c : kCases) {
    ScriptSurvey survey;
    survey.Feed(c.script);
    survey.Finish();
    EXPECT_EQ(survey.played_bytes(), c.played) << c.script;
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

// What a script needs, as the survey or the play finds it.
struct Needs {
  std::set<int> fonts;
  std::set<std::string> icons;
};

// The survey of `bytes` with its icons in `options`'s folder.
Needs Surveyed(const std::string& bytes, const TerminalOptions& options) {
  ScriptSurvey survey(options);
  survey.Feed(bytes);
  survey.Finish();
  return {survey.fonts(), survey.icons()};
}

// What the play of `bytes` looks for, on a terminal with `options` whose
// font folder holds a broken file for every stroked font (so each font it
// loads is told): the fonts it loads and the icon files it asks for,
// those it reports missing or unreadable and those of `present` it read.
// The i-th of `present` must be 2^i pixels, so that the bytes the
// terminal's icons hold tell which it read.
Needs Played(const std::string& bytes, TerminalOptions options, const std::vector<std::string>& present = {}) {
  Needs needs;
  options.warn = [&](std::string_view, const std::string& w) {
    if (w.rfind("icon ", 0) == 0) {
      const std::string file = w.substr(5, w.find(' ', 5) - 5);
      needs.icons.insert(file.substr(file.rfind('/') + 1));
    }
    for (int font = 1; font <= kStrokeFonts; ++font)
      if (w.find("/" + std::string(StrokeFontFile(font)) + " refused") != std::string::npos) needs.fonts.insert(font);
  };
  Terminal terminal(options);
  Discard sink;
  Player player(terminal, sink);
  player.Feed(bytes);
  player.Finish();
  for (std::size_t i = 0; i < present.size(); ++i)
    if (terminal.icons().held() >> i & 1) needs.icons.insert(present[i]);
  return needs;
}

// A folder holding a broken file for every stroked font.
struct BrokenFonts {
  BrokenFonts() {
    for (int font = 1; font <= kStrokeFonts; ++font)
      glidebar::testing::WriteFile(dir / std::string(StrokeFontFile(font)), "broken");
  }
  glidebar::testing::TempDir dir;
};

// The survey against the play itself, over the real art: the terminal,
// with no icons and with a broken file for every stroked font, reports
// each icon it looks for and each font it loads, and those are what the
// survey found.
TEST(SurveyTest, TheRealArtNeedsWhatItsPlayLoads) {
  const std::string corpus = testing::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus beside the project";
  BrokenFonts fonts;
  glidebar::testing::TempDir no_icons;
  TerminalOptions options;
  options.fonts_dir = fonts.dir.path();
  options.icons_dir = no_icons.path();
  int with_fonts = 0, with_icons = 0;
  std::vector<std::string> scripts;
  for (const std::string& set : Files(corpus + "/rips"))
    for (const std::string& file : Files(set)) scripts.push_back(file);
  for (const std::string& file : Files(corpus + "-packs/rips/packs")) scripts.push_back(file);
  for (const std::string& file : scripts) {
    const std::string bytes = glidebar::testing::ReadFile(file);
    const Needs played = Played(bytes, options), surveyed = Surveyed(bytes, options);
    EXPECT_EQ(surveyed.fonts, played.fonts) << file;
    EXPECT_EQ(surveyed.icons, played.icons) << file;
    with_fonts += !played.fonts.empty();
    with_icons += !played.icons.empty();
  }
  // The art uses both, so the comparison compares something.
  EXPECT_GT(with_fonts, 10);
  EXPECT_GT(with_icons, 0);
}

// A blank icon of `width` x 1 pixels.
std::string BlankIcn(int width) {
  std::string icn(IcnSize(width, 1), '\0');
  icn[0] = static_cast<char>(width - 1);
  return icn;
}

// The survey against the play over buttons: icons there, missing and
// unreadable, hot icons, auto-stamped styles and styles changed between
// buttons. The play's icons are ONE, TWO, HOT and its hot icon; BROKEN is
// no icon.
TEST(SurveyTest, ButtonsNeedWhatTheirPlayLoads) {
  // A style of these flags (four digits), and a button (selected or not)
  // with its text.
  auto style = [](const std::string& flags) { return "|1B000000" + flags + std::string(20, '0'); };
  auto button = [](const std::string& text, bool selected = false) {
    return std::string("|1U0A0A303000") + (selected ? "1" : "0") + "0" + text;
  };
  auto flags = [](unsigned v) {
    std::string digits(4, '0');
    for (std::size_t i = 4; i-- > 0; v /= 36) digits[i] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36];
    return digits;
  };
  const std::string kIcon = flags(kButtonIcon), kIconStamp = flags(kButtonIcon | kButtonAutoStamp);
  const std::string kPlain = flags(kButtonPlain), kPlainStamp = flags(kButtonPlain | kButtonAutoStamp);
  const std::string kHotRadio = flags(kButtonIcon | kButtonHotIcons | kButtonRadio);
  const std::string kFont2 = "|Y02000100", kFont3 = "|Y03000100";
  struct Case {
    const char* name;
    std::string script;
    Needs needs;
  };
  const Case kCases[] = {
      {"auto-stamped, two icons missing: the first stamps nothing",
       style(kIconStamp) + button("MISSING1") + button("MISSING2"),
       {{}, {"MISSING1.ICN", "MISSING2.ICN"}}},
      {"auto-stamped, the first icon there: the second button is the clipboard",
       kFont2 + style(kIconStamp) + button("ONE<>A") + button("TWO<>B"),
       {{2}, {"ONE.ICN"}}},
      {"auto-stamped, a missing icon, then one there, then the clipboard",
       style(kIconStamp) + button("MISSING1") + button("ONE") + button("TWO"),
       {{}, {"MISSING1.ICN", "ONE.ICN"}}},
      {"auto-stamped, an unreadable icon stamps nothing",
       style(kIconStamp) + button("BROKEN") + button("TWO"),
       {{}, {"BROKEN.ICN", "TWO.ICN"}}},
      {"not auto-stamped: each button its icon",
       style(kIcon) + button("ONE") + button("TWO") + button("MISSING1"),
       {{}, {"MISSING1.ICN", "ONE.ICN", "TWO.ICN"}}},
      {"a style between the buttons stamps again",
       style(kIconStamp) + button("ONE") + button("MISSING1") + style(kIconStamp) + button("TWO") + button("MISSING2"),
       {{}, {"ONE.ICN", "TWO.ICN"}}},
      {"a style cut short leaves the one before",
       style(kIcon) + button("ONE") + "|1B0000" + button("TWO"),
       {{}, {"ONE.ICN", "TWO.ICN"}}},
      {"an auto-stamped plain button, then icon buttons",
       style(kPlainStamp) + button("") + button("ONE") + style(kIcon) + button("TWO"),
       {{}, {"TWO.ICN"}}},
      {"a missing icon's label is not drawn, a found one's is",
       kFont2 + style(kIcon) + button("MISSING1<>A") + kFont3 + button("ONE<>B"),
       {{3}, {"MISSING1.ICN", "ONE.ICN"}}},
      {"a style of no type draws no label", kFont2 + style("0000") + button("ONE<>A"), {{}, {}}},
      {"a plain button's label", kFont2 + style(kPlain) + button("ONE<>A"), {{2}, {}}},
      {"selected with its hot icon there: the icon is not asked for",
       style(kHotRadio) + button("HOT", true) + button("ONE", true),
       {{}, {"ONE.ICN"}}},
      {"not selected: the icon, not the hot icon", style(kHotRadio) + button("HOT"), {{}, {"HOT.ICN"}}},
      {"a button whose reserved digit is bad is dropped", style(kIcon) + "|1U0A0A3030000!ONE", {{}, {}}},
      {"an icon of no name", "|1I000000000", {{}, {".ICN"}}},
  };
  BrokenFonts fonts;
  glidebar::testing::TempDir icons;
  const std::vector<std::string> present = {"ONE.ICN", "TWO.ICN", "HOT.ICN", "HOT.HIC"};
  for (std::size_t i = 0; i < present.size(); ++i) glidebar::testing::WriteFile(icons / present[i], BlankIcn(1 << i));
  glidebar::testing::WriteFile(icons / "BROKEN.ICN", "no icon");
  TerminalOptions options;
  options.fonts_dir = fonts.dir.path();
  options.icons_dir = icons.path();
  for (const Case& c : kCases) {
    const std::string script = "!" + c.script + "\r\n";
    Needs played = Played(script, options, present);
    played.icons.erase("HOT.HIC");  // looked for, but never told missing: not a file the script needs
    EXPECT_EQ(played.fonts, c.needs.fonts) << c.name;
    EXPECT_EQ(played.icons, c.needs.icons) << c.name;
    const Needs surveyed = Surveyed(script, options);
    EXPECT_EQ(surveyed.fonts, c.needs.fonts) << c.name;
    EXPECT_EQ(surveyed.icons, c.needs.icons) << c.name;
  }
}

}  // namespace
}  // namespace glidebar::player
