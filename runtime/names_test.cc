/*
 * Checks the path a name takes from the user's spelling to a host file or a device. CanonicalName
 * builds the full DOS name, ToHostPath finds the host file for it, and DeviceCode picks out device
 * names. The fixture then opens channels on devices over a fake system, and the last tests run the
 * whole tool to see which names it accepts, creates or reports.
 */
#include "runtime/names.h"

#include <gtest/gtest.h>

#include "runtime/channel.h"
#include "tests/fake_run.h"

namespace glidebar::runtime {
namespace {

using testing::ErrorOf;

TEST(CanonicalNameTest, Accepted) {
  struct Case {
    const char* name;
    const char* dir;
    const char* full;
  };
  // A part without a dot is split after eight characters, and the extension is cut to three:
  // "verylongname" becomes VERYLONG.NAM. Each ".." removes one directory, so two of them take A\B
  // to the root. The current directory keeps its own case, and only a to z in the name are raised.
  const Case kCases[] = {
      {"out.rip", "WORK", "C:\\WORK\\OUT.RIP"},
      {"verylongname", "WORK", "C:\\WORK\\VERYLONG.NAM"},
      {"a.text", "WORK", "C:\\WORK\\A.TEX"},
      {"..\\x", "WORK", "C:\\X"},
      {".\\OUT.RIP", "WORK", "C:\\WORK\\OUT.RIP"},
      {"sub/file.txt", "WORK", "C:\\WORK\\SUB/FILE.TXT"},
      {"\\abs\\f", "WORK", "C:\\ABS\\F"},
      {"c:rel", "WORK", "C:\\WORK\\REL"},
      {"d:\\x", "WORK", "D:\\X"},
      {"out.rip", "", "C:\\OUT.RIP"},
      {"out.rip", "work\\Mixed.Case", "C:\\work\\Mixed.Case\\OUT.RIP"},
      {"a b", "WORK", "C:\\WORK\\A B"},
      {"x.", "WORK", "C:\\WORK\\X."},
      {"abcdefgh.ijk", "WORK", "C:\\WORK\\ABCDEFGH.IJK"},
      {"abcdefghi", "WORK", "C:\\WORK\\ABCDEFGH.I"},
      {"dir*\\f", "WORK", "C:\\WORK\\DIR*\\F"},
      {"\xE9t\xE9", "WORK", "C:\\WORK\\\xE9T\xE9"},
      {"..\\..\\x", "A\\B", "C:\\X"},
  };
  for (const Case& c : kCases) {
    CanonicalResult r = CanonicalName(c.name, c.dir);
    EXPECT_EQ(r.error, 0) << c.name;
    EXPECT_EQ(r.full_name, c.full) << c.name;
  }
}

TEST(CanonicalNameTest, Refused) {
  struct Case {
    std::string name;
    std::uint16_t error;
  };
  // Error 64 is a bad name and 68 a drive that can't be used this way. "..\..\x" fails here
  // because WORK is only one level deep, and "a.textx.y" because a second dot is refused even
  // beyond the three kept extension characters.
  std::vector<Case> cases = {
      {"mylongfile.txt", 64}, {"a.b.c", 64}, {".hidden", 64}, {"a<b", 64},
      {"a*.txt", 64},         {"a?", 64},    {"...", 64},     {"..x", 64},
      {"..\\..\\x", 64},      {"\\..", 64},  {"SCRNX:", 64},  {"SCR:", 64},
      {"d:rel", 68},          {"a\tb", 64},  {"a.textx.y", 64},
  };
  for (char c : std::string("\"+,:;<=>[]|")) cases.push_back({std::string("ab") + c, 64});
  cases.push_back({"a:", 68});  // a drive letter, not a refused colon
  for (int c = 1; c < 0x20; ++c) cases.push_back({std::string("a") + char(c), 64});
  // 129 characters are the limit: "C:\WORK\", 12 parts of "ABCDEFGH\" and 5.
  std::string deep;
  for (int i = 0; i < 13; ++i) deep += "ABCDEFGH\\";
  // The 8 characters of "C:\WORK\", 13 * 9 = 117 of directories and the 4 of "ABCD" make 129. One
  // more letter makes 130 and is refused.
  EXPECT_EQ(CanonicalName(deep + "ABCD", "WORK").full_name.size(), 129u);
  cases.push_back({deep + "ABCDE", 64});
  for (const Case& c : cases) EXPECT_EQ(CanonicalName(c.name, "WORK").error, c.error) << c.name;
}

// Case does not matter, and text after the colon, such as the COM1 settings, does not change the
// code. With the colon at another place the result is nullopt, even for "NUL:".
TEST(DeviceCodeTest, FiveCharactersWithAColonAtTheFifth) {
  EXPECT_EQ(DeviceCode("SCRN:"), device::kScrn);
  EXPECT_EQ(DeviceCode("kybd:"), device::kKybd);
  EXPECT_EQ(DeviceCode("COM1:9600,N,8,1"), device::kCom1);
  EXPECT_EQ(DeviceCode("Lpt3:"), device::kLpt3);
  EXPECT_EQ(DeviceCode("SCRNX:"), std::nullopt);
  EXPECT_EQ(DeviceCode("SCR:"), std::nullopt);
  EXPECT_EQ(DeviceCode("SCRN"), std::nullopt);
  EXPECT_EQ(DeviceCode("NUL:"), std::nullopt);
}

TEST(HostPathTest, MatchesPartsWithoutRegardToCase) {
  FakeOs os;
  os.AddDirectory("/work/Sub");
  os.AddFile("/work/Sub/story.txt", "x");
  os.AddFile("/work/Sub/STORY.TXT", "y");
  os.AddFile("/work/Sub/notes.TXT", "z");
  os.AddFile("/work/Sub/verylongname", "w");
  struct Case {
    const char* full;
    const char* path;
    bool missing;
  };
  // An existing file is matched by its DOS form, so VERYLONG.NAM finds verylongname. A last part
  // that matches nothing keeps the given spelling and is no error, as it may be a new file; only
  // an unmatched directory sets directory_missing.
  const Case kCases[] = {
      {"C:\\work\\SUB\\STORY.TXT", "/work/Sub/STORY.TXT", false},  // exact wins
      {"C:\\work\\SUB\\NOTES.TXT", "/work/Sub/notes.TXT", false},
      {"C:\\work\\SUB\\NEW.RIP", "/work/Sub/NEW.RIP", false},
      {"C:\\work\\NODIR\\NEW.RIP", "/work/NODIR/NEW.RIP", true},
      {"C:\\WORK/SUB\\NOTES.TXT", "/work/Sub/notes.TXT", false},
      {"C:\\work\\SUB\\VERYLONG.NAM", "/work/Sub/verylongname", false},
  };
  for (const Case& c : kCases) {
    HostPath h = ToHostPath(os, c.full);
    EXPECT_TRUE(h.mapped) << c.full;
    EXPECT_EQ(h.path, c.path) << c.full;
    EXPECT_EQ(h.directory_missing, c.missing) << c.full;
  }
  EXPECT_FALSE(ToHostPath(os, "D:\\X").mapped);
  EXPECT_EQ(DosDirectory("/work/main"), "work\\main");
  EXPECT_EQ(DosDirectory("/"), "");
}

class DeviceChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { START(run); }
  // Must stay above run, which is built from it: members are initialized in the order of
  // declaration.
  FakeOs os;
  RunState run{os, {}, {}};
};

TEST_F(DeviceChannelTest, ScreenLinesEndWithCrAloneAndConsoleWithCrLf) {
  ErrorOf(run, [&] {
    OPENCHANNEL(run, "O", 1, "SCRN:", -1);
    OPENCHANNEL(run, "O", 2, "cons:", -1);
    OPENCHANNEL(run, "R", 3, "SCRN:", -1);
    WRITELINE(run, 1, "ONE");
    WRITELINE(run, 2, "TWO");
    WRITELINE(run, 3, "THREE");
    CLOSEALL(run);
  });
  EXPECT_EQ(os.stdout_bytes, "ONE\rTWO\r\nTHREE\r");
}

TEST_F(DeviceChannelTest, KeyboardReadsStandardInputUpToCr) {
  // Only CR ends a line, so the LF after the first CR becomes the first character of the second
  // line. "D" has no CR and is ended by the end of the input.
  os.stdin_bytes = "AB\r\nC\rD";
  ErrorOf(run, [&] {
    OPENCHANNEL(run, "I", 1, "KYBD:", -1);
    EXPECT_EQ(READLINE(run, 1), "AB");
    EXPECT_EQ(READLINE(run, 1), "\nC");
    EXPECT_EQ(READLINE(run, 1), "D");
    EXPECT_EQ(ATEND(run, 1), -1);
  });
  // An error inside the lambda would skip the checks after it, so this shows that they were
  // reached.
  EXPECT_EQ(run.error_number, 0);
}

TEST_F(DeviceChannelTest, DirectionsAndMissingDevices) {
  struct Case {
    const char* mode;
    const char* name;
    std::uint16_t error;
  };
  // Here 54 means a wrong direction and 68 a device that is not there. LPT1 for input gives 54
  // although this host has no printer, so its direction is checked first; COM1 for input gives 68.
  const Case kCases[] = {
      {"O", "KYBD:", 54}, {"I", "SCRN:", 54}, {"I", "CONS:", 54}, {"I", "LPT1:", 54},
      {"O", "PIPE:", 68}, {"I", "PIPE:", 68}, {"O", "LPT2:", 68}, {"I", "COM1:1200", 68},
      {"O", "COM2:", 68}, {"O", "SCRNX:", 64},
  };
  for (const Case& c : kCases) {
    FakeOs host;
    RunState r(host, {}, {});
    START(r);
    EXPECT_EQ(ErrorOf(r, [&] { OPENCHANNEL(r, c.mode, 1, c.name, -1); }), c.error)
        << c.mode << " " << c.name;
  }
  FakeOs host;
  host.AddCharDevice("/dev/lp0", false);
  RunState r(host, {}, {});
  START(r);
  EXPECT_EQ(ErrorOf(r, [&] {
              OPENCHANNEL(r, "O", 1, "LPT1:", -1);
              WRITELINE(r, 1, "PRINTED");
              CLOSECHANNEL(r, 1);
            }),
            0);
  // PRINTED is 7 bytes, and CR LF makes 9.
  EXPECT_EQ(host.write_sizes.size(), 9u);  // one byte at a time, CR LF included
}

TEST(NamesToolTest, ExistingNamesAreFoundAndNewOnesTakeTheToolsName) {
  testing::FakeTool tool;
  tool.os.AddFile("/work/story.txt", "HI\r\n");
  EXPECT_EQ(tool.Run({"story.txt", "story.rip", "20", "1", "view"}), 0);
  EXPECT_EQ(tool.error, 0);
  EXPECT_TRUE(tool.os.HasFile("/work/STORY.RIP"));
  ASSERT_EQ(tool.os.spawns.size(), 1u);
  EXPECT_EQ(tool.os.spawns[0].argv[2], "VIEW '/work/STORY.RIP'");
}

TEST(NamesToolTest, ScreenAsTheScriptShowsItOnStandardOutput) {
  testing::FakeTool tool;
  tool.os.AddFile("/work/IN.TXT", "");
  EXPECT_EQ(tool.Run({"in.txt", "scrn:", "20", "1", "view"}), 0);
  // An empty input leaves just the form feed line, the opening line and the closing line, each
  // ended by CR alone.
  EXPECT_EQ(tool.os.stdout_bytes,
            "\f\r!|1K|*|w0010271610|c00|W00|S010F|BGY5AHS5U|Y00000100\r!|#|#|#\r");
}

TEST(NamesToolTest, RefusedNamesStopTheRun) {
  struct Case {
    const char* in;
    const char* out;
    std::uint16_t error;
    bool script_made;
  };
  // The long input name fails with 64 when OUT.RIP already exists, so the output is created before
  // the input is opened. MYLONGFI.LE is in place to show that the name is refused, not shortened
  // to that file.
  const Case kCases[] = {
      {"in.txt", "KYBD:", 54, false}, {"in.txt", "PIPE:", 68, false},
      {"in.txt", "a.b.c", 64, false}, {"mylongfile.txt", "out.rip", 64, true},
      {"in.txt", ".\\OUT.RIP", 0, true},
  };
  for (const Case& c : kCases) {
    testing::FakeTool tool;
    tool.os.AddFile("/work/IN.TXT", "");
    tool.os.AddFile("/work/MYLONGFI.LE", "");
    EXPECT_EQ(tool.Run({c.in, c.out, "20", "1", "view"}), c.error);
    EXPECT_EQ(tool.error, c.error) << c.in << " " << c.out;
    EXPECT_EQ(tool.os.HasFile("/work/OUT.RIP"), c.script_made) << c.in << " " << c.out;
  }
}

}  // namespace
}  // namespace glidebar::runtime
