// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/command_tail.h"

#include <gtest/gtest.h>

#include "tests/fake_run.h"

namespace glidebar::runtime {
namespace {

// Checks the tail at three depths. The first tests call TailArea, TailRefusal and COMMANDTAIL
// directly; the next runs the tool in a temporary directory with real scripts as viewers; the last
// two run FakeTool against in-memory files and try many spellings of numbers. Each test walks a
// table, and the runs build a fresh directory or FakeTool for each row, so no row sees another's
// output. Script lengths are compared as a fixed part plus a repeated part that grows with the
// speed.
TEST(CommandTailTest, Cleaning) {
  struct Case {
    std::string area;
    std::string tail;
  };
  // The row with the NUL passes its length, 5, because a plain literal would end at the NUL and
  // never carry "cd" into the call.
  const Case kCases[] = {
      {"", ""},
      {"   ", ""},
      {"  in.txt out.rip", "IN.TXT OUT.RIP"},
      {"a  b   ", "A  B   "},
      {"\tx", "\tX"},
      {"caf\xE9 \x80z", "CAF\xE9 \x80Z"},
      {"a{|}~`@[", "A{|}~`@["},
      {"ab\rcd", "AB"},
      {std::string("ab\0cd", 5), "AB"},
  };
  for (const Case& c : kCases) EXPECT_EQ(COMMANDTAIL(c.area), c.tail) << '"' << c.area << '"';
}

TEST(CommandTailTest, TheAreaHolds126Characters) {
  EXPECT_EQ(TailArea({"in.txt", "out.rip", "20", "3", "view"}), "in.txt out.rip 20 3 view");
  EXPECT_EQ(TailArea({}), "");
  // An empty word still gets its joining blank, so the area starts with one.
  EXPECT_EQ(TailArea({"", "x"}), " x");
  // The full join would be 100 + 1 + 100 = 201 characters; the cut leaves 100 a's, the blank and
  // 25 b's, so index 99 is the last a and index 101 the first b.
  std::string area = TailArea({std::string(100, 'a'), std::string(100, 'b')});
  EXPECT_EQ(area.size(), 126u);
  EXPECT_EQ(area.substr(99, 3), "a b");
  // COMMANDTAIL applies the limit itself, so an area that did not come from TailArea is cut as
  // well.
  EXPECT_EQ(COMMANDTAIL(std::string(130, 'q')).size(), 126u);
}

TEST(CommandTailTest, WordsThatTheTailWouldSplitOrCut) {
  struct Case {
    std::vector<std::string> words;
    std::uint16_t refusal;
  };
  const std::string k60(60, 'w');
  const Case kCases[] = {
      {{}, 0},
      {{"in.txt", "out.rip", "20", "3", "view"}, 0},
      {{"a\tb", "c"}, 0},
      {{"story.txt x.rip 20 3 EVIL;", "out.rip"}, 64},
      {{"in.txt", " "}, 64},
      {{"", "", "x"}, 0},
      {{k60, k60, "abcd"}, 0},    // 126 characters with the blanks
      {{k60, k60, "abcde"}, 5},   // 127
      {{k60, k60, "a b c"}, 64},  // the blank counts first
  };
  for (const Case& c : kCases) {
    std::string shown;
    // The brackets make empty words and blanks visible when a row fails.
    for (const std::string& w : c.words) shown += "[" + w + "]";
    EXPECT_EQ(TailRefusal(c.words), c.refusal) << shown;
  }
}

// Words from a wrapper through the real tool: one that holds a blank
// cannot smuggle words in (the viewer EVIL never runs), and a tail over
// 126 characters is not cut; in both cases nothing is touched. A tab stays
// inside its word.
TEST(CommandTailToolTest, WordsThatCannotStandAsATail) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    int status;
  };
  // The prefix is 29 characters with its last blank, which is the one that joins the pad, so the
  // pad is 97 long and the whole tail exactly 126.
  const std::string kPad(126 - std::string("in.txt out.rip 20 1 ./viewer ").size(), 'p');
  const Case kCases[] = {
      {"a blank in the text's name", {"in.txt x.rip 20 3 EVIL;", "out.rip", "20", "1", "./viewer"}, 64},
      {"a blank in the viewer", {"in.txt", "out.rip", "20", "1", "./viewer EVIL"}, 64},
      {"a blank word", {"in.txt", "out.rip", "20", "1", "./viewer", " "}, 64},
      {"126 characters", {"in.txt", "out.rip", "20", "1", "./viewer", kPad}, 0},
      {"127 characters", {"in.txt", "out.rip", "20", "1", "./viewer", kPad + "p"}, 5},
      {"a tab inside SPEED", {"in.txt", "out.rip", "20", "2\t0", "./viewer"}, 0},
  };
  for (const Case& c : kCases) {
    testing::TempDir dir;
    testing::WriteFile(dir / "in.txt", "HI\r\n");
    // Each script leaves a marker file when it runs, so the checks below can tell which program
    // was started.
    testing::WriteScript(dir / "viewer", "touch '" + (dir / "VIEWED") + "'\n");
    testing::WriteScript(dir / "EVIL", "touch '" + (dir / "EVIL.RAN") + "'\n");
    // The directory leads PATH so that a bare EVIL could be found if it were split off; the system
    // directories let the scripts find touch.
    testing::ToolResult r = testing::RunGlidebar(c.words, {dir.path(), {"PATH=" + dir.path() + ":/usr/bin:/bin"}});
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.out;
    EXPECT_FALSE(testing::FileExists(dir / "EVIL.RAN")) << c.name;
    EXPECT_EQ(testing::FileExists(dir / "VIEWED"), c.status == 0) << c.name;
    // The output is looked for in capitals because the tail is raised to upper case. X.RIP,
    // checked next, is the output name the first row would give if its first word were split at
    // the blanks.
    EXPECT_EQ(testing::FileExists(dir / "OUT.RIP"), c.status == 0) << c.name;
    EXPECT_FALSE(testing::FileExists(dir / "X.RIP")) << c.name;
    const char* report = c.status == 64  ? "\r\nBad file name in module"
                         : c.status == 5 ? "\r\nIllegal function call in module"
                                         : "";
    // Only the start of the output is compared, up to the module name. For status 0 the expected
    // prefix is empty, so the comparison holds whatever was printed.
    EXPECT_EQ(r.out.substr(0, std::string_view(report).size()), report) << c.name;
  }
  testing::TempDir dir;
  testing::WriteFile(dir / "in.txt", "HI\r\n");
  ASSERT_EQ(testing::RunGlidebar({"in.txt", "out.rip", "20", "2\t0", "true"}, {dir.path()}).status, 0);
  // The tab does not end the number: "2\t0" counts as 20, giving 3 + 57 * 22 = 1257 lines, where a
  // speed of 2 would give 3 + 57 * 4 = 231.
  EXPECT_EQ(testing::ScriptLines(testing::ReadFile(dir / "OUT.RIP")).size(), 3 + 57 * (2 + 20u));
}

// The words of the number table through the whole tool: the band's rows in
// the script, the number of grab lines, or the report.
TEST(CommandTailToolTest, NumberWordsThroughTheTool) {
  struct Case {
    const char* row;
    const char* speed;
    const char* band;  // BANDTOP "HS" BANDBOTTOM in the opening line
    std::size_t grabs;
    std::uint16_t error;
  };
  // The first three rows spell row 20 in hexadecimal, with an exponent and with a type mark, so
  // they must share one band. "--5" and "&HFFFF" share the lowest band, since values below the
  // range are clamped.
  const Case kCases[] = {
      {"&H14", "3", "5AHS5U", 3, 0},
      {"2D1", "&O3", "5AHS5U", 3, 0},
      {"20%", "3#", "5AHS5U", 3, 0},
      {"12abc", "2.9", "32HS3M", 2, 0},
      {"1e1", "&h10000", "2IHS32", 20, 0},
      {"--5", "&8", "0AHS0U", 1, 0},
      {"&HFFFF", "7-2", "0AHS0U", 7, 0},
      {"1E39", "1", "", 0, 6},
      {"20", "1E400", "", 0, 6},
      {"32768%", "1", "", 0, 13},
      {"20", "%", "", 0, 13},
  };
  for (const Case& c : kCases) {
    testing::FakeTool tool;
    tool.os.AddFile("/work/IN.TXT", "\r\n");
    EXPECT_EQ(tool.Run({"in.txt", "out.rip", c.row, c.speed, "view"}), c.error);
    EXPECT_EQ(tool.error, c.error) << c.row << " " << c.speed;
    if (c.error != 0) {
      // A number that stops the run must do so before the output file is created; there is then no
      // script to read, hence the continue.
      EXPECT_FALSE(tool.os.HasFile("/work/OUT.RIP"));
      continue;
    }
    std::vector<std::string> lines = tool.Script();
    // This must be an ASSERT, because the next check indexes lines[1]. With 3 grab lines the size
    // is 3 + 55 * 5 = 278.
    ASSERT_EQ(lines.size(), 3 + 55 * (2 + c.grabs)) << c.row << " " << c.speed;
    EXPECT_NE(lines[1].find(std::string("|BGY") + c.band + "|Y"), std::string::npos) << c.row << ": " << lines[1];
  }
}

// Every word of the number table as SPEED: the whole part of the clamped
// value is the number of grab lines, or the run stops with the error.
TEST(CommandTailToolTest, EveryNumberWordAsSpeed) {
  struct Case {
    std::string word;
    std::size_t grabs;  // 0 when the run stops
    std::uint16_t error;
  };
  // Hexadecimal without a mark is read as a signed 16-bit value when it fits: "&HFFFF" is -1 and
  // clamps to 1, while "&HFFFF&" is 65535 and clamps to 20. "32767%" is the largest whole number
  // the % mark takes, so "32768%" gives 13. "3.4E38" still fits single precision and "3.5E38" does
  // not, which gives 6; "1E-400" sinks to zero and clamps to 1.
  const Case kCases[] = {
      {"20", 20, 0},        {"-3", 1, 0},
      {"+7", 7, 0},         {"4.5", 4, 0},
      {".5", 1, 0},         {"5.", 5, 0},
      {"2.55", 2, 0},       {"1E1", 10, 0},
      {"2D1", 20, 0},       {"25E-1", 2, 0},
      {"1E", 1, 0},         {"1E+", 1, 0},
      {"12ABC", 12, 0},     {"7-2", 7, 0},
      {"1,5", 1, 0},        {"1.2.3", 1, 0},
      {"--5", 1, 0},        {"-0", 1, 0},
      {"", 1, 0},           {"ABC", 1, 0},
      {"2\t0", 20, 0},      {"123456789012345678901", 20, 0},
      {"&H14", 20, 0},      {"&O24", 20, 0},
      {"&24", 20, 0},       {"&8", 1, 0},
      {"&H1G", 1, 0},       {"&H-14", 1, 0},
      {"&HFFFF", 1, 0},     {"&HFFFF&", 20, 0},
      {"&HFFFF%", 1, 0},    {"&H10000", 20, 0},
      {"&HFFFFFFFF", 1, 0}, {"&H", 1, 0},
      {"&O", 1, 0},         {"&", 1, 0},
      {"20%", 20, 0},       {"20!", 20, 0},
      {"20#", 20, 0},       {"20&", 20, 0},
      {"32767%", 20, 0},    {"32768%", 0, 13},
      {"2.5%", 0, 13},      {"2.5&", 0, 13},
      {"1E2%", 0, 13},      {"%", 0, 13},
      {"1E400", 0, 6},      {"-1E400", 0, 6},
      {"1E-400", 1, 0},     {"3.4E38", 20, 0},
      {"3.5E38", 0, 6},     {"1E39", 0, 6},
  };
  for (const Case& c : kCases) {
    testing::FakeTool tool;
    tool.os.AddFile("/work/IN.TXT", "\r\n");
    EXPECT_EQ(tool.Run({"in.txt", "out.rip", "20", c.word, "view"}), c.error);
    EXPECT_EQ(tool.error, c.error) << '"' << c.word << '"';
    if (c.error != 0) {
      EXPECT_FALSE(tool.os.HasFile("/work/OUT.RIP")) << c.word;
      // The viewer must not be started either when the number is refused.
      EXPECT_TRUE(tool.os.spawns.empty()) << c.word;
      continue;
    }
    // "4.5" counts as 4, not rounded to 5, so its script has 3 + 55 * 6 = 333 lines.
    EXPECT_EQ(tool.Script().size(), 3 + 55 * (2 + c.grabs)) << '"' << c.word << '"';
  }
}

}  // namespace
}  // namespace glidebar::runtime
