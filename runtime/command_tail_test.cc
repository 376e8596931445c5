/*
 * Checks how the tool's argument words become one cleaned command tail, and what the number words
 * in it do to the script. The first tests call TailArea, which joins the words, and COMMANDTAIL,
 * which cleans the joined text. The later ones run the whole tool on a new FakeTool for each case,
 * so no file or error carries over, and judge a number by the script's length or by the error that
 * stopped the run.
 */
#include "runtime/command_tail.h"

#include <gtest/gtest.h>

#include "tests/fake_run.h"

namespace glidebar::runtime {
namespace {

TEST(CommandTailTest, Cleaning) {
  struct Case {
    std::string area;
    std::string tail;
  };
  // Only leading spaces go: a leading tab, inner spaces and trailing spaces stay. Only a to z
  // change case, so the byte E9 passes as it is. A CR or a NUL ends the tail.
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
  EXPECT_EQ(TailArea({"", "x"}), " x");
  // The joined words would take 201 characters. The cut at 126 leaves 100 a's, the space and 25
  // b's, so positions 99 to 101 hold "a b".
  std::string area = TailArea({std::string(100, 'a'), std::string(100, 'b')});
  EXPECT_EQ(area.size(), 126u);
  EXPECT_EQ(area.substr(99, 3), "a b");
  EXPECT_EQ(COMMANDTAIL(std::string(130, 'q')).size(), 126u);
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
  const Case kCases[] = {
      {"&H14", "3", "5AHS5U", 3, 0},   {"2D1", "&O3", "5AHS5U", 3, 0},
      {"20%", "3#", "5AHS5U", 3, 0},   {"12abc", "2.9", "32HS3M", 2, 0},
      {"1e1", "&h10000", "2IHS32", 20, 0}, {"--5", "&8", "0AHS0U", 1, 0},
      {"&HFFFF", "7-2", "0AHS0U", 7, 0}, {"1E39", "1", "", 0, 6},
      {"20", "1E400", "", 0, 6},       {"32768%", "1", "", 0, 13},
      {"20", "%", "", 0, 13},
  };
  for (const Case& c : kCases) {
    testing::FakeTool tool;
    tool.os.AddFile("/work/IN.TXT", "\r\n");
    EXPECT_EQ(tool.Run({"in.txt", "out.rip", c.row, c.speed, "view"}), c.error);
    EXPECT_EQ(tool.error, c.error) << c.row << " " << c.speed;
    if (c.error != 0) {
      EXPECT_FALSE(tool.os.HasFile("/work/OUT.RIP"));
      continue;
    }
    std::vector<std::string> lines = tool.Script();
    // Three grab lines, for example, make 3 + 55 * 5 = 278 lines. This must be an ASSERT, because
    // lines[1] is read next.
    ASSERT_EQ(lines.size(), 3 + 55 * (2 + c.grabs)) << c.row << " " << c.speed;
    EXPECT_NE(lines[1].find(std::string("|BGY") + c.band + "|Y"), std::string::npos)
        << c.row << ": " << lines[1];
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
  // Values are clamped to 1 to 20, so 0, negative numbers and words without digits give 1. &HFFFF
  // is a 16-bit -1 and gives 1, while the suffix in &HFFFF& makes it 65535 and gives 20. A % value
  // must be whole and at most 32767, or error 13 follows; a number too large for single precision,
  // such as 3.5E38, gives 6.
  const Case kCases[] = {
      {"20", 20, 0}, {"-3", 1, 0}, {"+7", 7, 0}, {"4.5", 4, 0}, {".5", 1, 0}, {"5.", 5, 0},
      {"2.55", 2, 0}, {"1E1", 10, 0}, {"2D1", 20, 0}, {"25E-1", 2, 0}, {"1E", 1, 0},
      {"1E+", 1, 0}, {"12ABC", 12, 0}, {"7-2", 7, 0}, {"1,5", 1, 0}, {"1.2.3", 1, 0},
      {"--5", 1, 0}, {"-0", 1, 0}, {"", 1, 0}, {"ABC", 1, 0}, {"2\t0", 20, 0},
      {"123456789012345678901", 20, 0}, {"&H14", 20, 0}, {"&O24", 20, 0}, {"&24", 20, 0},
      {"&8", 1, 0}, {"&H1G", 1, 0}, {"&H-14", 1, 0}, {"&HFFFF", 1, 0}, {"&HFFFF&", 20, 0},
      {"&HFFFF%", 1, 0}, {"&H10000", 20, 0}, {"&HFFFFFFFF", 1, 0}, {"&H", 1, 0},
      {"&O", 1, 0}, {"&", 1, 0}, {"20%", 20, 0}, {"20!", 20, 0}, {"20#", 20, 0},
      {"20&", 20, 0}, {"32767%", 20, 0}, {"32768%", 0, 13}, {"2.5%", 0, 13},
      {"2.5&", 0, 13}, {"1E2%", 0, 13}, {"%", 0, 13}, {"1E400", 0, 6}, {"-1E400", 0, 6},
      {"1E-400", 1, 0}, {"3.4E38", 20, 0}, {"3.5E38", 0, 6}, {"1E39", 0, 6},
  };
  for (const Case& c : kCases) {
    testing::FakeTool tool;
    tool.os.AddFile("/work/IN.TXT", "\r\n");
    EXPECT_EQ(tool.Run({"in.txt", "out.rip", "20", c.word, "view"}), c.error);
    EXPECT_EQ(tool.error, c.error) << '"' << c.word << '"';
    if (c.error != 0) {
      EXPECT_FALSE(tool.os.HasFile("/work/OUT.RIP")) << c.word;
      EXPECT_TRUE(tool.os.spawns.empty()) << c.word;
      continue;
    }
    EXPECT_EQ(tool.Script().size(), 3 + 55 * (2 + c.grabs)) << '"' << c.word << '"';
  }
}

}  // namespace
}  // namespace glidebar::runtime
