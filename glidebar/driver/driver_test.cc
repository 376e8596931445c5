// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/driver/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "tests/fake_run.h"
#include "tests/report.h"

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
  EXPECT_EQ(w.WORDCOUNT, 12);
  EXPECT_EQ(w.ARGWORD[10], "10");
}

TEST(DriverTest, ClampsAndDerivesTheBand) {
  struct Case {
    const char* row;
    const char* opening_pairs;  // BANDTOP, BANDBOTTOM as they stand in line 2
    const char* texty;
  };
  const Case kCases[] = {
      {"20", "5AHS5U", "5K"},   {"0", "0AHS0U", "0K"},    {"-5", "0AHS0U", "0K"},
      {"40", "8WHS9G", "96"},   {"33", "8WHS9G", "96"},   {"5.25", "17HS1R", "1H"},
      {"5.75", "1BHS1V", "1L"}, {"5.55", "19HS1T", "1J"}, {"3.55", "0PHS19", "0Z"},
  };
  for (const Case& c : kCases) {
    FakeTool tool;
    tool.os.AddFile("/work/IN.TXT", "");
    ASSERT_EQ(tool.Run({"in.txt", "out.rip", c.row, "1", "v"}), 0) << c.row;
    std::vector<std::string> lines = tool.Script();
    ASSERT_EQ(lines.size(), 3u) << c.row;
    EXPECT_EQ(lines[1], std::string("!|1K|*|w0010271610|c00|W00|S010F|BGY") + c.opening_pairs + "|Y00000100") << c.row;
    tool.os.AddFile("/work/IN.TXT", "");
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
    EXPECT_EQ(tool.Script().size(), 3 + 55 * (2 + c.grabs)) << c.speed;
  }
}

TEST(DriverTest, NumberErrorsStopBeforeAnyFileIsCreated) {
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
  WriteScript(dir / "viewer", "printf '%s\\n' \"$#:$1\" >> '" + (dir / "LOG") + "'\n");
}

TEST(ToolTest, FewerThanFiveWordsPrintsTheUsageLineOnly) {
  const std::vector<std::vector<std::string>> kWords = {{}, {"a", "b", "c", "d"}, {"a b c d"}, {" ", "a", "b", "c"}};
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
  EXPECT_EQ(ScriptLines(script).size(), 231u);
  EXPECT_EQ(script.substr(script.size() - 9), "!|#|#|#\r\n");
  EXPECT_EQ(ReadFile(dir / "LOG"), "1:" + (dir / "STORY.RIP") + "\n");
}

TEST(ToolTest, MissingTextFileReportsAndKeepsTwoLines) {
  TempDir dir;
  WriteRecordingViewer(dir);
  testing::ToolResult r = RunGlidebar({"nothere.txt", "out.rip", "20", "2", "./viewer"}, {dir.path()});
  EXPECT_EQ(r.status, 53);
  EXPECT_TRUE(testing::IsLocatedReport(r.out, "File not found")) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ScriptLines(ReadFile(dir / "OUT.RIP")).size(), 2u);
  EXPECT_FALSE(testing::FileExists(dir / "LOG"));
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers need handles, processes and room of their own, so runs
// under tight limits are left to the plain build.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Every fatal report ends the process with its error number, and names the
// failing call: one address per call, a different one for each call, even
// for a conversion and the store of its result on one line.
TEST(ToolTest, FatalRunsExitWithTheirErrorNumber) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* report;
    int status;
    const char* call;  // the failing call of the tool
    std::vector<std::string> env = {};
    std::vector<std::pair<int, long>> limits = {};
    int uid = -1;
  };
  const std::string kLong(32768, 'x');
  const Case kCases[] = {
      {"text file missing", {"nothere.txt", "out.rip", "20", "1", "true"}, "File not found", 53, "text open"},
      {"directory missing", {"nodir\\in.txt", "out.rip", "20", "1", "true"}, "Path not found", 76, "text open"},
      {"same file", {"in.txt", "in.txt", "20", "1", "true"}, "File already open", 55, "text open"},
      {"name refused", {"in.txt", "a.b.c", "20", "1", "true"}, "Bad file name", 64, "script open"},
      {"other drive", {"in.txt", "d:out.rip", "20", "1", "true"}, "Device unavailable", 68, "script open"},
      {"keyboard written", {"in.txt", "kybd:", "20", "1", "true"}, "Bad file mode", 54, "script open"},
      {"read-only script", {"in.txt", "ro.rip", "20", "1", "true"}, "Path/File access error", 75, "script open"},
      // The script takes the last handle; listing the directory to find
      // in.txt (which stands as IN.TXT in the tool) finds none left.
      {"no handle left to look up the text",
       {"in.txt", "out.rip", "20", "1", "true"},
       "Too many files",
       67,
       "text open",
       {},
       {{RLIMIT_NOFILE, 4}}},
      {"SPEED overflows at its store", {"in.txt", "out.rip", "20", "1E39", "true"}, "Overflow", 6, "SPEED store"},
      {"SPEED type mismatch", {"in.txt", "out.rip", "20", "32768%", "true"}, "Type mismatch", 13, "SPEED conversion"},
      {"DISPLAYROW type mismatch",
       {"in.txt", "out.rip", "2.5%", "1", "true"},
       "Type mismatch",
       13,
       "DISPLAYROW conversion"},
      {"interpreter missing",
       {"in.txt", "out.rip", "20", "1", "true"},
       "Illegal function call",
       5,
       "viewer run",
       {"COMSPEC=/no/such/shell"}},
      {"no process for the viewer",
       {"in.txt", "out.rip", "20", "1", "true"},
       "Out of memory",
       7,
       "viewer run",
       {},
       {{RLIMIT_NPROC, 0}},
       testing::kNobody},
      {"line past the text limit", {"long.txt", "out.rip", "20", "1", "true"}, "Illegal function call", 5, "line loop"},
  };
  std::map<std::string, std::string> address_of_call;
  std::map<std::string, std::string> call_of_address;
  for (const Case& c : kCases) {
    if (kSanitized && !c.limits.empty()) continue;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    WriteFile(dir / "in.txt", "HELLO\r\n");
    WriteFile(dir / "long.txt", kLong + "\r\n");
    WriteFile(dir / "RO.RIP", "OLD");
    ::chmod((dir / "RO.RIP").c_str(), 0444);
    ToolOptions options{dir.path()};
    options.env = c.env;
    if (!options.env.empty()) options.env.push_back(testing::PathEntry());
    options.limits = c.limits;
    if (c.uid >= 0 && testing::RunningAsRoot()) options.uid = c.uid;
    testing::ToolResult r = RunGlidebar(c.words, options);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.out;
    const std::optional<testing::LocatedReport> report = testing::ParseLocatedReport(r.out);
    ASSERT_TRUE(report && report->text == c.report) << c.name << ": " << r.out;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(ReadFile(dir / "in.txt"), "HELLO\r\n") << c.name;
    EXPECT_EQ(ReadFile(dir / "RO.RIP"), "OLD") << c.name;
    auto [call, added] = address_of_call.emplace(c.call, report->address);
    EXPECT_EQ(call->second, report->address) << c.name << ": another address for the " << c.call;
    auto [address, fresh] = call_of_address.emplace(report->address, c.call);
    EXPECT_EQ(address->second, c.call) << c.name << ": the address of the " << address->second;
  }
}

// A closed standard handle gets the null device before anything is opened,
// so no file takes its number: the report never lands in the script, and
// the viewer's standard output is no file of the tool's either.
TEST(ToolTest, ClosedStandardHandlesGetTheNullDevice) {
  struct Case {
    std::vector<int> closed;
    const char* text;  // the text file's name
    int status;
    std::size_t lines;  // of the script
    bool reported;      // on standard output
  };
  const Case kCases[] = {
      {{1}, "missing.txt", 53, 2, false}, {{0, 1, 2}, "missing.txt", 53, 2, false}, {{2}, "missing.txt", 53, 2, true},
      {{1}, "in.txt", 0, 174, false},     {{0, 1, 2}, "in.txt", 0, 174, false},     {{0}, "kybd:", 0, 3, false},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "in.txt", "HI\r\n");
    // The handles the viewer's shell got, as its own ($$), not those of a
    // command with a redirection.
    WriteScript(dir / "viewer",
                "l=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                "echo \"$l\" > '" +
                    (dir / "LOG") + "'\n");
    ToolOptions options{dir.path()};
    options.closed = c.closed;
    testing::ToolResult r = RunGlidebar({c.text, "out.rip", "20", "1", "./viewer"}, options);
    std::string closed;
    for (int fd : c.closed) closed += std::to_string(fd) + " ";
    EXPECT_EQ(r.status, c.status) << "closed " << closed << c.text;
    EXPECT_EQ(ScriptLines(ReadFile(dir / "OUT.RIP")).size(), c.lines) << "closed " << closed << c.text;
    EXPECT_EQ(r.out.find("File not found") != std::string::npos, c.reported) << "closed " << closed << c.text;
    if (c.status != 0) continue;
    std::string log = ReadFile(dir / "LOG");
    for (int fd : c.closed) {
      std::string nth = log;
      for (int skip = 0; skip < fd; ++skip) nth = nth.substr(nth.find('\n') + 1);
      EXPECT_EQ(nth.substr(0, nth.find('\n')), "/dev/null") << "closed " << closed << "fd " << fd;
    }
  }
}

// Memory running out at any point of a real run, from the copy of a long
// command line on, ends in a numbered report, never in an abort: the
// address space is squeezed step by step from where the run goes through
// down to where the host can no longer load the program.
TEST(ToolTest, OutOfMemoryEndsInAReport) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer build needs more address space than it limits";
  TempDir dir;
  WriteFile(dir / "in.txt", "HELLO\r\n");
  // A megabyte of words: a tail too long (5) once they have been copied.
  std::vector<std::string> words = {"in.txt", "out.rip", "20", "1", "true"};
  for (int i = 0; i < 10; ++i) words.push_back(std::string(100000, 'w'));
  auto run = [&](long limit) {
    ToolOptions options{dir.path()};
    options.limits = {{RLIMIT_AS, limit}};
    return RunGlidebar(words, options);
  };
  // The least room, to 64 KiB, in which the run goes through.
  long low = 1 << 20, high = 256L << 20;
  ASSERT_EQ(run(high).status, 5);
  while (high - low > 64 * 1024) {
    long mid = (low + high) / 2;
    (run(mid).status == 5 ? high : low) = mid;
  }
  std::set<int> seen;
  for (long limit = high; limit > 0; limit -= 8 * 1024) {
    testing::ToolResult r = run(limit);
    if (r.status == 127) break;  // the host could not load the program
    const std::string at = std::to_string(limit / 1024) + " KiB: ";
    seen.insert(r.status);
    EXPECT_EQ(r.signal, 0) << at << r.err;
    EXPECT_EQ(r.err, "") << at;
    switch (r.status) {
      case 5: EXPECT_NE(r.out.find("Illegal function call"), std::string::npos) << at; break;
      case 7: EXPECT_TRUE(testing::IsLocatedReport(r.out, "Out of memory")) << at << r.out; break;
      case 14: EXPECT_TRUE(testing::IsLocatedReport(r.out, "Out of string space")) << at << r.out; break;
      case 1: EXPECT_EQ(r.out, "\r\nOut of memory\r\n") << at; break;  // no room to start
      default: ADD_FAILURE() << at << "exit status " << r.status << ": " << r.out;
    }
  }
  EXPECT_TRUE(seen.count(7)) << "no run ran out of memory copying its words";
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
