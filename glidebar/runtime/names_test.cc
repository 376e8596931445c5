// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/names.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "glidebar/runtime/channel.h"
#include "tests/fake_run.h"

namespace glidebar::runtime {
namespace {

using testing::ErrorOf;
using testing::TempDir;
using testing::WriteFile;

// Checks the name rules at three levels: CanonicalName, DeviceCode and DosDirectory as plain
// functions, ToHostPath and the device channels against a FakeOs, and whole runs through FakeTool
// or RunGlidebar. Many tests walk a table and put the case into the failure message. The whole
// runs add what the functions alone cannot show: which error number stops a run, and how much of
// the script exists by then. In the runs that count lines, a finished script has 174 of them, and
// one whose text could not be opened has two.
TEST(CanonicalNameTest, Accepted) {
  struct Case {
    const char* name;
    // The current directory in the form DosDirectory gives: no drive, no leading backslash, and
    // empty for the root.
    const char* dir;
    const char* full;
  };
  // A part without a dot is split after eight characters: "verylongname" gives VERYLONG and NAM,
  // and its last letter is dropped. Only typed parts change to upper case, so the directory
  // "work\Mixed.Case" stays as it is, and so do bytes outside a to z such as \xE9. A star passes
  // in a directory part, though the last part may not hold one.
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
    // Owns its characters, because the loops below build some names at run time and a plain
    // pointer to them would dangle.
    std::string name;
    std::uint16_t error;
  };
  // The current directory is WORK for all of these. "..\..\x" therefore climbs above the root and
  // is refused, while the same name from A\B is accepted as C:\X. A part with a dot is not split
  // to make it fit: "mylongfile.txt" has ten characters before its dot and fails.
  std::vector<Case> cases = {
      {"mylongfile.txt", 64},
      {"a.b.c", 64},
      {".hidden", 64},
      {"a<b", 64},
      {"a*.txt", 64},
      {"a?", 64},
      {"...", 64},
      {"..x", 64},
      {"..\\..\\x", 64},
      {"\\..", 64},
      {"SCRNX:", 64},
      {"SCR:", 64},
      {"d:rel", 68},
      {"a\tb", 64},
      {"a.textx.y", 64},
      // Every character typed counts, also those that the shortening drops.
      {"out.rip*", 64},
      {"thr.rip|x", 64},
      {"abcdefghijk?", 64},
      {"a.txt<", 64},
      {"verylongname.x\x01", 64},
      // A last part that is empty names no file.
      {"new\\", 64},
      {"in.txt\\", 64},
      {"\\", 64},
      {"c:", 64},
      {"sub/", 64},
      {"..\\", 64},
  };
  // Two letters stand in front so that the colon is neither behind a drive letter nor in the fifth
  // place of a device name.
  for (char c : std::string("\"+,:;<=>[]|")) cases.push_back({std::string("ab") + c, 64});
  cases.push_back({"a:", 68});  // a drive letter, not a refused colon
  for (int c = 1; c < 0x20; ++c) cases.push_back({std::string("a") + char(c), 64});
  // 129 characters are the limit: "C:\WORK\", 12 parts of "ABCDEFGH\" and 5.
  std::string deep;
  // "C:\WORK\" takes 8 characters and 13 parts of 9 take 117, which makes 125. Four more reach
  // exactly 129 and are accepted; five make 130 and are refused.
  for (int i = 0; i < 13; ++i) deep += "ABCDEFGH\\";
  EXPECT_EQ(CanonicalName(deep + "ABCD", "WORK").full_name.size(), 129u);
  cases.push_back({deep + "ABCDE", 64});
  for (const Case& c : cases) EXPECT_EQ(CanonicalName(c.name, "WORK").error, c.error) << c.name;
}

// Without a current directory a relative name has no drive directory to
// go by; an absolute one still stands.
TEST(CanonicalNameTest, NoCurrentDirectory) {
  // Naming drive C does not help in the next case: "c:out.rip" is still relative to that drive's
  // current directory. Only a leading backslash does without it.
  EXPECT_EQ(CanonicalName("out.rip", std::nullopt).error, 68);
  EXPECT_EQ(CanonicalName("c:out.rip", std::nullopt).error, 68);
  EXPECT_EQ(CanonicalName("..\\out.rip", std::nullopt).error, 68);
  CanonicalResult absolute = CanonicalName("\\tmp\\out.rip", std::nullopt);
  EXPECT_EQ(absolute.error, 0);
  EXPECT_EQ(absolute.full_name, "C:\\TMP\\OUT.RIP");
}

TEST(DeviceCodeTest, FiveCharactersWithAColonAtTheFifth) {
  EXPECT_EQ(DeviceCode("SCRN:"), device::kScrn);
  EXPECT_EQ(DeviceCode("kybd:"), device::kKybd);
  // Whatever follows the colon, such as line settings, has no part in finding the device.
  EXPECT_EQ(DeviceCode("COM1:9600,N,8,1"), device::kCom1);
  EXPECT_EQ(DeviceCode("Lpt3:"), device::kLpt3);
  // Here the fifth character is X and the colon comes sixth, so this is a disk name, which
  // CanonicalName then refuses with 64.
  EXPECT_EQ(DeviceCode("SCRNX:"), std::nullopt);
  EXPECT_EQ(DeviceCode("SCR:"), std::nullopt);
  EXPECT_EQ(DeviceCode("SCRN"), std::nullopt);
  EXPECT_EQ(DeviceCode("NUL:"), std::nullopt);
}

TEST(HostPathTest, MatchesPartsWithoutRegardToCase) {
  FakeOs os;
  os.AddDirectory("/work/Sub");
  // Both spellings exist side by side, so the lookup of STORY.TXT can tell an exact match from one
  // that ignores case.
  os.AddFile("/work/Sub/story.txt", "x");
  os.AddFile("/work/Sub/STORY.TXT", "y");
  os.AddFile("/work/Sub/notes.TXT", "z");
  os.AddFile("/work/Sub/verylongname", "w");
  // This name and the next differ only in the last letter, which the split into STORYBOA and RDX
  // drops, so both have the short form STORYBOA.RDX.
  os.AddFile("/work/Sub/storyboardxyz", "1");
  os.AddFile("/work/Sub/storyboardxyw", "2");
  os.AddDirectory("/work/Sub/verylongdirectory");
  struct Case {
    const char* full;
    const char* path;
    bool missing;
    // Rows that leave this out are looked up as files to be read.
    NameUse use = NameUse::kRead;
  };
  // VERYLONG.NAM appears twice on purpose: read, it finds verylongname; written, it stays a new
  // name beside that file. A match by case alone, as for NOTES.TXT, holds for both uses. Below a
  // missing directory the remaining parts keep the tool's spelling.
  const Case kCases[] = {
      {"C:\\work\\SUB\\STORY.TXT", "/work/Sub/STORY.TXT", false},  // exact wins
      {"C:\\work\\SUB\\NOTES.TXT", "/work/Sub/notes.TXT", false},
      {"C:\\work\\SUB\\NEW.RIP", "/work/Sub/NEW.RIP", false},
      {"C:\\work\\NODIR\\NEW.RIP", "/work/NODIR/NEW.RIP", true},
      {"C:\\WORK/SUB\\NOTES.TXT", "/work/Sub/notes.TXT", false},
      {"C:\\work\\SUB\\VERYLONG.NAM", "/work/Sub/verylongname", false},
      // Two entries of one short form: neither is meant.
      {"C:\\work\\SUB\\STORYBOA.RDX", "/work/Sub/STORYBOA.RDX", false},
      // The file written is never found by its short form; its directories are.
      {"C:\\work\\SUB\\VERYLONG.NAM", "/work/Sub/VERYLONG.NAM", false, NameUse::kWrite},
      {"C:\\work\\SUB\\NOTES.TXT", "/work/Sub/notes.TXT", false, NameUse::kWrite},
      {"C:\\work\\SUB\\VERYLONG.DIR\\NEW.RIP", "/work/Sub/verylongdirectory/NEW.RIP", false, NameUse::kWrite},
  };
  for (const Case& c : kCases) {
    HostPath h = ToHostPath(os, c.full, c.use);
    const char* use = c.use == NameUse::kWrite ? " written" : " read";
    EXPECT_TRUE(h.mapped) << c.full << use;
    EXPECT_EQ(h.path, c.path) << c.full << use;
    EXPECT_EQ(h.directory_missing, c.missing) << c.full << use;
    EXPECT_EQ(h.host_error, 0) << c.full << use;
  }
  // Only the flag is checked, since a drive other than C has no host path.
  EXPECT_FALSE(ToHostPath(os, "D:\\X").mapped);
  EXPECT_EQ(DosDirectory("/work/main"), "work\\main");
  EXPECT_EQ(DosDirectory("/"), "");
}

class DeviceChannelTest : public ::testing::Test {
 protected:
  // Each test gets a fresh run that has passed START before its first channel call.
  void SetUp() override { START(run); }
  FakeOs os;
  // Must stay declared after os: members are built in order of declaration, and this one takes os
  // in its initializer.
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
    // Closing comes before the comparison, so the test does not depend on when a channel hands its
    // bytes to the host.
    CLOSEALL(run);
  });
  EXPECT_EQ(os.stdout_bytes, "ONE\rTWO\r\nTHREE\r");
}

TEST_F(DeviceChannelTest, KeyboardReadsStandardInputUpToCr) {
  // Only CR ends a line here. The LF after the first CR becomes the first character of the second
  // line, and D, which has no CR, ends with the input.
  os.stdin_bytes = "AB\r\nC\rD";
  ErrorOf(run, [&] {
    OPENCHANNEL(run, "I", 1, "KYBD:", -1);
    EXPECT_EQ(READLINE(run, 1), "AB");
    EXPECT_EQ(READLINE(run, 1), "\nC");
    EXPECT_EQ(READLINE(run, 1), "D");
    EXPECT_EQ(ATEND(run, 1), -1);
  });
  EXPECT_EQ(run.error_number, 0);
}

// The keyboard device has no character-device flag: Ctrl-Z ends it.
TEST_F(DeviceChannelTest, KeyboardEndsAtCtrlZ) {
  // The literal is split because C and D are hex digits and would otherwise be taken into the \x1A
  // escape.
  os.stdin_bytes =
      "AB\x1A"
      "CD\r";
  EXPECT_EQ(ErrorOf(run,
                    [&] {
                      OPENCHANNEL(run, "I", 1, "KYBD:", -1);
                      EXPECT_EQ(READLINE(run, 1), "AB");
                      EXPECT_EQ(ATEND(run, 1), -1);
                      // Reading on after the end is what raises the 62 that ErrorOf returns; the
                      // ATEND before it raises nothing.
                      READLINE(run, 1);
                    }),
            62);
}

TEST_F(DeviceChannelTest, DirectionsAndMissingDevices) {
  struct Case {
    const char* mode;
    const char* name;
    std::uint16_t error;
  };
  // 54 means that the device exists in name but not for this direction, 68 that it is not
  // available. LPT1: for input gives 54 although no printer has been added to this host. SCRNX: is
  // no device, so it is judged as a disk name and gives 64.
  const Case kCases[] = {
      {"O", "KYBD:", 54}, {"I", "SCRN:", 54}, {"I", "CONS:", 54},     {"I", "LPT1:", 54}, {"O", "PIPE:", 68},
      {"I", "PIPE:", 68}, {"O", "LPT2:", 68}, {"I", "COM1:1200", 68}, {"O", "COM2:", 68}, {"O", "SCRNX:", 64},
  };
  for (const Case& c : kCases) {
    // A new host and run for each case, so that an error raised by one cannot carry over to the
    // next.
    FakeOs host;
    RunState r(host, {}, {});
    START(r);
    EXPECT_EQ(ErrorOf(r, [&] { OPENCHANNEL(r, c.mode, 1, c.name, -1); }), c.error) << c.mode << " " << c.name;
  }
  FakeOs host;
  host.AddCharDevice("/dev/lp0", false);
  RunState r(host, {}, {});
  START(r);
  EXPECT_EQ(ErrorOf(r,
                    [&] {
                      OPENCHANNEL(r, "O", 1, "LPT1:", -1);
                      WRITELINE(r, 1, "PRINTED");
                      CLOSECHANNEL(r, 1);
                    }),
            0);
  // Seven letters and the two line-end bytes make nine writes.
  EXPECT_EQ(host.write_sizes.size(), 9u);  // one byte at a time, CR LF included
}

TEST(NamesToolTest, ExistingNamesAreFoundAndNewOnesTakeTheToolsName) {
  testing::FakeTool tool;
  tool.os.AddFile("/work/story.txt", "HI\r\n");
  // The text is found as story.txt without regard to case. story.rip matches nothing, so the new
  // file takes the canonical spelling STORY.RIP.
  EXPECT_EQ(tool.Run({"story.txt", "story.rip", "20", "1", "view"}), 0);
  EXPECT_EQ(tool.error, 0);
  EXPECT_TRUE(tool.os.HasFile("/work/STORY.RIP"));
  // Stops the test here if nothing was spawned, because the next line indexes the first spawn.
  ASSERT_EQ(tool.os.spawns.size(), 1u);
  EXPECT_EQ(tool.os.spawns[0].argv[2], "VIEW '/work/STORY.RIP'");
}

TEST(NamesToolTest, ScreenAsTheScriptShowsItOnStandardOutput) {
  testing::FakeTool tool;
  tool.os.AddFile("/work/IN.TXT", "");
  // With an empty text the output is three lines, each ended by a lone CR as on any SCRN: channel.
  EXPECT_EQ(tool.Run({"in.txt", "scrn:", "20", "1", "view"}), 0);
  EXPECT_EQ(tool.os.stdout_bytes, "\f\r!|1K|*|w0010271610|c00|W00|S010F|BGY5AHS5U|Y00000100\r!|#|#|#\r");
}

// A directory that cannot be listed while a name is looked up is the
// host's error, through the one mapping, not "no such entry".
TEST(NamesToolTest, DirectoryThatCannotBeListed) {
  struct Case {
    int host_error;
    std::uint16_t error;
  };
  // Each errno has its own error number, so a host that is out of memory or file handles is not
  // reported as a missing file.
  const Case kCases[] = {{EACCES, 75}, {ENOMEM, 7}, {EIO, 57}, {EMFILE, 67}, {ENFILE, 67}, {ENOENT, 53}};
  for (const Case& c : kCases) {
    for (bool text : {true, false}) {
      testing::FakeTool tool;
      tool.os.AddFile("/work/in.txt", "HI\r\n");  // IN.TXT only by a listing
      // The text's directory, or the script's (listed for NEW.RIP).
      tool.os.AddDirectory("/work/OUT");
      // OUT is already in upper case and matches as it stands, so a failing list of /work strikes
      // the lookup of IN.TXT and not the script's directory.
      tool.os.list_errors[text ? "/work" : "/work/OUT"] = c.host_error;
      int status = tool.Run({"in.txt", "out\\new.rip", "20", "1", "view"});
      // ENOENT stops the run only for the text, with 53. For the script it counts as no match, so
      // the new file is made under the tool's name and the run ends with 0.
      std::uint16_t expected = text || c.host_error != ENOENT ? c.error : 0;
      EXPECT_EQ(tool.error, expected) << std::strerror(c.host_error) << (text ? " text" : " script");
      // The exit status of the process is the error number itself.
      EXPECT_EQ(status, expected) << std::strerror(c.host_error);
    }
  }
}

TEST(NamesToolTest, RefusedNamesStopTheRun) {
  struct Case {
    const char* in;
    const char* out;
    std::uint16_t error;
    // The script is opened before the text. A refused text name therefore leaves OUT.RIP behind,
    // and a refused script name does not.
    bool script_made;
  };
  const Case kCases[] = {
      {"in.txt", "KYBD:", 54, false},          {"in.txt", "PIPE:", 68, false},    {"in.txt", "a.b.c", 64, false},
      {"mylongfile.txt", "out.rip", 64, true}, {"in.txt", ".\\OUT.RIP", 0, true},
  };
  for (const Case& c : kCases) {
    testing::FakeTool tool;
    tool.os.AddFile("/work/IN.TXT", "");
    // This is what "mylongfile.txt" would become if it were cut like a name without a dot. The
    // file is there, so a wrong cut would find it and the expected 64 would not come.
    tool.os.AddFile("/work/MYLONGFI.LE", "");
    EXPECT_EQ(tool.Run({c.in, c.out, "20", "1", "view"}), c.error);
    EXPECT_EQ(tool.error, c.error) << c.in << " " << c.out;
    EXPECT_EQ(tool.os.HasFile("/work/OUT.RIP"), c.script_made) << c.in << " " << c.out;
  }
}

// The entries of a directory, by name.
std::set<std::string> Entries(const std::string& dir) {
  // A set, because the order in which a directory is iterated is unspecified.
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

// Refused names through the real tool: a refused script name touches
// nothing; a refused text name stops the run after the script's first two
// lines.
TEST(NamesToolTest, RefusedNamesThroughTheTool) {
  struct Case {
    const char* text;
    const char* script;
  };
  const Case kCases[] = {
      {"in.txt", "out.rip*"},  {"in.txt", "thr.rip|x"}, {"in.txt", "abcdefghijk?"},
      {"in.txt", "a.txt<"},    {"in.txt", "new\\"},     {"in.txt", "new/"},
      {"in.txt\\", "out.rip"}, {"in.txt*", "out.rip"},  {"mylongfile.txt", "out.rip"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "in.txt", "HI\r\n");
    WriteFile(dir / "MYLONGFI.LE", "HI\r\n");
    testing::ToolResult r = testing::RunGlidebar({c.text, c.script, "20", "1", "true"}, {dir.path()});
    const std::string words = std::string(c.text) + " " + c.script;
    EXPECT_EQ(r.status, 64) << words;
    EXPECT_NE(r.out.find("Bad file name in module"), std::string::npos) << words;
    // The rows with a good script name are those whose text name is refused. Comparing through
    // string_view compares characters, not pointers.
    if (std::string_view(c.script) == "out.rip") {
      EXPECT_EQ(testing::ScriptLines(testing::ReadFile(dir / "OUT.RIP")).size(), 2u) << words;
    } else {
      // The whole listing is compared, so a file made under a shortened or altered name would show
      // up too.
      EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"in.txt", "MYLONGFI.LE"})) << words;
    }
  }
}

// A long host name is found by its short form only where that reads it,
// and only when it is the one entry of that form: the script named by a
// short form is a new file beside the long-named one.
TEST(NamesToolTest, ShortFormsThroughTheTool) {
  struct Case {
    const char* text;
    const char* script;
    int status;
    const char* written;  // the host path of the script, in the directory
  };
  // index.html shortens to INDEX.HTM, so writing index.htm must make a second file. "storyboard"
  // becomes STORYBOA.RD, which only one entry has. "storyboardxy" becomes STORYBOA.RDX, which two
  // entries share, so the text is not found and 53 follows.
  const Case kCases[] = {
      {"in.txt", "index.htm", 0, "INDEX.HTM"},
      {"storyboard", "out.rip", 0, "OUT.RIP"},
      {"storyboardxy", "out.rip", 53, "OUT.RIP"},  // two entries shorten so
      {"in.txt", "verylongdirectory\\out.rip", 0, "verylongdirectory/OUT.RIP"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "in.txt", "HI\r\n");
    WriteFile(dir / "index.html", "<html>KEEP</html>");
    WriteFile(dir / "storyboard", "HI\r\n");
    WriteFile(dir / "storyboardxyz", "HI\r\n");
    WriteFile(dir / "storyboardxyw", "HI\r\n");
    std::filesystem::create_directory(dir / "verylongdirectory");
    testing::ToolResult r = testing::RunGlidebar({c.text, c.script, "20", "1", "true"}, {dir.path()});
    const std::string words = std::string(c.text) + " " + c.script;
    EXPECT_EQ(r.status, c.status) << words << ": " << r.out;
    EXPECT_EQ(testing::ReadFile(dir / "index.html"), "<html>KEEP</html>") << words;
    // The count tells a complete script from one that stopped when the text could not be opened.
    EXPECT_EQ(testing::ScriptLines(testing::ReadFile(dir / c.written)).size(), c.status == 0 ? 174u : 2u) << words;
  }
}

// A working directory removed under the tool: the drive's directory is
// unavailable, so a relative name raises 68; absolute names still work.
TEST(NamesToolTest, RemovedWorkingDirectory) {
  struct Case {
    bool text_absolute;
    bool script_absolute;
    int status;
    std::size_t lines;  // of the script, when it is absolute
  };
  // A relative script name fails first and writes nothing. With an absolute script and a relative
  // text, the script has its two opening lines when 68 is raised.
  const Case kCases[] = {{true, false, 68, 0}, {false, true, 68, 2}, {true, true, 0, 174}};
  struct stat root_before {};
  // An empty current directory means the root, so treating the lost directory as empty would put
  // the script at /OUT.RIP. The state before the runs is kept because such a file may already
  // exist.
  const bool root_had_one = ::stat("/OUT.RIP", &root_before) == 0;
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "in.txt", "HI\r\n");
    testing::ToolOptions options{dir / "gone"};
    ASSERT_TRUE(std::filesystem::create_directory(options.cwd));
    options.remove_cwd = true;
    testing::ToolResult r = testing::RunGlidebar({c.text_absolute ? dir / "in.txt" : "in.txt",
                                                  c.script_absolute ? dir / "out.rip" : "out.rip", "20", "1", "true"},
                                                 options);
    EXPECT_EQ(r.status, c.status) << c.text_absolute << c.script_absolute << ": " << r.out;
    if (c.status != 0) {
      EXPECT_NE(r.out.find("Device unavailable in module"), std::string::npos) << r.out;
    }
    if (c.script_absolute) {
      EXPECT_EQ(testing::ScriptLines(testing::ReadFile(dir / "OUT.RIP")).size(), c.lines);
    }
    struct stat root_after {};
    const bool root_has_one = ::stat("/OUT.RIP", &root_after) == 0;
    EXPECT_EQ(root_has_one, root_had_one) << "a script in the root directory";
    if (root_had_one && root_has_one) {
      // If the file was there before, only its modification time can show that a run wrote to it.
      EXPECT_EQ(root_after.st_mtime, root_before.st_mtime);
    }
  }
}

// A directory that the tool may not list, as the real host refuses it.
TEST(NamesToolTest, UnreadableDirectoryThroughTheTool) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  std::filesystem::create_directory(dir / "locked");
  WriteFile(dir / "locked/story.txt", "HI\r\n");
  ::chmod((dir / "locked").c_str(), 0333);  // search and write, no listing
  testing::ToolOptions options{dir.path()};
  // Root is not held back by permission bits and would list the directory after all, so the tool
  // then runs under an unprivileged user.
  if (testing::RunningAsRoot()) options.uid = testing::kNobody;
  // STORY.TXT names no entry as it stands, so the lookup lists the directory.
  testing::ToolResult r = testing::RunGlidebar({"locked/story.txt", "out.rip", "20", "1", "true"}, options);
  ::chmod((dir / "locked").c_str(), 0755);
  EXPECT_EQ(r.status, 75) << r.out;
  EXPECT_NE(r.out.find("Path/File access error"), std::string::npos) << r.out;
}

// The keyboard as the text: Ctrl-Z ends it.
TEST(NamesToolTest, KeyboardTextEndsAtCtrlZ) {
  TempDir dir;
  testing::ToolOptions options{dir.path()};
  // Split for the same reason as in the channel test: the D of DROPPED is a hex digit and would
  // join the escape.
  options.stdin_bytes =
      "HI\x1A"
      "DROPPED\r\n";
  testing::ToolResult r = testing::RunGlidebar({"kybd:", "out.rip", "20", "1", "true"}, options);
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> lines = testing::ScriptLines(testing::ReadFile(dir / "OUT.RIP"));
  // Guards the two lookups below, which reach indexes 164 and 170.
  ASSERT_EQ(lines.size(), 174u);
  EXPECT_EQ(lines[2 + 3 * 54], "!|@H85KH|c00");
  EXPECT_EQ(lines[2 + 3 * 56], "!|@H85K |c00");
}

}  // namespace
}  // namespace glidebar::runtime
