/*
 * Tests the driver at three levels: SplitWords alone, whole runs on a fake system through
 * FakeTool, and the tool itself in a temporary directory through RunGlidebar. The fake runs look
 * into the script and the recorded spawns; the others check exit status, console output, the files
 * left behind and peak memory. The expected script sizes rest on one rule: three fixed lines, and
 * between them groups of a text line, one grab line per whole unit of speed and a paste line.
 */
#include "driver/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "tests/fake_run.h"

namespace glidebar::driver {
namespace {

using testing::FakeTool;
using testing::ReadFile;
using testing::RunGlidebar;
using testing::ScriptLines;
using testing::TempDir;
using testing::ToolOptions;
using testing::WriteFile;
using testing::WriteScript;

TEST(SplitWordsTest, BlanksAlwaysSeparate) {
  struct Case {
    const char* tail;
    long count;
    std::vector<std::string> words;  // slots 1 to 6
  };
  // An empty tail still counts one word. The double blank and the trailing blank each bring four
  // words to five, while a tab does not separate and stays inside its word.
  const Case kCases[] = {
      {"", 1, {"", "", "", "", "", ""}},
      {"A B C D", 4, {"A", "B", "C", "D", "", ""}},
      {"IN.TXT OUT.RIP 20 3 VIEW", 5, {"IN.TXT", "OUT.RIP", "20", "3", "VIEW", ""}},
      {"A  B C D", 5, {"A", "", "B", "C", "D", ""}},
      {"A B C D ", 5, {"A", "B", "C", "D", "", ""}},
      {"A B C D E SIX", 6, {"A", "B", "C", "D", "E", "SIX"}},
      {"A\tB C D E", 4, {"A\tB", "C", "D", "E", "", ""}},
  };
  for (const Case& c : kCases) {
    Words w = SplitWords(c.tail);
    EXPECT_EQ(w.WORDCOUNT, c.count) << '"' << c.tail << '"';
    for (std::size_t slot = 1; slot <= 6; ++slot)
      EXPECT_EQ(w.ARGWORD[slot], c.words[slot - 1]) << '"' << c.tail << "\" slot " << slot;
  }
}

TEST(SplitWordsTest, CharactersPastTheTenthSlotDrop) {
  Words w = SplitWords("1 2 3 4 5 6 7 8 9 10 11 12");
  // The count goes on to 12, while slot 10 must stay "10" and not grow to "101112".
  EXPECT_EQ(w.WORDCOUNT, 12);
  EXPECT_EQ(w.ARGWORD[10], "10");
}

TEST(DriverTest, ClampsAndDerivesTheBand) {
  struct Case {
    const char* row;
    const char* opening_pairs;  // BANDTOP, BANDBOTTOM as they stand in line 2
    const char* texty;
  };
  // The pairs are base-36 numbers: row 20 gives TEXTY 200, which is 5 * 36 + 20 or 5K, with the
  // band from 190 (5A) to 210 (5U). Rows 0 and -5 act as 2, and 40 as 33. Halves go to the odd
  // neighbour: 5.25 gives 52.5 and so 53 (1H), but 5.75 gives 57.5 and so 57 (1L).
  const Case kCases[] = {
      {"20", "5AHS5U", "5K"}, {"0", "0AHS0U", "0K"},   {"-5", "0AHS0U", "0K"},
      {"40", "8WHS9G", "96"}, {"33", "8WHS9G", "96"},  {"5.25", "17HS1R", "1H"},
      {"5.75", "1BHS1V", "1L"}, {"5.55", "19HS1T", "1J"}, {"3.55", "0PHS19", "0Z"},
  };
  for (const Case& c : kCases) {
    FakeTool tool;
    tool.os.AddFile("/work/IN.TXT", "");
    ASSERT_EQ(tool.Run({"in.txt", "out.rip", c.row, "1", "v"}), 0) << c.row;
    std::vector<std::string> lines = tool.Script();
    ASSERT_EQ(lines.size(), 3u) << c.row;
    EXPECT_EQ(lines[1], std::string("!|1K|*|w0010271610|c00|W00|S010F|BGY") +
                            c.opening_pairs + "|Y00000100")
        << c.row;
    tool.os.AddFile("/work/IN.TXT", "");
    // TEXTY stands only in the groups, which an empty text does not produce, so a second run needs
    // a text with a letter in it.
    FakeTool shown;
    shown.os.AddFile("/work/IN.TXT", "A\r\n");
    ASSERT_EQ(shown.Run({"in.txt", "out.rip", c.row, "1", "v"}), 0);
    EXPECT_EQ(shown.Script()[2].substr(0, 7), std::string("!|@H8") + c.texty) << c.row;
  }
}

TEST(DriverTest, SpeedIsClampedAndItsWholePartCountsGrabLines) {
  struct Case {
    const char* speed;
    std::size_t grabs;
  };
  const Case kCases[] = {{"0", 1}, {"0.5", 1}, {"-3", 1}, {"25", 20}, {"2.9", 2}, {"20", 20}};
  for (const Case& c : kCases) {
    FakeTool tool;
    tool.os.AddFile("/work/IN.TXT", "\r\n");
    ASSERT_EQ(tool.Run({"in.txt", "out.rip", "20", c.speed, "v"}), 0);
    // An empty line still makes 55 groups, one for the line and 54 for the text as a whole. Speed
    // 2.9 counts as two grabs, which gives 3 + 55 * 4 = 223 lines.
    EXPECT_EQ(tool.Script().size(), 3 + 55 * (2 + c.grabs)) << c.speed;
  }
}

TEST(DriverTest, NumberErrorsStopBeforeAnyFileIsCreated) {
  // 1E39 fits a double but not the single that holds the row; 1E400 is too large for a double as
  // well.
  const char* kWords[][2] = {{"1E39", "1"}, {"20", "1E400"}, {"20%", "2.5%"}, {"%", "1"}};
  for (const auto& w : kWords) {
    FakeTool tool;
    tool.os.AddFile("/work/IN.TXT", "A\r\n");
    int status = tool.Run({"in.txt", "out.rip", w[0], w[1], "v"});
    EXPECT_NE(tool.error, 0) << w[0] << " " << w[1];
    EXPECT_EQ(status, tool.error) << w[0] << " " << w[1];
    EXPECT_FALSE(tool.os.HasFile("/work/OUT.RIP")) << w[0] << " " << w[1];
    EXPECT_TRUE(tool.os.spawns.empty());
  }
}

// A viewer that records its arguments, one line per run, in LOG.
void WriteRecordingViewer(const TempDir& dir) {
  // The argument count stands before the first argument, so a path split in two would show in LOG.
  WriteScript(dir / "viewer", "printf '%s\\n' \"$#:$1\" >> '" + (dir / "LOG") + "'\n");
}

TEST(ToolTest, FewerThanFiveWordsPrintsTheUsageLineOnly) {
  // The last list has a blank argument in front, which must not lift its three letters to five
  // words.
  const std::vector<std::vector<std::string>> kWords = {
      {}, {"a", "b", "c", "d"}, {"a b c d"}, {" ", "a", "b", "c"}};
  for (const auto& words : kWords) {
    TempDir dir;
    WriteRecordingViewer(dir);
    testing::ToolResult r = RunGlidebar(words, {dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kUsageLine) + "\r\n");
    EXPECT_EQ(kUsageLine.size(), 71u);
    EXPECT_EQ(r.err, "");
    std::size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.exists();
    // A script or a LOG would be a second entry, so this also shows that no channel was opened and
    // no viewer ran.
    EXPECT_EQ(entries, 1u) << "only the viewer stays in the directory";
  }
}

TEST(ToolTest, WorkedExampleWithLowerCaseNames) {
  TempDir dir;
  WriteFile(dir / "story.txt", "AB\r\n");
  WriteRecordingViewer(dir);
  testing::ToolResult r = RunGlidebar({"story.txt", "story.rip", "20", "2", "./viewer"}, {dir.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  std::string script = ReadFile(dir / "STORY.RIP");
  // "AB" makes 2 + 1 + 54 = 57 groups, each of four lines at speed 2; with the three fixed lines
  // that is 231.
  EXPECT_EQ(ScriptLines(script).size(), 231u);
  EXPECT_EQ(script.substr(script.size() - 9), "!|#|#|#\r\n");
  // The viewer gets a single argument, the script's full path, with the file name in capitals
  // although it was given in small letters.
  EXPECT_EQ(ReadFile(dir / "LOG"), "1:" + (dir / "STORY.RIP") + "\n");
}

TEST(ToolTest, MissingTextFileReportsAndKeepsTwoLines) {
  TempDir dir;
  WriteRecordingViewer(dir);
  testing::ToolResult r = RunGlidebar({"nothere.txt", "out.rip", "20", "2", "./viewer"}, {dir.path()});
  EXPECT_EQ(r.status, 53);
  EXPECT_TRUE(std::regex_match(
      r.out, std::regex("\r\nFile not found in module GLIDEBA2 at address "
                        "[0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ScriptLines(ReadFile(dir / "OUT.RIP")).size(), 2u);
  // The error ends the run before RUNCOMMAND is reached.
  EXPECT_FALSE(testing::FileExists(dir / "LOG"));
}

// The tool's peak memory does not grow with the text: a 10 MB text at speed
// 20 (about 3.4 GB of script, read back through a FIFO) needs no more than
// a small one.
TEST(ToolTest, StreamsInConstantMemory) {
  TempDir dir;
  std::string line(99, 'x');
  line += "\r\n";
  std::string big;
  for (int i = 0; i < 100000; ++i) big += line;
  WriteFile(dir / "BIG.TXT", big);
  WriteFile(dir / "SMALL.TXT", line);
  ASSERT_EQ(::mkfifo((dir / "OUT.RIP").c_str(), 0600), 0);

  auto run = [&](const std::string& text, long* bytes) {
    // The reader has to run beside the tool: opening a FIFO for writing waits for a reader, and a
    // full pipe holds the writer up.
    std::thread reader([&] {
      int fd = ::open((dir / "OUT.RIP").c_str(), O_RDONLY);
      char buf[1 << 16];
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) *bytes += n;
      ::close(fd);
    });
    testing::ToolResult r = RunGlidebar({text, "out.rip", "20", "20", "true"}, {dir.path()});
    reader.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    return r.max_rss_kib;
  };
  long small_bytes = 0, big_bytes = 0;
  long small_rss = run("small.txt", &small_bytes);
  long big_rss = run("big.txt", &big_bytes);
  const long kGroup = 14 + 20 * 15 + 23;  // text, 20 grab and paste lines
  // Each of the 100000 lines makes 99 groups for its characters and one more, 10000000 in all, and
  // the text adds 54. A group is 14 + 300 + 23 = 337 bytes. The 3, 54 and 9 are the form feed,
  // opening and closing lines with their line ends.
  EXPECT_EQ(big_bytes, 3 + 54 + 9 + (54 + 10000000L) * kGroup);
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer keeps freed memory in quarantine; memory is measured in
  // the plain build.
  (void)small_rss;
  (void)big_rss;
#else
  EXPECT_LT(big_rss - small_rss, 512) << "KiB more for the 10 MB text";
#endif
}

}  // namespace
}  // namespace glidebar::driver
