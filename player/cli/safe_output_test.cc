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
    const std::string rel = fs::relative(e.path(), dir).string();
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
    return RunRipplay({"-q", "heavy.rip", "light.rip"}, o);
  };
  bool both_played = false, heavy_alone_failed = false;
  int runs = 0;
  for (long limit = 24L << 20; limit > 0; limit -= 256L << 10) {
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
      const std::string line = "ripplay: " + script + ".rip: out of memory\n";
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
