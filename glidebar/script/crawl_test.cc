// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/script/crawl.h"

#include <gtest/gtest.h>

#include "glidebar/script/pair.h"
#include "tests/fake_run.h"

namespace glidebar::script {
namespace {

using testing::FakeTool;

// The script of the text `content` at row 20 (band 190..210).
std::vector<std::string> Crawl(const std::string& content, const std::string& speed) {
  // The file is stored as IN.TXT and asked for as in.txt, so each run also goes through the tool's
  // name lookup.
  FakeTool tool;
  tool.os.AddFile("/work/IN.TXT", content);
  EXPECT_EQ(tool.Run({"in.txt", "out.rip", "20", speed, "view"}), 0);
  EXPECT_EQ(tool.error, 0);
  return tool.Script();
}

TEST(CrawlTest, WorkedExampleLineByLine) {
  std::vector<std::string> lines = Crawl("AB\r\n", "2");
  // Two opening lines, 54 banner groups and 3 text groups (A, B and the added blank) of four lines
  // each, and the closing line: 2 + 57 * 4 + 1 = 231.
  ASSERT_EQ(lines.size(), 231u);
  EXPECT_EQ(lines[0], "\f");
  EXPECT_EQ(lines[1], "!|1K|*|w0010271610|c00|W00|S010F|BGY5AHS5U|Y00000100");
  // The banner: 54 groups of four lines.
  for (int k = 1; k <= 54; ++k) {
    // At SPEED 2 a group is one text line, two equal grab lines and one paste line, so group k
    // starts at 2 + 4 * (k - 1).
    std::size_t at = 2 + 4 * static_cast<std::size_t>(k - 1);
    EXPECT_EQ(lines[at], "!|@H85K" + std::string(1, BANNER[k - 1]) + "|c00") << k;
    EXPECT_EQ(lines[at + 1], lines[at + 2]) << k;
  }
  // CHARCOUNT is already 1 for the first group: the grab starts at 630 - 10 = 620 (H8) and the
  // paste goes to 620 - 10 = 610 (GY).
  EXPECT_EQ(lines[3], "!|1CH85AHS5U0");
  EXPECT_EQ(lines[5], "!|1PGY5A000|BHI5AHS5U");
  EXPECT_EQ(lines[214], "!|@H85K |c00");
  // Group 54, the banner's last: 630 - 540 = 90 is 2 * 36 + 18, so 2I, and the paste goes to 80,
  // so 28.
  EXPECT_EQ(lines[215], "!|1C2I5AHS5U0");
  EXPECT_EQ(lines[217], "!|1P285A000|BHI5AHS5U");
  // CHARCOUNT goes on from the banner as 55, 56 and 57, so the grabs start at 80, 70 and 60, each
  // where the paste before it landed.
  const std::vector<std::string> kTail = {"!|@H85KA|c00", "!|1C285AHS5U0", "!|1C285AHS5U0", "!|1P1Y5A000|BHI5AHS5U",
                                          "!|@H85KB|c00", "!|1C1Y5AHS5U0", "!|1C1Y5AHS5U0", "!|1P1O5A000|BHI5AHS5U",
                                          "!|@H85K |c00", "!|1C1O5AHS5U0", "!|1C1O5AHS5U0", "!|1P1E5A000|BHI5AHS5U",
                                          "!|#|#|#"};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 218, lines.end()), kTail);
}

TEST(CrawlTest, LineCounts) {
  struct Case {
    const char* name;
    std::string text;
    const char* speed;
    std::size_t lines;
  };
  // Each count is 3 + groups * (grab lines + 2), a line adding its length plus one blank to the
  // banner's 54 groups. HELLO/WORLD has 54 + 6 + 6 = 66 groups of 5 lines, so 333. A text that is
  // at its end from the start gets no banner, which leaves the 3 fixed lines.
  const Case kCases[] = {
      {"HELLO/WORLD", "HELLO\r\nWORLD\r\n", "3", 333},
      {"empty file", "", "3", 3},
      {"Ctrl-Z first",
       "\x1A"
       "ABC\r\n",
       "3", 3},
      {"one empty line", "\r\n", "1", 3 + 55 * 3},
      {"last line without end", "HELLO", "1", 3 + 60 * 3},
      {"speed 2.9 gives two grab lines", "HELLO\r\n", "2.9", 3 + 60 * 4},
      {"speed 20", "A\r\n", "20", 3 + 56 * 22},
  };
  for (const Case& c : kCases) EXPECT_EQ(Crawl(c.text, c.speed).size(), c.lines) << c.name;
}

TEST(CrawlTest, CharCountRunsAcrossLinesAndStopsAtSixty) {
  std::vector<std::string> lines = Crawl("ABC\r\nDEFGH\r\nIJ\r\n", "1");
  // Group g starts at line 2 + 3 * (g - 1); the text's groups are 55 to 67.
  auto group = [&](int g) { return 2 + 3 * static_cast<std::size_t>(g - 1); };
  EXPECT_EQ(lines[group(58)], "!|@H85K |c00");  // the first line's blank
  EXPECT_EQ(lines[group(59)], "!|@H85KD|c00");  // the second line goes on
  EXPECT_EQ(lines[group(59) + 1], "!|1C" + PAIR(630 - 590) + "5AHS5U0");
  EXPECT_EQ(lines[group(58) + 2], "!|1P" + PAIR(620 - 580) + "5A000|BHI5AHS5U");
  // From group 60 on the edges stay at 630 - 600 = 30 (0U) and 620 - 600 = 20 (0K). The range also
  // crosses from groups written singly to groups written from the block of 64.
  for (int g = 60; g <= 67; ++g) {
    EXPECT_EQ(lines[group(g) + 1], "!|1C0U5AHS5U0") << g;
    EXPECT_EQ(lines[group(g) + 2], "!|1P0K5A000|BHI5AHS5U") << g;
  }
  EXPECT_EQ(lines.back(), "!|#|#|#");
}

TEST(CrawlTest, CharactersPassUnchanged) {
  // These 133 characters and the blank follow the 54 of the banner. The first six bring CHARCOUNT
  // to 60 and are written singly; the other 128 fill the block of 64 groups exactly twice.
  std::string text = "|\\!az";
  for (int b = 128; b < 256; ++b) text += static_cast<char>(b);
  std::vector<std::string> lines = Crawl(text + "\r\n", "1");
  ASSERT_EQ(lines.size(), 3 + (54 + text.size() + 1) * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(lines[2 + 3 * (54 + i)], "!|@H85K" + std::string(1, text[i]) + "|c00") << "character " << i;
  }
}

// A line holds at most 32,766 characters: with the blank the crawl adds,
// that is the text limit of 32,767; one more stops the run.
TEST(CrawlTest, ALineOfAtMost32766CharactersIsCrawled) {
  struct Case {
    std::size_t length;
    int status;
  };
  for (const Case c : {Case{32766, 0}, Case{32767, 5}}) {
    FakeTool tool;
    tool.os.AddFile("/work/IN.TXT", std::string(c.length, 'x') + "\r\n");
    EXPECT_EQ(tool.Run({"in.txt", "out.rip", "20", "1", "view"}), c.status) << c.length;
    EXPECT_EQ(tool.error, c.status) << c.length;
    // The viewer is started once after a complete script and not at all after a failed run.
    EXPECT_EQ(tool.os.spawns.size(), c.status == 0 ? 1u : 0u) << c.length;
    if (c.status == 0) {
      EXPECT_EQ(tool.Script().size(), 3 + (54 + c.length + 1) * 3) << c.length;
    }
  }
}

}  // namespace
}  // namespace glidebar::script
