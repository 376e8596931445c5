// SPDX-License-Identifier: GPL-3.0-or-later
// ripplay never loses or half-writes a file: outputs that would destroy
// the script or each other are refused, a failure or an interrupt leaves
// every file as it was, and its words never land inside an output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

namespace fs = std::filesystem;
using glidebar::testing::ReadFile;
using glidebar::testing::TempDir;
using glidebar::testing::ToolOptions;
using glidebar::testing::ToolResult;
using glidebar::testing::WriteFile;
using testing::ReadGif;
using testing::RunRipplay;

const char kArt[] = "!|S0102|B0A0A1E1E\r\n!|c0E|L00000Z9Q\r\n";

// Every file under `dir` (hidden ones too) with its bytes (a large one by
// its size and hash, to keep failures readable), links as links.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // Lexically: a link is named as itself, not as what it leads to.
    const std::string rel = e.path().lexically_relative(dir).string();
    if (e.is_symlink()) {
      files[rel] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      const std::string bytes = ReadFile(e.path().string());
      files[rel] = bytes.size() <= 64 ? bytes
                                      : std::to_string(bytes.size()) + " bytes, hash " +
                                            std::to_string(std::hash<std::string>{}(bytes));
    } else {
      files[rel] = "<dir>";
    }
  }
  return files;
}

// A busy script that takes a long while to play: many random lines.
std::string BusyScript(int lines) {
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  unsigned seed = 7;
  auto mn = [&](int n) {
    seed = seed * 1103515245 + 12345;
    const int v = static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    return std::string{digits[v / 36], digits[v % 36]};
  };
  std::string s;
  for (int i = 0; i < lines; ++i) s += "!|c" + mn(16) + "|L" + mn(640) + mn(350) + mn(640) + mn(350) + "\r\n";
  return s;
}

ToolResult RunIn(const TempDir& dir, const std::vector<std::string>& args) {
  ToolOptions o;
  o.cwd = dir.path();
  return RunRipplay(args, o);
}

// Runs a command line through the shell, in `dir`, for redirections;
// $R is ripplay.
ToolResult Shell(const TempDir& dir, const std::string& command) {
  ToolOptions o;
  o.cwd = dir.path();
  o.env = {glidebar::testing::PathEntry(), std::string("R=") + RIPPLAY_BINARY};
  return glidebar::testing::RunProgram("/bin/sh", {"-c", command}, o);
}

TEST(SafeOutputTest, OutputsThatAreTheScriptOrEachOtherAreRefused) {
  struct Case {
    std::string command;  // after "exec RIPPLAY "
    std::string message;
  };
  const std::string gif_over = ": the GIF would be written over the script; nothing written\n";
  const std::string one_file = ": the GIF and the PNG would be one file; nothing written\n";
  const Case kCases[] = {
      {"--gif a.rip a.rip", "ripplay: a.rip" + gif_over},
      {"--png a.rip a.rip", "ripplay: a.rip: the PNG would be written over the script; nothing written\n"},
      {"x.gif", "ripplay: x.gif" + gif_over},
      {"--no-gif X.PNG", "ripplay: X.PNG: the PNG would be written over the script; nothing written\n"},
      {"--gif hard.gif a.rip", "ripplay: hard.gif" + gif_over},
      {"--gif sym.gif a.rip", "ripplay: sym.gif" + gif_over},
      {"--gif ./sub/../a.rip a.rip", "ripplay: ./sub/../a.rip" + gif_over},
      {"--gif a.rip - < a.rip", "ripplay: a.rip" + gif_over},
      {"--gif o.out --png o.out a.rip", "ripplay: o.out" + one_file},
      {"--gif old.gif --png ./old.gif a.rip", "ripplay: ./old.gif" + one_file},
      {"--gif sub/../n.gif --png n.gif a.rip", "ripplay: n.gif" + one_file},
      {"--gif - --png - a.rip", "ripplay: -" + one_file},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "a.rip", kArt);
    WriteFile(dir / "x.gif", kArt);
    WriteFile(dir / "X.PNG", kArt);
    WriteFile(dir / "old.gif", "an old GIF");
    fs::create_directory(dir / "sub");
    fs::create_hard_link(dir / "a.rip", dir / "hard.gif");
    fs::create_symlink("a.rip", dir / "sym.gif");
    const auto before = Snapshot(dir.path());
    ToolResult r = Shell(dir, "exec \"$R\" " + c.command);
    EXPECT_EQ(r.status, 1) << c.command;
    EXPECT_EQ(r.err, c.message) << c.command;
    EXPECT_EQ(r.out, "") << c.command;
    EXPECT_EQ(Snapshot(dir.path()), before) << c.command;
  }
}

// Every output of a run is checked against every script of the run, and
// against the outputs of the others, before anything is written.
TEST(SafeOutputTest, NoScriptOfARunWritesOverAnotherOrItsOutputs) {
  struct Case {
    std::string command;  // after "exec RIPPLAY "
    int status;
    std::string err;
    std::vector<std::string> written;  // the new files
  };
  const std::string nothing = "; nothing written\n";
  const Case kCases[] = {
      // a.gif is a script: a.rip's GIF would destroy it, and a.gif's own
      // GIF is a.gif itself.
      {"a.rip a.gif",
       1,
       "ripplay: a.gif: the GIF of a.rip would be written over another script of the run" + nothing +
           "ripplay: a.gif: the GIF would be written over the script" + nothing,
       {}},
      {"a.gif a.rip",
       1,
       "ripplay: a.gif: the GIF would be written over the script" + nothing +
           "ripplay: a.gif: the GIF of a.rip would be written over another script of the run" + nothing,
       {}},
      {"--no-gif b.rip B.PNG",
       1,
       "ripplay: last frame in b.png\nripplay: B.PNG: the PNG would be written over the script" + nothing,
       {"b.png"}},
      // Two scripts that would write one file: neither does.
      {"a.rip a.rap b.rip",
       1,
       "ripplay: a.gif: the GIF of a.rip would also be the GIF of a.rap" + nothing +
           "ripplay: a.gif: the GIF of a.rap would also be the GIF of a.rip" + nothing +
           "ripplay: 1 frame in b.gif, last frame in b.png\n",
       {"b.gif", "b.png"}},
      {"-O out a.rip sub/a.rip",
       1,
       "ripplay: out/a.gif: the GIF of a.rip would also be the GIF of sub/a.rip" + nothing +
           "ripplay: out/a.gif: the GIF of sub/a.rip would also be the GIF of a.rip" + nothing,
       {}},
      // One script named twice is played once.
      {"b.rip ./b.rip sub/../b.rip",
       0,
       "ripplay: 1 frame in b.gif, last frame in b.png\n"
       "ripplay: ./b.rip: named before in the run; played once\n"
       "ripplay: sub/../b.rip: named before in the run; played once\n",
       {"b.gif", "b.png"}},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    for (const char* script : {"a.rip", "a.gif", "a.rap", "b.rip", "B.PNG", "sub/a.rip"}) {
      fs::create_directories(fs::path(dir / script).parent_path());
      WriteFile(dir / script, kArt);
    }
    fs::create_directory(dir / "out");
    auto expected = Snapshot(dir.path());
    ToolResult r = Shell(dir, "exec \"$R\" " + c.command + " 2>&1");
    EXPECT_EQ(r.status, c.status) << c.command;
    EXPECT_EQ(r.out, c.err) << c.command;
    auto after = Snapshot(dir.path());
    for (const std::string& name : c.written) {
      EXPECT_EQ(after.count(name), 1u) << c.command << ": " << name;
      after.erase(name);
    }
    EXPECT_EQ(after, expected) << c.command;
  }
}

// An output that is a symbolic link is written where the link leads, even
// when nothing is there yet; the link stays as it was.
TEST(SafeOutputTest, AnOutputThroughALinkIsWrittenWhereTheLinkLeads) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, where it leads
    std::string output;                                      // --png's name
    std::string written;                                     // the file written, or "" for a failure
    std::string err = "";
  };
  const Case kCases[] = {
      {"dangling, beside", {{"link.png", "elsewhere/new.png"}}, "link.png", "elsewhere/new.png"},
      {"dangling, from a folder", {{"sub/link.png", "../elsewhere/new.png"}}, "sub/link.png", "elsewhere/new.png"},
      {"a chain",
       {{"one.png", "sub/two.png"}, {"sub/two.png", "../elsewhere/new.png"}},
       "one.png",
       "elsewhere/new.png"},
      {"to an old file", {{"link.png", "elsewhere/old.png"}}, "link.png", "elsewhere/old.png"},
      {"a loop",
       {{"x.png", "y.png"}, {"y.png", "x.png"}},
       "x.png",
       "",
       "ripplay: x.png: Too many levels of symbolic links\n"},
      {"to no folder",
       {{"link.png", "nowhere/new.png"}},
       "link.png",
       "",
       "ripplay: link.png: No such file or directory\n"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "a.rip", kArt);
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / "elsewhere");
    WriteFile(dir / "elsewhere/old.png", "an old PNG");
    for (const auto& [link, to] : c.links) fs::create_symlink(to, dir / link);
    const auto before = Snapshot(dir.path());
    ToolResult r = RunIn(dir, {"--no-gif", "--png", c.output, "a.rip"});
    EXPECT_EQ(r.err, c.err) << c.name;
    auto after = Snapshot(dir.path());
    if (c.written.empty()) {
      EXPECT_EQ(r.status, 1) << c.name;
      EXPECT_EQ(after, before) << c.name;
      continue;
    }
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(testing::PngSize(dir / c.written), std::make_pair(640, 350)) << c.name;
    // The links are as they were; nothing else is new.
    after.erase(c.written);
    auto expected = before;
    expected.erase(c.written);
    EXPECT_EQ(after, expected) << c.name;
  }
}

// Names up to the folder's limit (255 bytes here) are written, though the
// temporary file beside them has a longer name to fit.
TEST(SafeOutputTest, OutputNamesUpToTheFoldersLimit) {
  for (std::size_t length : {200u, 247u, 248u, 251u, 255u, 256u}) {
    TempDir dir;
    WriteFile(dir / "a.rip", kArt);
    const std::string name = std::string(length - 4, 'n') + ".png";
    ToolResult r = RunIn(dir, {"--no-gif", "--png", name, "a.rip"});
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
    if (length > 255) {
      EXPECT_EQ(r.status, 1) << length;
      EXPECT_EQ(r.err, "ripplay: " + name + ": File name too long\n") << length;
      EXPECT_EQ(files, 1u) << length;
      continue;
    }
    EXPECT_EQ(r.status, 0) << length << ": " << r.err;
    EXPECT_EQ(testing::PngSize(dir / name), std::make_pair(640, 350)) << length;
    EXPECT_EQ(files, 2u) << length;  // the script and the PNG: no temporary left
  }
}

// A script that is no file in a folder of its own (a device, a pipe,
// standard input by a name) is like "-": only the outputs named.
TEST(SafeOutputTest, AScriptWithNoFolderOfItsOwnWritesOnlyWhatIsNamed) {
  struct Case {
    std::string command;  // for bash, $R being ripplay, in a folder holding a.rip
    int status;
    std::string err;      // all of standard error, "NAME" for the script's name as the shell gave it
    std::string written;  // the file written, if any
  };
  const std::string no_folder = ": not a file with a folder to write beside: name an output with -o, --gif or --png\n";
  const Case kCases[] = {
      {"\"$R\" /dev/null", 1, "ripplay: /dev/null" + no_folder, ""},
      {"\"$R\" /dev/stdin < a.rip", 1, "ripplay: /dev/stdin" + no_folder, ""},
      {"\"$R\" /proc/self/fd/0 < a.rip", 1, "ripplay: /proc/self/fd/0" + no_folder, ""},
      {"\"$R\" -O . /dev/stdin < a.rip", 1, "ripplay: /dev/stdin" + no_folder, ""},
      {"\"$R\" <(cat a.rip)", 1, "ripplay: NAME" + no_folder, ""},
      {"mkfifo f.rip; \"$R\" f.rip; s=$?; rm f.rip; exit $s", 1, "ripplay: f.rip" + no_folder, ""},
      {"\"$R\" -q --no-gif --png p.png /dev/stdin < a.rip", 0, "", "p.png"},
      {"\"$R\" -q --gif p.gif <(cat a.rip)", 0, "", "p.gif"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "a.rip", kArt);
    ToolOptions o;
    o.cwd = dir.path();
    o.env = {glidebar::testing::PathEntry(), std::string("R=") + RIPPLAY_BINARY};
    ToolResult r = glidebar::testing::RunProgram("/bin/bash", {"-c", c.command}, o);
    EXPECT_EQ(r.status, c.status) << c.command;
    std::string err = c.err;
    if (const std::size_t at = err.find("NAME"); at != std::string::npos) {
      // The shell's name for the pipe, /dev/fd/N.
      const std::size_t end = r.err.find(':', 9);
      ASSERT_NE(end, std::string::npos) << c.command << ": " << r.err;
      EXPECT_EQ(r.err.substr(9, 8), "/dev/fd/") << c.command;
      err.replace(at, 4, r.err.substr(9, end - 9));
    }
    EXPECT_EQ(r.err, err) << c.command;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.is_regular_file()) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = {"a.rip"};
    if (!c.written.empty()) expected.push_back(c.written);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected) << c.command;
  }
  for (const char* made : {"/dev/null.gif", "/dev/null.GIF", "/dev/stdin.gif", "/dev/fd/0.gif", "/proc/self/fd/0.gif"})
    EXPECT_FALSE(fs::exists(made)) << made;
}

// A small tmpfs of its own, for a disk that fills up; unmounted at the end.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& path) : path_(path) {
    fs::create_directory(path);
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=96k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(SafeOutputTest, AFullDiskLeavesTheOldFilesAndNoPartOfTheNew) {
  TempDir dir;
  SmallDisk disk(dir / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  WriteFile(dir / "busy.rip", BusyScript(3000));
  WriteFile(dir / "disk/old.gif", "an old GIF");
  WriteFile(dir / "disk/old.png", "an old PNG");
  const auto before = Snapshot(dir / "disk");
  ToolResult r = RunIn(dir, {"--gif", "disk/old.gif", "--png", "disk/old.png", "busy.rip"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ripplay: disk/old.gif: No space left on device\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Snapshot(dir / "disk"), before);
  // The PNG alone, too large for what is left.
  r = RunIn(dir, {"--no-gif", "-s", "8", "--png", "disk/old.png", "busy.rip"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ripplay: disk/old.png: No space left on device\n");
  EXPECT_EQ(Snapshot(dir / "disk"), before);
  // A new file that does not fit is not left half-written either.
  r = RunIn(dir, {"--no-gif", "-s", "8", "--png", "disk/new.png", "busy.rip"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ripplay: disk/new.png: No space left on device\n");
  EXPECT_EQ(Snapshot(dir / "disk"), before);
}

// A write that fails (here past the process's file size limit) is the same.
TEST(SafeOutputTest, AFailedWriteLeavesTheOldFile) {
  TempDir dir;
  WriteFile(dir / "busy.rip", BusyScript(2000));
  WriteFile(dir / "old.gif", "an old GIF");
  const auto before = Snapshot(dir.path());
  ToolOptions o;
  o.cwd = dir.path();
  o.limits = {{RLIMIT_FSIZE, 20000}};
  ToolResult r = RunRipplay({"--gif", "old.gif", "--png", "old.png", "busy.rip"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ripplay: old.gif: File too large\n");
  EXPECT_EQ(Snapshot(dir.path()), before);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers need room of their own: runs in a squeezed address space
// are left to the plain build.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// An icon file as large as the screen, of one colour.
std::string ScreenIcon(int colour) {
  std::string s = {static_cast<char>(0x7F), 0x02, 0x5D, 0x01};
  for (int y = 0; y < 350; ++y)
    for (int plane = 3; plane >= 0; --plane) s.append(80, (colour >> plane) & 1 ? '\xFF' : '\0');
  return s + '\0';
}

// Memory running out at any point of a batch, from reading the scripts'
// icons to writing their pictures, ends that script alone with one line:
// its temporary files gone, the other script played, never an abort. The
// address space is squeezed step by step until the program cannot start.
TEST(SafeOutputTest, RunningOutOfMemoryEndsThatScriptAlone) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer build needs more address space than it limits";
  TempDir dir;
  // heavy.rip shows 48 icons of the screen's size (11 MB of images),
  // light.rip a bar.
  std::string heavy = "!|S0102|B0A0A1E1E\r\n";
  for (int k = 0; k < 48; ++k) {
    WriteFile(dir / ("I" + std::to_string(k) + ".ICN"), ScreenIcon(k % 15 + 1));
    heavy += "!|1I000001000I" + std::to_string(k) + "\r\n";
  }
  WriteFile(dir / "heavy.rip", heavy);
  WriteFile(dir / "light.rip", kArt);
  const auto inputs = Snapshot(dir.path());
  auto run = [&](long limit) {
    ToolOptions o;
    o.cwd = dir.path();
    o.limits = {{RLIMIT_AS, limit}};
    return RunRipplay({"-q", "-j", "1", "heavy.rip", "light.rip"}, o);
  };
  bool both_played = false, heavy_alone_failed = false;
  int runs = 0;
  for (long limit = 40L << 20; limit > 0; limit -= 256L << 10) {
    ToolResult r = run(limit);
    if (r.status == 127 || r.err.find("error while loading") != std::string::npos) break;  // cannot start
    ++runs;
    const std::string at = std::to_string(limit >> 10) + " KiB: ";
    ASSERT_EQ(r.signal, 0) << at << r.err;
    auto files = Snapshot(dir.path());
    if (r.err == "ripplay: out of memory\n") {  // no room to start
      EXPECT_EQ(r.status, 1) << at;
      EXPECT_EQ(files, inputs) << at;
      continue;
    }
    bool failed = false;
    std::string messages;  // what standard error should hold
    for (const std::string script : {"heavy", "light"}) {
      const std::string line = "ripplay: " + script + ".rip: out of memory; nothing written\n";
      const bool out_of_memory = r.err.find(line) != std::string::npos;
      if (out_of_memory) messages += line;
      failed = failed || out_of_memory;
      for (const char* ext : {".gif", ".png"}) {
        const std::string name = script + ext;
        EXPECT_EQ(files.count(name), out_of_memory ? 0u : 1u) << at << name << "\n" << r.err;
        files.erase(name);
      }
      if (script == "light" && !out_of_memory && failed) heavy_alone_failed = true;
    }
    // Nothing else: no temporary file left, and no other message.
    EXPECT_EQ(files, inputs) << at;
    both_played = both_played || !failed;
    EXPECT_EQ(r.status, failed ? 1 : 0) << at << r.err;
    EXPECT_EQ(r.err, messages) << at;
    for (const char* name : {"heavy.gif", "heavy.png", "light.gif", "light.png"}) fs::remove(dir / name);
  }
  EXPECT_GT(runs, 10);
  EXPECT_TRUE(both_played) << "no limit gave room for both scripts";
  EXPECT_TRUE(heavy_alone_failed) << "no limit let the light script through after the heavy one failed";
}

// The temporary files of a running ripplay in `dir` with bytes in them.
bool Writing(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".old.gif.", 0) == 0 && e.file_size() > 0) return true;
  }
  return false;
}

TEST(SafeOutputTest, AnInterruptMidPlayLeavesTheOldFilesAndNoTemporary) {
  TempDir dir;
  WriteFile(dir / "busy.rip", BusyScript(60000));
  WriteFile(dir / "old.gif", "an old GIF");
  WriteFile(dir / "old.png", "an old PNG");
  const auto before = Snapshot(dir.path());
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
      ::execl(RIPPLAY_BINARY, RIPPLAY_BINARY, "-q", "--gif", "old.gif", "--png", "old.png", "busy.rip",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Mid-play: the GIF has bytes on the disk.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Writing(dir.path()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(Writing(dir.path())) << "no GIF under way";
    ::kill(pid, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << " status " << status;
    EXPECT_EQ(Snapshot(dir.path()), before) << "signal " << sig;
  }
}

// With an output on standard output (or error), the words go elsewhere or
// nowhere: the output holds the picture and nothing else.
TEST(SafeOutputTest, WordsNeverLandInAnOutput) {
  struct Case {
    std::string command;  // for the shell, $R being ripplay
    bool gif;             // standard output holds a GIF, else a PNG
    std::string err;      // all of standard error
  };
  const Case kCases[] = {
      {"exec \"$R\" --gif - a.rip", true, "ripplay: 1 frame in standard output, last frame in a.png\n"},
      {"exec \"$R\" --gif /dev/stdout a.rip", true, "ripplay: 1 frame in /dev/stdout, last frame in a.png\n"},
      {"\"$R\" --gif - a.rip >out 2>&1; cat out", true, ""},
      {"\"$R\" --gif /dev/stdout a.rip >out 2>&1; cat out", true, ""},
      {"exec \"$R\" --no-gif --png - a.rip", false, "ripplay: last frame in standard output\n"},
      {"exec \"$R\" --no-gif --png - a.rip 2>&1", false, ""},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "a.rip", kArt);
    ToolResult r = Shell(dir, c.command);
    EXPECT_EQ(r.status, 0) << c.command << "\n" << r.err;
    EXPECT_EQ(r.err, c.err) << c.command;
    WriteFile(dir / "stdout", r.out);
    if (c.gif) {
      EXPECT_EQ(ReadGif(dir / "stdout").frames, 1) << c.command;
      EXPECT_EQ(r.out.back(), ';') << c.command;  // the trailer, and nothing after it
    } else {
      EXPECT_EQ(testing::PngSize(dir / "stdout"), std::make_pair(640, 350)) << c.command;
      EXPECT_EQ(r.out.substr(r.out.size() - 8, 4), "IEND") << c.command;
    }
  }
  // Standard error taken by the GIF: the line goes to standard output.
  TempDir dir;
  WriteFile(dir / "a.rip", kArt);
  ToolResult r = Shell(dir, "exec \"$R\" --gif /dev/stderr a.rip");
  EXPECT_EQ(r.out, "ripplay: 1 frame in /dev/stderr, last frame in a.png\n");
  WriteFile(dir / "stderr", r.err);
  EXPECT_EQ(ReadGif(dir / "stderr").frames, 1);
}

// A file replaced keeps its permissions, and a link to it stays a link.
TEST(SafeOutputTest, ReplacedFilesKeepTheirModeAndLinks) {
  TempDir dir;
  WriteFile(dir / "a.rip", kArt);
  WriteFile(dir / "a.gif", "an old GIF");
  ::chmod((dir / "a.gif").c_str(), 0640);
  fs::create_directory(dir / "real");
  WriteFile(dir / "real/a.png", "an old PNG");
  fs::create_symlink("real/a.png", dir / "a.png");
  ASSERT_EQ(RunIn(dir, {"a.rip"}).status, 0);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "a.gif").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadGif(dir / "a.gif").frames, 1);
  EXPECT_TRUE(fs::is_symlink(dir / "a.png"));
  EXPECT_EQ(testing::PngSize(dir / "real/a.png"), std::make_pair(640, 350));
  // A new file gets the usual permissions.
  ASSERT_EQ(RunIn(dir, {"--gif", "new.gif", "a.rip"}).status, 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_EQ(::stat((dir / "new.gif").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

}  // namespace
}  // namespace glidebar::player
