// SPDX-License-Identifier: GPL-3.0-or-later
// Host commands processed: templates defined and fed, chains, embedding
// and its depths, the radio groups a command waits for, pick lists asked
// in their place, the text variables' share of the text, and the limits.
#include "player/view/host_command.h"

#include <gtest/gtest.h>

#include <deque>

namespace glidebar::player {
namespace {

// Text variables that know one name, so a test shows which text reached them.
std::string FakeVariables(std::string_view text) {
  std::string out(text);
  for (std::size_t at; (at = out.find("$USER$")) != std::string::npos;) out.replace(at, 6, "Ann");
  return out;
}

PickAnswer Chosen(std::size_t i) { return {PickAnswer::How::kChosen, i}; }
constexpr PickAnswer kNoAnswer{PickAnswer::How::kNone};
constexpr PickAnswer kAbandoned{PickAnswer::How::kAbandon};

TEST(HostCommandTest, TemplatesChainsPickListsAndVariablesInOrder) {
  const struct {
    const char* what;
    std::vector<std::string> before;  // processed first, each expected to send nothing
    std::string command;
    std::vector<PickAnswer> answers;  // one for each list asked, in order
    std::optional<std::string> sent;
    std::bitset<kTemplates> radio = {};
  } kCases[] = {
      {"plain", {}, "HELLO^M", {}, "HELLO^M"},
      {"a definition sends nothing", {}, "[5:]S FORUM1 $?$^m", {}, std::nullopt},
      {"fed into a template", {"[5:]S FORUM1 $?$^m"}, "[5]R", {}, "S FORUM1 R^m"},
      {"letters number templates", {"[G:]<$?$>"}, "[G]x", {}, "<x>"},
      {"a redefinition replaces", {"[1:]a$?$", "[1:]b$?$"}, "[1]x", {}, "bx"},
      {"the null chain", {"[0:]no"}, "[]HELLO", {}, "HELLO"},
      {"a chain in its order", {"[0:]a($?$)", "[3:]b($?$)", "[7:]c($?$)"}, "[037]X", {}, "c(b(a(X)))"},
      {"a template twice in a chain", {"[0:]a($?$)", "[3:]b($?$)"}, "[030]X", {}, "a(b(a(X)))"},
      {"an undefined template passes its input on", {"[0:]a($?$)"}, "[90]X", {}, "a(X)"},
      {"$?$ as often as written", {"[1:]$?$-$?$"}, "[1]ab", {}, "ab-ab"},
      {"$?$ with nothing fed", {}, "a$?$b", {}, "ab"},
      {"templates embedded", {"[1:]Z", "[2:]F.ZIP"}, "D $?2$ $?1$^m", {}, "D F.ZIP Z^m"},
      {"an undefined one embeds nothing", {}, "D $?4$.", {}, "D ."},
      {"an undefined radio group's stops the command",
       {"[2:]F"},
       "D $?2$ $?4$",
       {},
       std::nullopt,
       std::bitset<kTemplates>().set(4)},
      {"a defined radio group's embeds", {"[4:]Y"}, "D $?4$", {}, "D Y", std::bitset<kTemplates>().set(4)},
      // Embedded once, a template is processed; twice, copied as written
      // (its carets kept for the control pass to give back).
      {"embedded once: variables", {"[1:]$USER$"}, "$?1$", {}, "Ann"},
      {"embedded twice: verbatim", {"[1:]x$?2$", "[2:]^M$USER$$?3$", "[3:]no"}, "$?1$", {}, "x^^M$USER$$?3$"},
      {"variables in the command", {}, "Hi $USER$^M", {}, "Hi Ann^M"},
      {"variables in a template, its input left as it came",
       {"[1:]$USER$:$?$"},
       "[1]((::$USER$@me))",
       {Chosen(0)},
       "Ann:$USER$"},
      {"a chosen value is not read again", {}, "((::$USER$@me))", {Chosen(0)}, "$USER$"},
      {"a pick list's choice in its place", {}, "go ((Who?::a@A,b@B))!", {Chosen(1)}, "go b!"},
      {"a pick list cancelled inserts nothing", {}, "go ((Who?::a,b))!", {kNoAnswer}, "go !"},
      {"a pick list abandoned sends nothing", {}, "go ((::a,b))!", {kAbandoned}, std::nullopt},
      {"lists in turn", {}, "((::a,b))((::c,d))", {Chosen(1), Chosen(0)}, "bc"},
      {"a list in a template asks when used", {"[1:]((::a,b))$?$"}, "[1]x", {Chosen(0)}, "ax"},
      {"not a list", {}, "((x)) ((a::", {}, "((x)) ((a::"},
      {"not a chain", {}, "[x]y [1]", {}, "[x]y [1]"},
      {"lower case is no template", {}, "[a:]b", {}, "[a:]b"},
      {"a lone dollar", {}, "5$ $USER", {}, "5$ $USER"},
  };
  for (const auto& c : kCases) {
    HostCommands commands;
    std::deque<PickAnswer> answers(c.answers.begin(), c.answers.end());
    HostCommandHooks hooks;
    hooks.expand = FakeVariables;
    hooks.radio_groups = c.radio;
    hooks.pick = [&](const PickList&) {
      if (answers.empty()) {
        ADD_FAILURE() << c.what << ": a list asked too many";
        return kNoAnswer;
      }
      const PickAnswer a = answers.front();
      answers.pop_front();
      return a;
    };
    for (const std::string& b : c.before) EXPECT_EQ(commands.Process(b, hooks), std::nullopt) << c.what;
    EXPECT_EQ(commands.Process(c.command, hooks), c.sent) << c.what;
    EXPECT_TRUE(answers.empty()) << c.what << ": a list not asked";
  }
}

TEST(HostCommandTest, ResultsStopAt4095Bytes) {
  HostCommands commands;
  const HostCommandHooks none;
  EXPECT_EQ(commands.Process(std::string(5000, 'x'), none)->size(), kMaxHostCommand);
  // Each template doubles what it is fed: twelve of them would make 409,600 bytes.
  commands.Process("[0:]$?$$?$", none);
  const std::optional<std::string> doubled = commands.Process("[000000000000]" + std::string(100, 'y'), none);
  EXPECT_EQ(*doubled, std::string(kMaxHostCommand, 'y'));
  commands.Process("[1:]" + std::string(5000, 'z'), none);
  EXPECT_EQ(commands.Template(1)->size(), kMaxHostCommand);
  // A list longer than a list may be is text, and asks nothing.
  const std::string long_list = "((::" + std::string(kMaxPickList, 'a') + "))";
  HostCommandHooks ask;
  ask.pick = [](const PickList&) -> PickAnswer {
    ADD_FAILURE() << "asked";
    return {};
  };
  EXPECT_EQ(commands.Process(long_list, ask), long_list);
  // A chain of sixty templates that each ask a list asks kMaxPicks of
  // them; the rest are answered as none chosen.
  commands.Process("[2:]$?$((Pick::a@A,b@B))", none);
  int asked = 0;
  HostCommandHooks pick_b;
  pick_b.pick = [&asked](const PickList&) { return ++asked, PickAnswer{PickAnswer::How::kChosen, 1}; };
  EXPECT_EQ(*commands.Process("[" + std::string(60, '2') + "]", pick_b), std::string(kMaxPicks, 'b'));
  EXPECT_EQ(asked, kMaxPicks);
}

TEST(HostCommandTest, PickListsRead) {
  const std::optional<PickList> mail = ParsePickList("*Send Mail To?::Sysop@Head Honcho,Cosysop,,Joe");
  ASSERT_TRUE(mail);
  EXPECT_TRUE(mail->must_choose);
  EXPECT_EQ(mail->question, "Send Mail To?");
  ASSERT_EQ(mail->entries.size(), 3u);
  EXPECT_EQ(mail->entries[0].value, "Sysop");
  EXPECT_EQ(mail->entries[0].label, "Head Honcho");
  EXPECT_EQ(mail->entries[0].hotkey, -1);
  EXPECT_EQ(mail->entries[2].value, "Joe");
  EXPECT_EQ(mail->entries[2].label, "Joe");

  const std::optional<PickList> marked = ParsePickList("::Sysop@_T_he Head Honcho,Mike@My ~B~rother,x@Ope_n");
  ASSERT_TRUE(marked);
  EXPECT_FALSE(marked->must_choose);
  EXPECT_EQ(marked->question, "Choose one of the following:");
  const struct {
    std::string label;
    int hotkey;
    std::size_t begin, end;
  } kMarks[] = {{"The Head Honcho", 'T', 0, 1}, {"My Brother", 'B', 3, 4}, {"Open", 'n', 3, 4}};
  ASSERT_EQ(marked->entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(marked->entries[i].label, kMarks[i].label);
    EXPECT_EQ(marked->entries[i].hotkey, kMarks[i].hotkey) << kMarks[i].label;
    EXPECT_EQ(marked->entries[i].mark_begin, kMarks[i].begin) << kMarks[i].label;
    EXPECT_EQ(marked->entries[i].mark_end, kMarks[i].end) << kMarks[i].label;
  }
  // A value keeps its marks; a label marked once is marked to its end.
  const std::optional<PickList> value = ParsePickList("::_a_b,c@x~yz");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->entries[0].value, "_a_b");
  EXPECT_EQ(value->entries[1].label, "xyz");
  EXPECT_EQ(value->entries[1].mark_end, 3u);

  std::string many = "::";
  for (int i = 0; i < 25; ++i) many += std::to_string(i) + ",";
  EXPECT_EQ(ParsePickList(many)->entries.size(), kMaxPickEntries);
  for (const char* not_a_list : {"no colons", "Q::", "::,,", ":", ""})
    EXPECT_EQ(ParsePickList(not_a_list), std::nullopt) << not_a_list;
}

MouseRegion Region(std::string command, bool selected, bool radio, bool check_box, int group = 1) {
  MouseRegion r;
  r.command = std::move(command);
  r.selected = selected;
  r.radio = radio;
  r.check_box = check_box;
  r.group = group;
  return r;
}

// A check box group's template is what its boxes selected define; a radio
// button or check box drawn selected defines its template at once.
TEST(HostCommandTest, CheckBoxesAndButtonsDrawnSelected) {
  const std::vector<MouseRegion> boxes = {Region("[1:]A", true, false, true), Region("[1:]B", false, false, true),
                                          Region("[2:]X", true, false, true), Region("[1:]C", true, false, true),
                                          Region("[1:]D", true, false, false)};
  EXPECT_EQ(CheckBoxDefinition(boxes, 1), "[1:]AC");
  EXPECT_EQ(CheckBoxDefinition(boxes, 2), "[2:]X");

  const std::vector<MouseRegion> drawn = {
      Region("[3:]early", true, true, false, 3),  Region("[4:]no", false, true, false, 4),
      Region("[5:]field", true, false, false, 5), Region("[6:]P", true, false, true, 6),
      Region("[6:]Q", true, false, true, 6),      Region("[3:]Z", true, true, false, 3),
      Region("plain", true, true, false, 7)};
  HostCommands commands;
  commands.TakeSelected(drawn, 1);
  EXPECT_EQ(commands.Template(3), "Z");
  EXPECT_EQ(commands.Template(4), std::nullopt) << "not selected";
  EXPECT_EQ(commands.Template(5), std::nullopt) << "neither a radio button nor a check box";
  EXPECT_EQ(commands.Template(6), "PQ");
  EXPECT_EQ(RadioGroups(drawn), std::bitset<kTemplates>().set(3).set(4).set(7));
}

}  // namespace
}  // namespace glidebar::player
