// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/channel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/fake_run.h"
#include "tests/report.h"

namespace glidebar::runtime {
namespace {

using testing::ErrorOf;
using testing::FakeTool;
using testing::IsLocatedReport;
using testing::ReadFile;
using testing::RunGlidebar;
using testing::ScriptLines;
using testing::TempDir;
using testing::WriteFile;

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { START(run); }

  // Every line of a file that holds `bytes`, read while ATEND says more.
  static std::vector<std::string> LinesOf(const std::string& bytes) {
    FakeOs host;
    host.AddFile("/work/IN.TXT", bytes);
    RunState r(host, {}, {});
    START(r);
    std::vector<std::string> lines;
    std::uint16_t error = ErrorOf(r, [&] {
      OPENCHANNEL(r, "I", 35, "IN.TXT", -1);
      while (ATEND(r, 35) == 0) lines.push_back(READLINE(r, 35));
      EXPECT_EQ(ATEND(r, 35), -1);
    });
    EXPECT_EQ(error, 0);
    return lines;
  }

  FakeOs os;
  RunState run{os, {}, {}};
};

TEST_F(ChannelTest, BytesBecomeLines) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string bytes;
    V lines;
  };
  const std::string k300(300, 'q');
  const std::string k510(510, 'p');
  const Case kCases[] = {
      {"CR LF lines", "A\r\nB\r\n", {"A", "B"}},
      {"last line without end", "A\r\nB", {"A", "B"}},
      {"empty file", "", {}},
      {"Ctrl-Z first",
       "\x1A"
       "A\r\n",
       {}},
      {"CR LF then Ctrl-Z", "A\r\n\x1A", {"A"}},
      {"nothing after Ctrl-Z",
       "AB\x1A"
       "CD\r\n",
       {"AB"}},
      {"line feeds only", "A\nB\n", {"A\nB\n"}},
      {"CR CR LF", "A\r\r\nB", {"A", "", "B"}},
      {"CR after LF is a character", "A\n\rB\r\n", {"A\n\rB"}},
      {"CR after LFs", "A\n\n\rB\r\n", {"A\n\n\rB"}},
      {"NUL vanishes", std::string("A\0B\r\n", 5), {"AB"}},
      {"NUL after LF", std::string("\n\0X\r\n", 5), {"\nX"}},
      {"lone CR at the end", "A\r", {"A"}},
      {"300 bytes", k300 + "\r\n", {k300}},
      {"CR LF across the buffer's edge", k510 + "X\r\nY", {k510 + "X", "Y"}},
      {"CR at the buffer's edge, then other", k510 + "X\rY\r\n", {k510 + "X", "Y"}},
      {"tabs and high bytes", "\t\x80\xFF\r\n", {"\t\x80\xFF"}},
  };
  for (const Case& c : kCases) EXPECT_EQ(LinesOf(c.bytes), c.lines) << c.name;
}

// Line reading as the plain rules say it, a byte at a time from 512-byte
// fills: the lines, and the fills made by the end of each line and in all.
struct PlainReading {
  std::vector<std::string> lines;
  std::vector<std::size_t> fills_by_line;
  std::size_t fills = 0;
};

PlainReading ReadPlainly(const std::string& bytes) {
  PlainReading r;
  std::size_t next = 0, filled = 0;  // bytes taken, bytes the fills brought
  bool ended = false;
  auto take = [&](char& c) {
    if (ended) return false;
    if (next == filled) {
      ++r.fills;
      filled = std::min(bytes.size(), filled + 512);
      if (next == filled) return !(ended = true);
    }
    c = bytes[next++];
    if (c == '\x1A') --next, ended = true;
    return !ended;
  };
  for (char c; take(c);) {
    std::string line;
    for (bool more = true; more && c != '\r';) {
      if (c != '\0') line += c;
      if (c == '\n') {
        while ((more = take(c)) && c == '\n') line += c;
        if (more && c != '\0') line += c;
      }
      more = more && take(c);
    }
    char lf;
    if (c == '\r' && take(lf) && lf != '\n') --next;
    r.lines.push_back(line);
    r.fills_by_line.push_back(r.fills);
  }
  return r;
}

// Texts of every mix of line ends, NULs, Ctrl-Z, tabs and plain bytes, of
// lengths about the buffer's edges, read by the channel and by the plain
// rules: the same lines, each from the same reads, none made early.
TEST_F(ChannelTest, LinesAndReadsAsTheBytesOneByOne) {
  std::vector<std::string> texts;
  // Each kind of line end just before, on and just after the buffer's edge.
  const std::string kEnds[] = {"\r\n", "\r", "\n", std::string(1, '\0'), "\n\n", "\r\r", "\n\r", "\x1A"};
  for (const std::string& end : kEnds)
    for (std::size_t at : {510u, 511u, 512u, 1023u})
      texts.push_back(std::string(at - end.size() + 1, 'a') + end + "b\r\nc");
  const char kBytes[] = {'a', 'b', '\r', '\n', '\0', '\t', '\x1A', '\xFF'};
  std::uint32_t seed = 2027;
  auto random = [&](std::uint32_t n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
  while (texts.size() < 400) {
    const std::size_t length = 500 + random(1100);
    // Mostly plain bytes, so that lines run long and across the edges.
    const std::uint32_t plain = 2 + random(200);
    std::string bytes;
    while (bytes.size() < length) {
      const std::uint32_t pick = random(plain + 8);
      char c = pick < plain ? static_cast<char>('c' + pick % 20) : kBytes[pick - plain];
      if (c == '\x1A' && random(8) != 0) c = '\r';  // most texts run to their end
      bytes += c;
    }
    texts.push_back(bytes);
  }
  for (std::size_t t = 0; t < texts.size(); ++t) {
    const std::string& bytes = texts[t];
    const PlainReading plainly = ReadPlainly(bytes);
    FakeOs host;
    host.AddFile("/work/IN.TXT", bytes);
    RunState r(host, {}, {});
    START(r);
    std::vector<std::string> lines;
    std::vector<std::size_t> fills_by_line;
    EXPECT_EQ(ErrorOf(r,
                      [&] {
                        OPENCHANNEL(r, "I", 35, "IN.TXT", -1);
                        while (ATEND(r, 35) == 0) {
                          lines.push_back(READLINE(r, 35));
                          fills_by_line.push_back(host.read_sizes.size());
                        }
                      }),
              0)
        << t;
    EXPECT_EQ(lines, plainly.lines) << t;
    EXPECT_EQ(fills_by_line, plainly.fills_by_line) << t;
    EXPECT_EQ(host.read_sizes, std::vector<std::size_t>(plainly.fills, 512)) << t;
  }
}

TEST_F(ChannelTest, LinesUpToTheTextLimit) {
  EXPECT_EQ(LinesOf(std::string(32767, 'x') + "\r\n")[0].size(), 32767u);
  os.AddFile("/work/LONG.TXT", std::string(32768, 'x'));
  EXPECT_EQ(ErrorOf(run,
                    [&] {
                      OPENCHANNEL(run, "I", 1, "LONG.TXT", -1);
                      READLINE(run, 1);
                    }),
            5);
}

TEST_F(ChannelTest, ReadingPastTheEndRaises62) {
  os.AddFile("/work/IN.TXT", "A\r\n");
  EXPECT_EQ(ErrorOf(run,
                    [&] {
                      OPENCHANNEL(run, "I", 1, "IN.TXT", -1);
                      EXPECT_EQ(READLINE(run, 1), "A");
                      READLINE(run, 1);
                    }),
            62);
}

TEST_F(ChannelTest, InputReadsWholeBuffersAndAtEndCostsNoCall) {
  os.AddFile("/work/IN.TXT", std::string(1000, 'a') + "\r\n");
  ErrorOf(run, [&] {
    OPENCHANNEL(run, "I", 1, "IN.TXT", -1);
    EXPECT_EQ(ATEND(run, 1), 0);
    EXPECT_EQ(ATEND(run, 1), 0);
    EXPECT_EQ(os.read_sizes.size(), 1u);
    READLINE(run, 1);
    EXPECT_EQ(ATEND(run, 1), -1);
  });
  EXPECT_EQ(os.read_sizes, (std::vector<std::size_t>{512, 512, 512}));
}

TEST_F(ChannelTest, OutputIsWrittenIn512ByteBlocksAndTheRestAtClose) {
  ErrorOf(run, [&] {
    OPENCHANNEL(run, "O", 34, "OUT.RIP", -1);
    for (int i = 0; i < 100; ++i) WRITELINE(run, 34, std::string(20, 'a' + i % 26));
    EXPECT_EQ(os.write_sizes.size(), 4u);
    CLOSECHANNEL(run, 34);
  });
  EXPECT_EQ(os.write_sizes, (std::vector<std::size_t>{512, 512, 512, 512, 152}));
  EXPECT_EQ(os.FileContent("/work/OUT.RIP").size(), 2200u);
}

TEST_F(ChannelTest, EveryBytePassesThroughAndEachLineGetsCrLf) {
  const std::string kBytes("\x1A\0\x80\xFF\t|!\\", 8);
  ErrorOf(run, [&] {
    OPENCHANNEL(run, "o", 1, "OUT.RIP", -1);
    WRITELINE(run, 1, kBytes);
    WRITELINE(run, 1, "");
    CLOSECHANNEL(run, 1);
  });
  EXPECT_EQ(os.FileContent("/work/OUT.RIP"), kBytes + "\r\n\r\n");
}

// A block of lines, whole or its first lines, is written exactly as its
// lines one by one would be: the same bytes, the same writes, on a disk
// file, a device and the screen.
TEST_F(ChannelTest, LineBlocksWriteAsTheirLines) {
  LineBlock block;
  for (int i = 0; i < 40; ++i) block.Add(std::string(static_cast<std::size_t>(i), 'a' + i % 26) + "\x1A");
  block.Set(3, 1, '|');
  EXPECT_EQ(block.Line(3), "d|d\x1A");
  const std::size_t kLines[] = {block.size(), 7, 0, 1, block.size(), 33};
  for (const char* name : {"OUT.RIP", "\\DEV\\NULL", "SCRN:"}) {
    FakeOs one, many;
    RunState r1(one, {}, {}), r2(many, {}, {});
    START(r1);
    START(r2);
    ErrorOf(r1, [&] {
      OPENCHANNEL(r1, "O", 1, name, -1);
      for (std::size_t lines : kLines) WRITELINES(r1, 1, block, lines);
      CLOSEALL(r1);
    });
    ErrorOf(r2, [&] {
      OPENCHANNEL(r2, "O", 1, name, -1);
      for (std::size_t lines : kLines)
        for (std::size_t i = 0; i < lines; ++i) WRITELINE(r2, 1, block.Line(i));
      CLOSEALL(r2);
    });
    EXPECT_EQ(one.write_sizes, many.write_sizes) << name;
    EXPECT_EQ(one.FileContent("/work/OUT.RIP"), many.FileContent("/work/OUT.RIP")) << name;
    EXPECT_EQ(one.stdout_bytes, many.stdout_bytes) << name;
    EXPECT_EQ(r1.error_number, 0) << name;
  }
}

TEST_F(ChannelTest, OldContentIsCutAtTheFirstFlush) {
  os.AddFile("/work/LONG.RIP", std::string(5000, 'z'));
  os.AddFile("/work/EMPTY.RIP", "old");
  ErrorOf(run, [&] {
    OPENCHANNEL(run, "O", 1, "LONG.RIP", -1);
    WRITELINE(run, 1, "NEW");
    CLOSECHANNEL(run, 1);
    OPENCHANNEL(run, "O", 2, "EMPTY.RIP", -1);
    CLOSECHANNEL(run, 2);
  });
  EXPECT_EQ(os.FileContent("/work/LONG.RIP"), "NEW\r\n");
  EXPECT_EQ(os.FileContent("/work/EMPTY.RIP"), "");
}

// Reading a file that an output channel holds would read back what it
// writes: 55, and an output that has not written yet is dropped untouched.
TEST_F(ChannelTest, InputOfAFileThatAnOutputHoldsIsRefused) {
  struct Case {
    const char* name;
    int lines;          // written to the output before the input opens
    const char* input;  // the same file by another spelling
    std::size_t kept;   // bytes of the file afterwards
    bool output_open;   // after the refusal, until the end steps
  };
  const Case kCases[] = {
      {"nothing flushed yet", 2, "keep.rip", 10, false},
      {"by its host name", 2, "\\work\\Keep.rip", 10, false},
      {"already written", 40, ".\\KEEP.RIP", 40 * 22, true},
  };
  for (const Case& c : kCases) {
    FakeOs host;
    host.AddFile("/work/Keep.rip", "old line\r\n");
    RunState r(host, {}, {});
    START(r);
    EXPECT_EQ(ErrorOf(r,
                      [&] {
                        OPENCHANNEL(r, "O", 3, "KEEP.RIP", -1);
                        for (int i = 0; i < c.lines; ++i) WRITELINE(r, 3, std::string(20, 'w'));
                        OPENCHANNEL(r, "I", 4, c.input, -1);
                      }),
              55)
        << c.name;
    EXPECT_EQ(host.FileContent("/work/Keep.rip").size(), c.kept) << c.name;
    if (!c.output_open) {
      EXPECT_EQ(host.FileContent("/work/Keep.rip"), "old line\r\n") << c.name;
    }
    EXPECT_EQ(host.truncates, c.output_open ? 1 : 0) << c.name;
    EXPECT_EQ(host.OpenHandles(), 0) << c.name;
  }
}

TEST_F(ChannelTest, OpenChecksInTheirOrder) {
  struct Case {
    const char* mode;
    long number;
    const char* name;
    long record_length;
    std::uint16_t error;
  };
  const Case kCases[] = {
      {"", 1, "A", -1, 54},         {"X", 1, "A", -1, 54},
      {"O", 0, "", -1, 52},         {"O", 1, "", -1, 52},
      {"O", 0, "A", -1, 52},        {"O", 256, "A", -1, 52},
      {"O", -1, "A", -1, 52},       {"O", 1, "A", 0, 5},
      {"O", 1, "A", -2, 5},         {"I", 1, "MISSING.TXT", -1, 53},
      {"I", 1, "NODIR\\X", -1, 76}, {"O", 1, "NODIR\\X", -1, 76},
      {"O", 0, "A*", -1, 64},       {"R", 1, "A", -1, 73},
      {"o", 1, "NEW.RIP", 128, 0},  {"Output", 1, "NEW.RIP", -1, 0},
  };
  for (const Case& c : kCases) {
    FakeOs host;
    RunState r(host, {}, {});
    START(r);
    EXPECT_EQ(ErrorOf(r, [&] { OPENCHANNEL(r, c.mode, c.number, c.name, c.record_length); }), c.error)
        << '"' << c.mode << "\" " << c.number << " \"" << c.name << "\" " << c.record_length;
  }
}

TEST_F(ChannelTest, AlreadyOpenChecks) {
  os.AddFile("/work/IN.TXT", "A\r\n");
  EXPECT_EQ(ErrorOf(run,
                    [&] {
                      OPENCHANNEL(run, "I", 1, "IN.TXT", -1);
                      OPENCHANNEL(run, "I", 2, "IN.TXT", -1);  // input may share a file
                      OPENCHANNEL(run, "O", 3, "OUT.RIP", -1);
                      OPENCHANNEL(run, "I", 1, "OTHER.TXT", -1);
                    }),
            55);
  FakeOs host;
  RunState r(host, {}, {});
  START(r);
  EXPECT_EQ(ErrorOf(r,
                    [&] {
                      OPENCHANNEL(r, "O", 1, "out.rip", -1);
                      OPENCHANNEL(r, "O", 2, ".\\OUT.RIP", -1);
                    }),
            55);
}

TEST_F(ChannelTest, OperationsOnTheWrongChannel) {
  struct Case {
    const char* name;
    std::function<void(RunState&)> call;
    std::uint16_t error;
  };
  const Case kCases[] = {
      {"write to input", [](RunState& r) { WRITELINE(r, 1, "x"); }, 54},
      {"read from output", [](RunState& r) { READLINE(r, 2); }, 62},
      {"end test of output", [](RunState& r) { ATEND(r, 2); }, 54},
      {"write to a closed number", [](RunState& r) { WRITELINE(r, 9, "x"); }, 52},
      {"read from a closed number", [](RunState& r) { READLINE(r, 9); }, 52},
      {"end test of a closed number", [](RunState& r) { ATEND(r, 9); }, 52},
      {"write to number 0", [](RunState& r) { WRITELINE(r, 0, "x"); }, 52},
      {"close a closed number", [](RunState& r) { CLOSECHANNEL(r, 9); }, 0},
  };
  for (const Case& c : kCases) {
    FakeOs host;
    host.AddFile("/work/IN.TXT", "A\r\n");
    RunState r(host, {}, {});
    START(r);
    EXPECT_EQ(ErrorOf(r,
                      [&] {
                        OPENCHANNEL(r, "I", 1, "IN.TXT", -1);
                        OPENCHANNEL(r, "O", 2, "OUT.RIP", -1);
                        c.call(r);
                      }),
              c.error)
        << c.name;
  }
}

TEST_F(ChannelTest, HostRefusalsBecomeErrorNumbers) {
  struct Case {
    int host_error;
    std::uint16_t input, output;
  };
  const Case kCases[] = {
      {EACCES, 75, 75}, {EPERM, 75, 75},  {EROFS, 75, 75},   {EBUSY, 70, 70}, {ETXTBSY, 70, 70},
      {EMFILE, 53, 67}, {ENFILE, 53, 67}, {ENOTDIR, 76, 76}, {EIO, 57, 57},   {ELOOP, 53, 67},
  };
  for (const Case& c : kCases) {
    for (bool output : {false, true}) {
      FakeOs host;
      host.AddFile("/work/F.TXT", "x");
      host.open_errors["/work/F.TXT"] = c.host_error;
      RunState r(host, {}, {});
      START(r);
      EXPECT_EQ(ErrorOf(r, [&] { OPENCHANNEL(r, output ? "O" : "I", 1, "F.TXT", -1); }), output ? c.output : c.input)
          << std::strerror(c.host_error) << (output ? " output" : " input");
    }
  }
  const std::pair<int, std::uint16_t> kCreate[] = {{ENOSPC, 67}, {EACCES, 75}, {EROFS, 75}, {EDQUOT, 67}, {EIO, 57}};
  for (auto [host_error, error] : kCreate) {
    FakeOs host;
    host.create_error = host_error;
    RunState r(host, {}, {});
    START(r);
    EXPECT_EQ(ErrorOf(r, [&] { OPENCHANNEL(r, "O", 1, "NEW.RIP", -1); }), error) << std::strerror(host_error);
  }
  FakeOs host;
  host.max_handles = 0;
  host.AddFile("/work/F.TXT", "x");
  RunState r(host, {}, {});
  START(r);
  EXPECT_EQ(ErrorOf(r, [&] { OPENCHANNEL(r, "I", 1, "F.TXT", -1); }), 53);
}

// A failing flush frees the channel before the report, and the file keeps
// exactly what reached the disk.
TEST_F(ChannelTest, WriteFailures) {
  struct Case {
    const char* name;
    long disk_room;
    int fail_at;
    int host_error;
    std::uint16_t error;
    std::size_t kept;
  };
  const Case kCases[] = {
      {"disk full at the first flush", 0, 0, 0, 61, 0},
      {"short write at a later flush", 700, 0, 0, 61, 700},
      {"ENOSPC at the third write", -1, 3, ENOSPC, 61, 1024},
      {"EDQUOT", -1, 2, EDQUOT, 61, 512},
      {"EFBIG", -1, 1, EFBIG, 61, 0},
      {"refused write", -1, 2, EACCES, 75, 512},
      {"locked", -1, 2, EBUSY, 70, 512},
      {"I/O error", -1, 1, EIO, 57, 0},
  };
  // The same lines one by one, and as blocks, whose whole buffers' worths
  // go to the host without a copy.
  LineBlock block;
  for (int i = 0; i < 50; ++i) block.Add(std::string(30, 'w'));
  for (const Case& c : kCases) {
    for (bool blocks : {false, true}) {
      FakeOs host;
      host.disk_room = c.disk_room;
      host.fail_write_at = c.fail_at;
      host.fail_write_error = c.host_error;
      RunState r(host, {}, {});
      START(r);
      const std::string what = std::string(c.name) + (blocks ? ", blocks" : "");
      EXPECT_EQ(ErrorOf(r,
                        [&] {
                          OPENCHANNEL(r, "O", 1, "OUT.RIP", -1);
                          for (int i = 0; i < 4; ++i) {
                            if (blocks) WRITELINES(r, 1, block, block.size());
                            for (int k = 0; k < 50 && !blocks; ++k) WRITELINE(r, 1, block.Line(0));
                          }
                          CLOSECHANNEL(r, 1);
                        }),
                c.error)
          << what;
      EXPECT_EQ(host.FileContent("/work/OUT.RIP").size(), c.kept) << what;
      EXPECT_EQ(host.OpenHandles(), 0) << what;
    }
  }
}

TEST_F(ChannelTest, ReadFailures) {
  const std::pair<int, std::uint16_t> kCases[] = {{EACCES, 75}, {EBUSY, 70}, {EIO, 57}, {EISDIR, 75}};
  for (auto [host_error, error] : kCases) {
    FakeOs host;
    host.AddFile("/work/IN.TXT", "A\r\n");
    host.fail_read_at = 1;
    host.fail_read_error = host_error;
    RunState r(host, {}, {});
    START(r);
    EXPECT_EQ(ErrorOf(r,
                      [&] {
                        OPENCHANNEL(r, "I", 1, "IN.TXT", -1);
                        ATEND(r, 1);
                      }),
              error)
        << std::strerror(host_error);
  }
}

TEST_F(ChannelTest, CharacterDevicesGetEachLineAtOnceWithoutCtrlZ) {
  os.AddCharDevice("/dev/tty9", true);
  ErrorOf(run, [&] {
    OPENCHANNEL(run, "O", 1, "\\DEV\\NULL", -1);
    WRITELINE(run, 1,
              "A\x1A"
              "B");
    EXPECT_EQ(os.write_sizes.size(), 4u);  // A, B, CR, LF one byte at a time
    OPENCHANNEL(run, "O", 2, "\\dev\\tty9", -1);
    EXPECT_EQ(os.raw_paths, std::vector<std::string>{"/dev/tty9"});
    CLOSECHANNEL(run, 2);
    EXPECT_EQ(os.restored_paths, std::vector<std::string>{"/dev/tty9"});
  });
  EXPECT_EQ(os.write_sizes, std::vector<std::size_t>(4, 1));
  FakeOs host;
  host.AddCharDevice("/dev/tty9", true);
  host.raw_error = EIO;
  RunState r(host, {}, {});
  START(r);
  EXPECT_EQ(ErrorOf(r, [&] { OPENCHANNEL(r, "O", 1, "\\DEV\\TTY9", -1); }), 57);
  EXPECT_EQ(host.OpenHandles(), 0);
}

// What may stand behind a printer or serial port's host path.
enum class StandIn { kPlainFile, kFifo, kCharDevice };

void AddStandIn(FakeOs& host, const std::string& path, StandIn kind, const std::string& content = "") {
  if (kind == StandIn::kPlainFile) host.AddFile(path, content);
  if (kind == StandIn::kFifo) host.AddFifo(path);
  if (kind == StandIn::kCharDevice) host.AddCharDevice(path, false);
}

// A plain file or a FIFO behind a printer or serial port (a test rig, a
// spooler) is buffered like a disk file and flushed at its close and by
// the end steps after a report: it gets every byte a disk file gets, with
// the device's own line end.
TEST(ChannelToolTest, AFileOrFifoBehindADeviceGetsEveryLine) {
  struct Device {
    const char* name;
    const char* host;
    bool cr_alone;
  };
  const Device kDevices[] = {{"lpt1:", "/dev/lp0", false}, {"LPT3:", "/dev/lp2", false}, {"com2:", "/dev/ttyS1", true}};
  for (const char* text : {"in.txt", "missing.txt"}) {
    FakeTool disk;
    disk.os.AddFile("/work/IN.TXT", "HI\r\n");
    const int status = disk.Run({text, "out.rip", "20", "1", "view"});
    const std::string script = disk.os.FileContent("/work/OUT.RIP");
    // The whole script, or the form feed and the opening line before the
    // report.
    ASSERT_EQ(script.size(), std::string(text) == "in.txt" ? 3030u : 57u) << text;
    for (const Device& d : kDevices) {
      std::string expected = script;
      for (std::size_t at = 0; d.cr_alone && (at = expected.find("\r\n", at)) != std::string::npos; ++at)
        expected.erase(at + 1, 1);
      for (const StandIn kind : {StandIn::kPlainFile, StandIn::kFifo}) {
        FakeTool tool;
        tool.os.AddFile("/work/IN.TXT", "HI\r\n");
        AddStandIn(tool.os, d.host, kind, "old bytes");
        const std::string what = std::string(text) + " to " + d.name + (kind == StandIn::kFifo ? " (FIFO)" : "");
        EXPECT_EQ(tool.Run({text, d.name, "20", "1", "view"}), status) << what;
        EXPECT_EQ(tool.os.FileContent(d.host), expected) << what;
        EXPECT_EQ(tool.os.spawns.size(), disk.os.spawns.size()) << what;
        EXPECT_EQ(tool.os.OpenHandles(), 0) << what;
      }
    }
  }
}

// The file behind a serial port that is also read, through the port or
// by its disk name, would be read back as it is written, without end: 55,
// with the file as it was and no viewer. A real port is read and written.
TEST(ChannelToolTest, TextAndScriptTheSameFileBehindADevice) {
  struct Case {
    const char* text;
    const char* script;
    StandIn kind;
    int status;
  };
  const Case kCases[] = {
      {"com1:", "com1:", StandIn::kPlainFile, 55},        {"com1:", "com1:", StandIn::kFifo, 55},
      {"\\dev\\ttyS0", "COM1:", StandIn::kPlainFile, 55}, {"com1:", "/DEV/TTYS0", StandIn::kPlainFile, 55},
      {"com1:", "/dev/ttys0", StandIn::kFifo, 55},        {"com1:", "com1:", StandIn::kCharDevice, 0},
  };
  for (const Case& c : kCases) {
    FakeTool tool;
    tool.os.disk_room = 1 << 20;  // should the text be read back, the run ends at 1 MB
    const std::string old = c.kind == StandIn::kPlainFile ? "OLD\r\n" : "";
    AddStandIn(tool.os, "/dev/ttyS0", c.kind, old);
    const std::string what = std::string(c.text) + " and " + c.script;
    EXPECT_EQ(tool.Run({c.text, c.script, "20", "1", "view"}), c.status) << what;
    EXPECT_EQ(tool.os.spawns.size(), c.status == 0 ? 1u : 0u) << what;
    if (c.kind != StandIn::kCharDevice) {
      EXPECT_EQ(tool.os.FileContent("/dev/ttyS0"), old) << what;
    }
    EXPECT_EQ(tool.os.OpenHandles(), 0) << what;
  }
}

TEST(ChannelToolTest, DiskFullThroughTheToolKeepsTheFlushedBytes) {
  FakeTool full, whole;
  full.os.AddFile("/work/IN.TXT", "HELLO\r\n");
  whole.os.AddFile("/work/IN.TXT", "HELLO\r\n");
  full.os.disk_room = 2000;
  EXPECT_EQ(full.Run({"in.txt", "out.rip", "20", "3", "view"}), 61);
  EXPECT_EQ(full.error, 61);
  EXPECT_TRUE(full.os.spawns.empty());
  whole.Run({"in.txt", "out.rip", "20", "3", "view"});
  EXPECT_EQ(full.os.FileContent("/work/OUT.RIP"), whole.os.FileContent("/work/OUT.RIP").substr(0, 2000));
}

// The characters of the text's groups (after the banner) in a script.
std::string ShownText(const std::vector<std::string>& lines) {
  std::string shown;
  int groups = 0;
  for (const std::string& line : lines) {
    if (line.rfind("!|@H8", 0) == 0 && ++groups > 54) shown += line[7];
  }
  return shown;
}

TEST(ChannelToolTest, TextBytesThroughTheRealTool) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string shown;  // each line with its appended blank
  };
  const Case kCases[] = {
      {"CR LF", "A\r\nB\r\n", "A B "},
      {"no final line end", "A\r\nB", "A B "},
      {"Ctrl-Z ends the text",
       "AB\x1A"
       "CD\r\n",
       "AB "},
      {"lone LF stays", "A\nB\n", "A\nB\n "},
      {"CR CR LF", "A\r\r\nB", "A  B "},
      {"NUL vanishes", std::string("A\0B\r\n", 5), "AB "},
      {"high bytes", "\x80\xFF|\r\n", "\x80\xFF| "},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "in.txt", c.bytes);
    testing::ToolResult r = RunGlidebar({"in.txt", "out.rip", "20", "1", "true"}, {dir.path()});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(ShownText(ScriptLines(ReadFile(dir / "OUT.RIP"))), c.shown) << c.name;
  }
}

// The result of a system call in a line of strace's log ("...) = 3", the
// "=" set in a column on a short line), or "" when the call failed or the
// line holds none.
std::string CallResult(const std::string& line) {
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return "";
  std::size_t at = line.find_first_not_of(' ', close + 1);
  if (at == std::string::npos || line.compare(at, 2, "= ") != 0) return "";
  std::size_t end = at += 2;
  while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
  return line.substr(at, end - at);
}

// The text's lines (each ending in CR LF) and the bytes of each that the
// crawl shows, NULs left out.
struct TextLines {
  std::string bytes;
  std::vector<std::size_t> starts, shown;
  void Add(const std::string& line) {
    starts.push_back(bytes.size());
    bytes += line + "\r\n";
    shown.push_back(line.size() - static_cast<std::size_t>(std::count(line.begin(), line.end(), '\0')));
  }
};

// The script's writes and the text's reads, in their order, as the tool's
// lines say they fall: the text is read 512 bytes at a time, each fill when
// its first byte is needed, that is while the line holding it (with its
// line end) is read, after every group of the lines before it, and the
// first before the banner, by the end test that comes before it; the script
// gets 512 bytes a write, each when its buffer is full and one more byte
// comes, and the rest at the close. Tokens: "r512=512", "w512".
std::vector<std::string> ExpectedCalls(const TextLines& text, int speed) {
  const std::size_t kHead = 3 + 54, kGroup = 37 + 15 * static_cast<std::size_t>(speed);
  std::vector<std::size_t> script_before{kHead + 54 * kGroup};  // bytes before each line's groups
  for (std::size_t shown : text.shown) script_before.push_back(script_before.back() + (shown + 1) * kGroup);
  const std::size_t script = script_before.back() + 9;  // and the closing line
  std::vector<std::string> calls;
  std::size_t writes = 0;
  auto write_up_to = [&](std::size_t bytes) {
    for (; writes < (bytes == 0 ? 0 : (bytes - 1) / 512); ++writes) calls.push_back("w512");
  };
  for (std::size_t at = 0;; at += 512) {
    const auto line = static_cast<std::size_t>(std::upper_bound(text.starts.begin(), text.starts.end(), at) -
                                               text.starts.begin() - 1);
    write_up_to(at == 0 ? kHead : script_before[at < text.bytes.size() ? line : text.shown.size()]);
    const std::size_t got = at < text.bytes.size() ? std::min<std::size_t>(512, text.bytes.size() - at) : 0;
    calls.push_back("r512=" + std::to_string(got));
    if (got == 0) break;
  }
  write_up_to(script);
  calls.push_back("w" + std::to_string(script - 512 * writes));
  return calls;
}

// Calls with each run of the same call as one, "w512 x55", for a message
// that can be read.
std::vector<std::string> Runs(const std::vector<std::string>& calls) {
  std::vector<std::string> runs;
  for (std::size_t i = 0, n; i < calls.size(); i += n) {
    for (n = 1; i + n < calls.size() && calls[i + n] == calls[i];) ++n;
    runs.push_back(calls[i] + " x" + std::to_string(n));
  }
  return runs;
}

// The reads of the text and writes of the script in a line of strace's
// log, as ExpectedCalls gives them; "" for any other line.
std::string FileCall(const std::string& line, std::string& text_fd, std::string& script_fd) {
  const std::string result = CallResult(line);
  if (line.find("/in.txt\"") != std::string::npos) text_fd = result;
  if (line.find("/OUT.RIP\"") != std::string::npos) script_fd = result;
  if (result.empty()) return "";
  const std::size_t end = line.rfind(')'), size_at = line.rfind(", ", end) + 2;
  const std::string size = line.substr(size_at, end - size_at);
  if (!text_fd.empty() && line.rfind("read(" + text_fd + ", ", 0) == 0) return "r" + size + "=" + result;
  if (!script_fd.empty() && line.rfind("write(" + script_fd + ", ", 0) == 0) return "w" + result;
  return "";
}

// Every read of the text and write of the script, in its place, through
// the real tool (its own calls, not the viewer's): the text's line ends fall on the fills' edges in each way
// (the first byte of a line, its LF, its CR, a NUL inside it).
TEST(ChannelToolTest, TextReadsAndScriptWritesInTheirOrder) {
  if (::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
  TextLines text;
  text.Add(std::string(510, 'a'));                                // the next line starts at 512
  text.Add(std::string(511, 'b'));                                // its LF at 1024
  text.Add(std::string(511, 'c'));                                // its CR at 1536
  text.Add(std::string(510, 'd') + std::string(1, '\0') + "ee");  // the NUL at 2048
  for (std::size_t i = 0; i < 40; ++i) text.Add(std::string(i * 53 % 97, static_cast<char>('f' + i % 20)));
  ASSERT_EQ(text.bytes.substr(1022, 3), "b\r\n");
  ASSERT_EQ(text.bytes.substr(1535, 3), "c\r\n");
  ASSERT_EQ(text.bytes[2048], '\0');
  TempDir dir;
  WriteFile(dir / "in.txt", text.bytes);
  for (int speed : {1, 3, 20}) {
    // The leak checker of a sanitizer build cannot run under ptrace.
    const std::string cmd = "cd '" + dir.path() +
                            "' && ASAN_OPTIONS=detect_leaks=0 strace -qq -e trace=openat,creat,open,read,write "
                            "-o trace.log '" +
                            GLIDEBAR_BINARY + "' in.txt out.rip 20 " + std::to_string(speed) + " true >/dev/null 2>&1";
    ASSERT_EQ(::system(cmd.c_str()), 0);
    std::ifstream trace(dir / "trace.log");
    std::string text_fd, script_fd;
    std::vector<std::string> calls;
    for (std::string line; std::getline(trace, line);) {
      std::string call = FileCall(line, text_fd, script_fd);
      if (!call.empty()) calls.push_back(call);
    }
    EXPECT_EQ(Runs(calls), Runs(ExpectedCalls(text, speed))) << "SPEED " << speed;
    std::size_t written = 0;
    for (const std::string& call : calls) written += call[0] == 'w' ? std::stoul(call.substr(1)) : 0;
    EXPECT_EQ(written, ReadFile(dir / "OUT.RIP").size()) << "SPEED " << speed;
  }
}

// A file-size limit cuts the script where it stands, as a full disk does,
// and never kills the tool: a write cut short, or refused at the limit.
TEST(ChannelToolTest, FileSizeLimitIsARefusedWrite) {
  TempDir dir;
  WriteFile(dir / "in.txt", "HELLO\r\nWORLD\r\n");
  ASSERT_EQ(RunGlidebar({"in.txt", "whole.rip", "20", "3", "true"}, {dir.path()}).status, 0);
  const std::string whole = ReadFile(dir / "WHOLE.RIP");
  for (long limit : {1000L, 1024L, 4096L}) {
    testing::ToolOptions options{dir.path()};
    options.limits = {{RLIMIT_FSIZE, limit}};
    testing::ToolResult r = RunGlidebar({"in.txt", "out.rip", "20", "3", "true"}, options);
    EXPECT_EQ(r.signal, 0) << limit;
    EXPECT_EQ(r.status, 61) << limit;
    EXPECT_TRUE(IsLocatedReport(r.out, "Disk full")) << limit << ": " << r.out;
    EXPECT_EQ(ReadFile(dir / "OUT.RIP"), whole.substr(0, static_cast<std::size_t>(limit))) << limit;
  }
}

// The text file and the script are one file, under any of its names: the
// run stops before the script is cut, and the text stays byte for byte.
TEST(ChannelToolTest, TextAndScriptTheSameFile) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 100; ++i) text += "THE SAME FILE, LINE " + std::to_string(i) + "\r\n";
  WriteFile(dir / "story.txt", text);
  ASSERT_EQ(::link((dir / "story.txt").c_str(), (dir / "hard.txt").c_str()), 0);
  ASSERT_EQ(::symlink("story.txt", (dir / "soft.txt").c_str()), 0);
  testing::WriteScript(dir / "viewer", "touch '" + (dir / "VIEWED") + "'\n");
  const char* kScripts[] = {"story.txt", "STORY.TXT", ".\\story.txt", "hard.txt", "soft.txt"};
  std::vector<std::string> names(std::begin(kScripts), std::end(kScripts));
  names.push_back(dir / "story.txt");
  for (const std::string& script : names) {
    testing::ToolOptions options{dir.path()};
    // Should the text be read back as it is written, the run ends at 1 MB.
    options.limits = {{RLIMIT_FSIZE, 1 << 20}};
    testing::ToolResult r = RunGlidebar({"story.txt", script, "20", "1", "./viewer"}, options);
    EXPECT_EQ(r.status, 55) << script << ": " << r.out;
    EXPECT_NE(r.out.find("File already open"), std::string::npos) << script;
    EXPECT_EQ(ReadFile(dir / "story.txt"), text) << script;
    EXPECT_FALSE(testing::FileExists(dir / "VIEWED")) << script;
  }
  // The text read from the keyboard device, whose standard input is the
  // script itself.
  testing::ToolOptions options{dir.path()};
  options.limits = {{RLIMIT_FSIZE, 1 << 20}};
  testing::ToolResult r = testing::RunProgram(
      "/bin/sh", {"-c", "exec \"$0\" kybd: story.txt 20 1 ./viewer < story.txt", GLIDEBAR_BINARY}, options);
  EXPECT_EQ(r.status, 55) << r.out;
  EXPECT_NE(r.out.find("File already open"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir / "story.txt"), text);
  EXPECT_FALSE(testing::FileExists(dir / "VIEWED"));
}

// A script open for output is locked: a second run writing it at the same
// time stops before it cuts anything, and the lock ends with the channel.
TEST(ChannelToolTest, AScriptBeingWrittenIsLocked) {
  TempDir dir;
  WriteFile(dir / "in.txt", "SECOND\r\n");
  ASSERT_EQ(::mkfifo((dir / "feed").c_str(), 0600), 0);
  testing::WriteScript(dir / "viewer", "flock -n \"$1\" true && echo free > '" + (dir / "LOG") + "'\n");
  // The first run opens the script, then waits for its text on the FIFO.
  testing::ToolResult first;
  std::thread run_first([&] { first = RunGlidebar({"feed", "out.rip", "20", "1", "./viewer"}, {dir.path()}); });
  bool locked = false;
  for (int i = 0; i < 500 && !locked; ++i) {
    int fd = ::open((dir / "OUT.RIP").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      ::close(fd);
    }
    if (!locked) ::usleep(10 * 1000);
  }
  EXPECT_TRUE(locked) << "the script being written is not locked";
  testing::ToolResult second = RunGlidebar({"in.txt", "out.rip", "20", "1", "./viewer"}, {dir.path()});
  EXPECT_EQ(second.status, 70) << second.out;
  EXPECT_NE(second.out.find("Permission denied"), std::string::npos) << second.out;
  // The first run's text, once it reads (never blocking, should it be gone).
  for (int i = 0; i < 500; ++i) {
    int fd = ::open((dir / "feed").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, "FIRST\r\n", 7), 7);
      ::close(fd);
      break;
    }
    ::usleep(10 * 1000);
  }
  run_first.join();
  EXPECT_EQ(first.status, 0) << first.out;
  WriteFile(dir / "first.txt", "FIRST\r\n");
  ASSERT_EQ(RunGlidebar({"first.txt", "alone.rip", "20", "1", "true"}, {dir.path()}).status, 0);
  EXPECT_EQ(ReadFile(dir / "OUT.RIP"), ReadFile(dir / "ALONE.RIP")) << "the first run's script";
  EXPECT_EQ(ReadFile(dir / "LOG"), "free\n") << "the lock outlives the channel";
}

// A file without a write permission bit is read-only, also for root.
TEST(ChannelToolTest, ReadOnlyScriptIsRefused) {
  struct Case {
    mode_t mode;
    int status;
  };
  const Case kCases[] = {{0444, 75}, {0400, 75}, {0000, 75}, {0555, 75}, {0644, 0}, {0200, 0}};
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "in.txt", "HI\r\n");
    WriteFile(dir / "OUT.RIP", "OLD");
    ASSERT_EQ(::chmod((dir / "OUT.RIP").c_str(), c.mode), 0);
    testing::ToolResult r = RunGlidebar({"in.txt", "out.rip", "20", "1", "true"}, {dir.path()});
    EXPECT_EQ(r.status, c.status) << std::oct << c.mode << ": " << r.out;
    if (c.status != 0) {
      EXPECT_NE(r.out.find("Path/File access error"), std::string::npos) << std::oct << c.mode;
      EXPECT_EQ(ReadFile(dir / "OUT.RIP"), "OLD") << std::oct << c.mode;
    } else {
      EXPECT_EQ(ScriptLines(ReadFile(dir / "OUT.RIP")).size(), 174u) << std::oct << c.mode;
    }
  }
}

// A real full disk: a tmpfs of 16 KiB receives the script.
TEST(ChannelToolTest, RealDiskFull) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
  TempDir dir, mnt;
  if (::mount("tmpfs", mnt.path().c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  std::string text;
  for (int i = 0; i < 200; ++i) text += "THE QUICK BROWN FOX\r\n";
  WriteFile(dir / "in.txt", text);
  testing::WriteScript(dir / "viewer", "touch '" + (dir / "VIEWED") + "'\n");
  testing::ToolResult r = RunGlidebar({dir / "in.txt", mnt / "out.rip", "20", "3", dir / "viewer"}, {dir.path()});
  testing::ToolResult whole = RunGlidebar({dir / "in.txt", dir / "whole.rip", "20", "3", "true"}, {dir.path()});
  std::string kept = ReadFile(mnt / "OUT.RIP");
  ::umount(mnt.path().c_str());
  EXPECT_EQ(r.status, 61);
  EXPECT_TRUE(IsLocatedReport(r.out, "Disk full")) << r.out;
  EXPECT_FALSE(testing::FileExists(dir / "VIEWED"));
  std::string full = ReadFile(dir / "WHOLE.RIP");
  ASSERT_GT(full.size(), 16384u);
  EXPECT_GE(kept.size(), 8192u);
  EXPECT_EQ(kept, full.substr(0, kept.size()));
}

}  // namespace
}  // namespace glidebar::runtime
