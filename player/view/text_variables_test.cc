// SPDX-License-Identifier: GPL-3.0-or-later
// Text variables: a table of expansions at a fixed time in a fixed time
// zone (local, not UTC); the active ones' effect on the terminal; user
// variables defined and asked, with their bounds; local scenes from the
// icon folder only.
#include "player/view/text_variables.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "player/rip/terminal.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;

// Sunday, 12 November 2023, 14:40:00 UTC: 09:40:00 in EST5.
constexpr std::time_t kSunday = 1699800000;

class TextVariablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "EST5", 1);
    ::tzset();
  }
  void TearDown() override {
    ::unsetenv("TZ");
    ::tzset();
  }
  // Variables on a terminal whose icon folder is dir_, asking with the
  // answers queued in answers_ (nullopt declines), at `now`.
  TextVariables Make(Terminal& terminal, std::time_t now = kSunday) {
    TextVariableHost host;
    host.now = [now] { return now; };
    host.ask = [this](const VariableQuestion& q) {
      asked_.push_back(q);
      std::optional<std::string> a;
      if (!answers_.empty()) a = answers_.front(), answers_.pop_front();
      return a;
    };
    host.sound = [this](TerminalSound s) { sounds_.push_back(s); };
    host.status_bar = [this](bool shown) { status_bar_.push_back(shown); };
    return TextVariables(terminal, host);
  }
  TerminalOptions Options() const {
    TerminalOptions o;
    o.icons_dir = icons_;
    return o;
  }
  TempDir dir_;
  std::string icons_ = [this] {
    ::mkdir((dir_ / "icons").c_str(), 0700);
    return dir_ / "icons";
  }();
  std::deque<std::optional<std::string>> answers_;
  std::vector<VariableQuestion> asked_;
  std::vector<TerminalSound> sounds_;
  std::vector<bool> status_bar_;
};

TEST_F(TextVariablesTest, BuiltInValues) {
  const struct {
    std::string text, want;
  } kCases[] = {
      {"no variables at all", "no variables at all"},
      {"$RIPVER$", "RIPSCRIP015400"},
      {"$DATE$ $TIME$", "11/12/23 09:40:00"},
      {"$MONTH$ $MONTHNUM$ $DAY$ $DOY$ $YEAR$ $FYEAR$", "November 11 12 316 23 2023"},
      {"$HOUR$ $MHOUR$ $MIN$ $SEC$ $AMPM$", "09 09 40 00 AM"},
      {"$DATETIME$", "Sun Nov 12 09:40:00 2023"},
      {"$TIMEZONE$ $DOW$ $ADOW$ $WDAY$", "EST Sunday Sun 0"},
      {"$WOY$ $WOYM$", "46 45"},  // Sunday starts a week of the first, not of the second
      {"$date$", "11/12/23"},     // names in either case
      {"$X$,$Y$ $XY$ $XYM$ $M$ $MSTAT$", "0123,0045 0123:0045 0123:0045:100 100 YES"},
      {"$TWIN$ $TWFONT$ $TWW$x$TWH$ $TWX0$,$TWY0$-$TWX1$,$TWY1$ $CURX$,$CURY$", "YES 1 80x43 0,0-79,42 0,0"},
      {"$CURSOR$ $STATBAR$", "YES YES"},
      // Not variables: kept as they are, and the next "$" may start one.
      {"$5.00 or $DATE$", "$5.00 or 11/12/23"},
      {"$NOT A NAME$ $_X$ $9A$ $TOOLONGNAME13$", "$NOT A NAME$ $_X$ $9A$ $TOOLONGNAME13$"},
      {"a lone $ and $$", "a lone $ and $$"},
      // The templates' own, left for the templates.
      {"S $?$ then $?3$ then $?x$", "S $?$ then $?3$ then $?x$"},
      // Known names that a player carries out as nothing, and asks nothing.
      {"[$APP0$$APP9$$VT102ON$$DWAYOFF$$HKEYON$$TABON$$CON$]", "[]"},
  };
  Terminal terminal(Options());
  TextVariables v = Make(terminal);
  v.SetMouse(123, 45, true);
  for (const auto& c : kCases) EXPECT_EQ(v.Expand(c.text), c.want) << c.text;
  EXPECT_TRUE(asked_.empty());
  // Noon is PM and midnight's hour 12 on the clock of twelve.
  Terminal t2(Options());
  EXPECT_EQ(Make(t2, kSunday + 3 * 3600).Expand("$HOUR$$AMPM$"), "12PM");
  EXPECT_EQ(Make(t2, kSunday - 9 * 3600 - 40 * 60).Expand("$HOUR$ $MHOUR$ $AMPM$"), "12 00 AM");
}

TEST_F(TextVariablesTest, TextWindowAndTextCells) {
  Terminal terminal(Options());
  TextVariables v = Make(terminal);
  terminal.Line("!|w0A05140F02");  // cells 10,5 to 40,15 of 8 x 14
  terminal.Line("abc");
  v.SetMouse(8 * 12 + 3, 14 * 7 + 1, false);
  EXPECT_EQ(v.Expand("$TWFONT$ $TWW$x$TWH$ $TWX0$,$TWY0$-$TWX1$,$TWY1$ $CURX$,$CURY$"), "3 31x11 10,5-40,15 0,1");
  EXPECT_EQ(v.ExpandForTextWindow("$X$ $Y$ $XY$ $XYM$"), "02 02 02:02 02:02:000");
  EXPECT_EQ(v.Expand("$XY$"), "0099:0099");
  EXPECT_EQ(v.Expand("$DTW$$TWIN$ $TWW$ $CURSOR$"), "NO 0 NO");
}

// A local scene played while a click in the text window is expanded
// expands a query of its own; the click's mouse stays in text cells.
TEST_F(TextVariablesTest, AnInnerExpansionLeavesTheTextCells) {
  WriteFile(icons_ + "/inner.rip", "!|c0C\r\n");
  TextVariables* variables = nullptr;
  TerminalOptions o = Options();
  o.on_command = [&variables](const RipCommand&) {
    if (variables) variables->Expand("$X$");
  };
  Terminal terminal(o);
  TextVariables v = Make(terminal);
  variables = &v;
  terminal.Line("!|w0A05140F02");
  v.SetMouse(8 * 12 + 3, 14 * 7 + 1, false);
  EXPECT_EQ(v.ExpandForTextWindow("$X$$>INNER$$X$"), "0202");
}

TEST_F(TextVariablesTest, ActiveVariablesActOnTheTerminal) {
  Terminal terminal(Options());
  TextVariables v = Make(terminal);
  terminal.Line("!|1M000000HHHH0000000go^M|c0F|X0505");
  ASSERT_EQ(terminal.buttons().mouse_regions().size(), 1u);
  const auto at = [&](int x, int y) { return terminal.screen().At(x, y); };
  // The screen and the mouse regions kept, changed, and brought back.
  EXPECT_EQ(v.Expand("$SAVE$$SMF$$MKILL$"), "");
  EXPECT_TRUE(terminal.buttons().mouse_regions().empty());
  terminal.Line("!|c01|X0505");
  EXPECT_EQ(at(5, 5), 1);
  v.Expand("$RESTORE$$RMF$");
  EXPECT_EQ(at(5, 5), 15);
  EXPECT_EQ(terminal.buttons().mouse_regions().size(), 1u);
  // A numbered screen is forgotten once restored; the plain one stays.
  v.Expand("$SAVE3$");
  terminal.Line("!|c02|X0505");
  v.Expand("$RESTORE3$");
  EXPECT_EQ(at(5, 5), 15);
  terminal.Line("!|c02|X0505");
  v.Expand("$RESTORE3$");
  EXPECT_EQ(at(5, 5), 2);
  v.Expand("$RESTORE$");
  EXPECT_EQ(at(5, 5), 15);
  // The clipboard pasted back where it was taken from.
  terminal.Line("!|1C0A0A0F0F0");
  v.Expand("$SCB$");
  terminal.Line("!|1C000005050|c04|X0C0C");
  EXPECT_EQ(at(12, 12), 4);
  v.Expand("$RCB$$PCB$");
  EXPECT_EQ(at(12, 12), 0);
  // An empty clipboard kept leaves none when brought back.
  terminal.clipboard().Clear();
  v.Expand("$SCB$");
  terminal.Line("!|1C000005050");
  v.Expand("$RCB$");
  EXPECT_TRUE(terminal.clipboard().empty());
  // The text window's settings.
  terminal.Line("!|w0A05140F00");
  v.Expand("$STW$");
  terminal.Line("!|w0000140A00");
  EXPECT_EQ(v.Expand("$RTW$$TWX0$"), "10");
  // Erasing: the graphics window, the text window, all.
  terminal.Line("!|c0E|X0505");
  EXPECT_EQ(at(5, 5), 14);
  v.Expand("$EGW$");
  EXPECT_EQ(at(5, 5), 0);
  terminal.Line("!|1M000000HHHH0000000go");
  EXPECT_EQ(v.Expand("$RESET$$TWX0$"), "0");
  EXPECT_TRUE(terminal.buttons().mouse_regions().empty());
  // Switches, sounds and the status line.
  EXPECT_TRUE(v.hot_keys() && v.tab_keys() && !v.vt102_keys() && !v.doorway());
  v.Expand("$HKEYOFF$$TABOFF$$VT102ON$$DWAYON$$COFF$$SBAROFF$$CURSOR$");
  EXPECT_TRUE(!v.hot_keys() && !v.tab_keys() && v.vt102_keys() && v.doorway() && !v.cursor() && !v.status_bar());
  EXPECT_EQ(v.Expand("$STATBAR$$SBARON$$STATBAR$"), "NOYES");
  EXPECT_EQ(status_bar_, (std::vector<bool>{false, true}));
  v.Expand("$BEEP$$BLIP$$MUSIC$$ALARM$$PHASER$$REVPHASER$");
  EXPECT_EQ(sounds_,
            (std::vector<TerminalSound>{TerminalSound::kBeep, TerminalSound::kBlip, TerminalSound::kMusic,
                                        TerminalSound::kAlarm, TerminalSound::kPhaser, TerminalSound::kReversePhaser}));
}

TEST_F(TextVariablesTest, UserVariablesDefinedAndAsked) {
  Terminal terminal(Options());
  TextVariables v = Make(terminal);
  // Asked with the host's question and default; the answer is kept.
  answers_ = {"John Q"};
  v.Define(0, "full_name,30:?Your name?John Doe");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].name, "FULL_NAME");
  EXPECT_EQ(asked_[0].question, "Your name");
  EXPECT_EQ(asked_[0].value, "John Doe");
  EXPECT_EQ(asked_[0].width, 30);
  EXPECT_TRUE(asked_[0].blank_allowed);
  EXPECT_EQ(v.Expand("I am $FULL_NAME$."), "I am John Q.");
  // Quiet and defined: a default replaces it unasked, none leaves it.
  v.Define(TextVariables::kDefineQuiet, "FULL_NAME:");
  EXPECT_EQ(v.Expand("$full_name$"), "John Q");
  v.Define(TextVariables::kDefineQuiet, "FULL_NAME:Jane");
  EXPECT_EQ(v.Expand("$FULL_NAME$"), "Jane");
  EXPECT_EQ(asked_.size(), 1u);
  // Interactive and defined: the value offered is the one kept.
  answers_ = {std::nullopt};
  v.Define(0, "FULL_NAME:?Still?Other");
  EXPECT_EQ(asked_.back().value, "Jane");
  EXPECT_EQ(v.Expand("$FULL_NAME$"), "Jane");
  // Quiet but undefined: asked all the same; a blank answer refused where
  // the flags say so; the width cut to 60, the answer to the width.
  answers_ = {"", std::string(100, 'x')};
  v.Define(TextVariables::kDefineQuiet | TextVariables::kDefineNotBlank, "CITY,99:");
  v.Define(TextVariables::kDefineQuiet, "CITY,3:");
  EXPECT_FALSE(asked_[asked_.size() - 2].blank_allowed);
  EXPECT_EQ(asked_[asked_.size() - 2].width, 60);
  EXPECT_EQ(v.Expand("$CITY$"), "xxx");
  // Not names: nothing asked, nothing kept.
  const std::size_t asks = asked_.size();
  for (std::string_view bad : {"_X:a", "9X:a", "TOOLONGNAME13:a", "A B:a", "NOCOLON"}) v.Define(0, bad);
  EXPECT_EQ(asked_.size(), asks);
  // A name not yet defined, asked where a host uses it; declined, it
  // gives nothing and is asked again next time.
  answers_ = {std::nullopt, "Oslo"};
  EXPECT_EQ(v.Expand("[$TOWN$]"), "[]");
  EXPECT_EQ(v.Expand("[$TOWN$][$TOWN$]"), "[Oslo][Oslo]");
  EXPECT_EQ(asked_.back().name, "TOWN");
  EXPECT_EQ(asked_.back().question, "");
}

TEST_F(TextVariablesTest, BoundedWhateverTheHostSends) {
  Terminal terminal(Options());
  TextVariables v = Make(terminal);
  // At most kMaxUserVariables, each at most kMaxWidth bytes: asked (they
  // are new), answered at length, then set quietly at length.
  answers_.assign(200, std::string(99, 'a'));
  for (int i = 0; i < 200; ++i) v.Define(0, "V" + std::to_string(i) + ":");
  ASSERT_NE(v.UserValue("V0"), nullptr);
  EXPECT_EQ(*v.UserValue("V0"), std::string(TextVariables::kMaxWidth, 'a'));
  v.Define(TextVariables::kDefineQuiet, "V0:" + std::string(99, 'v'));
  EXPECT_EQ(*v.UserValue("V0"), std::string(TextVariables::kMaxWidth, 'v'));
  EXPECT_NE(v.UserValue("V127"), nullptr);
  EXPECT_EQ(v.UserValue("V128"), nullptr);
  // The variables table full: no more questions.
  EXPECT_EQ(v.Expand("$NEWONE$"), "");
  // One expansion asks at most kMaxAsks questions, and gives at most
  // kMaxExpansion bytes.
  Terminal t2(Options());
  TextVariables w = Make(t2);
  asked_.clear();
  std::string many;
  for (int i = 0; i < 50; ++i) many += "$Q" + std::to_string(i) + "$";
  w.Expand(many);
  EXPECT_EQ(asked_.size(), static_cast<std::size_t>(TextVariables::kMaxAsks));
  std::string huge;
  for (int i = 0; i < 100000; ++i) huge += "$V0$";
  EXPECT_EQ(v.Expand(huge).size(), TextVariables::kMaxExpansion);
}

TEST_F(TextVariablesTest, LocalScenesFromTheIconFolderOnly) {
  WriteFile(icons_ + "/menu.rip", "!|c0C|X0101\r\n");
  WriteFile(icons_ + "/other.txt", "!|c0D|X0202\r\n");
  WriteFile(dir_ / "outside.rip", "!|c0E|X0303\r\n");
  Terminal terminal(Options());
  TextVariables v = Make(terminal);
  EXPECT_EQ(v.Expand("a$>MENU$b$>other.txt$c"), "abc");
  EXPECT_EQ(terminal.screen().At(1, 1), 12);
  EXPECT_EQ(terminal.screen().At(2, 2), 13);
  for (const std::string& name :
       std::vector<std::string>{"../outside", "..\\outside", "C:MENU.RIP", dir_ / "outside.rip"})
    v.Expand("$>" + name + "$");
  EXPECT_EQ(terminal.screen().At(3, 3), 0);
}

}  // namespace
}  // namespace glidebar::player
