// SPDX-License-Identifier: GPL-3.0-or-later
// ripplay on folders of scripts, through its real binary: the same
// outputs and messages at any number of jobs, the jobs fitted to the limit
// on open files, a read-only collection rendered elsewhere with -O, and
// the progress bar making way for words.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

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
using testing::RunRipplay;

// Random lines, `lines` of them: a script that takes a while.
std::string Lines(int lines, unsigned seed) {
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  auto mn = [&](int n) {
    seed = seed * 1103515245 + 12345;
    const int v = static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    return std::string{digits[v / 36], digits[v % 36]};
  };
  std::string s;
  for (int i = 0; i < lines; ++i) s += "!|c" + mn(16) + "|L" + mn(640) + mn(350) + mn(640) + mn(350) + "\r\n";
  return s;
}

// Every file under `dir` with its bytes.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().lexically_relative(dir).string()] = ReadFile(e.path().string());
  return files;
}

ToolResult RunIn(const std::string& dir, const std::vector<std::string>& args) {
  ToolOptions o;
  o.cwd = dir;
  return RunRipplay(args, o);
}

// A folder of 30 scripts of many sizes, so that at several jobs they end
// out of their order; with warnings, a script missing, one that is not
// RIPscrip, two that would write one file and one named twice.
std::vector<std::string> MakeCollection(const std::string& dir) {
  std::vector<std::string> scripts;
  for (int k = 0; k < 26; ++k) {
    const std::string name = "art" + std::to_string(k) + (k % 3 ? ".rip" : ".RIP");
    std::string script = Lines((k * 37 % 11 + 1) * 150, static_cast<unsigned>(k));
    if (k % 4 == 1) script += "!|1I000000010GONE" + std::to_string(k) + "|1I000000010LOST\r\n";
    if (k % 5 == 2) script += "!|Y0" + std::to_string(k % 9 + 1) + "000400|@0A0AHello\r\n";
    WriteFile(dir + "/" + name, script);
    scripts.push_back(name);
  }
  std::string binary(6000, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7 % 251);
  WriteFile(dir + "/bin.dat", binary + Lines(300, 99));
  WriteFile(dir + "/twin.rip", Lines(10, 1));
  WriteFile(dir + "/twin.rap", Lines(10, 2));
  fs::create_directory(dir + "/fonts");
  for (const char* more : {"bin.dat", "twin.rip", "missing.rip", "twin.rap", "./art4.rip"}) scripts.push_back(more);
  return scripts;
}

TEST(BatchTest, EveryOutputAndMessageIsTheSameAtAnyNumberOfJobs) {
  ToolResult first;
  std::map<std::string, std::string> first_files;
  for (const char* jobs : {"1", "7", "30"}) {
    TempDir dir;
    std::vector<std::string> args = MakeCollection(dir.path());
    for (const char* a : {"--fonts", "fonts", "-j", jobs}) args.emplace_back(a);
    ToolResult r = RunIn(dir.path(), args);
    EXPECT_EQ(r.status, 1) << "-j " << jobs;  // missing.rip and the twins fail
    std::map<std::string, std::string> files = Files(dir.path());
    if (std::string(jobs) == "1") {
      first = r, first_files = files;
      // What the run says, to show the comparison means something.
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 27) << r.out;
      EXPECT_NE(r.err.find("ripplay: art1.rip: icon GONE1.ICN not found in ., and 1 more\n"), std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find("ripplay: bin.dat: not RIPscrip"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("ripplay: missing.rip: No such file or directory\n"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("ripplay: twin.gif: the GIF of twin.rip would also be the GIF of twin.rap"),
                std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find("ripplay: ./art4.rip: named before in the run; played once\n"), std::string::npos) << r.err;
      EXPECT_EQ(files.count("art0.GIF") + files.count("art25.png") + files.count("bin.png"), 3u);
      EXPECT_EQ(files.count("twin.gif"), 0u);
      continue;
    }
    EXPECT_EQ(r.out, first.out) << "-j " << jobs;
    EXPECT_EQ(r.err, first.err) << "-j " << jobs;
    EXPECT_EQ(files.size(), first_files.size()) << "-j " << jobs;
    EXPECT_TRUE(files == first_files) << "-j " << jobs << ": an output differs";
  }
}

// More jobs than the limit on open files leaves room for: those in flight
// are fitted to it, and every script is played and written. Half the
// scripts look for an icon, which lists a folder while they play.
TEST(BatchTest, JobsInFlightFitTheLimitOnOpenFiles) {
  TempDir dir;
  std::vector<std::string> args = {"-q", "-j", "64"};
  for (int k = 0; k < 200; ++k) {
    const std::string name = "s" + std::to_string(k) + ".rip";
    WriteFile(dir / name, Lines(5, static_cast<unsigned>(k)) + (k % 2 ? "!|1I000000010GONE\r\n" : ""));
    args.push_back(name);
  }
  ToolOptions o;
  o.cwd = dir.path();
  o.limits = {{RLIMIT_NOFILE, 64}};
  const ToolResult r = RunRipplay(args, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.substr(0, 300), "");
  int gifs = 0, pngs = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    gifs += e.path().extension() == ".gif";
    pngs += e.path().extension() == ".png";
  }
  EXPECT_EQ(gifs, 200);
  EXPECT_EQ(pngs, 200);
}

// A folder that cannot be written to: a tmpfs made read-only once the
// scripts are in it (even root cannot write there); unmounted at the end.
class ReadOnlyFolder {
 public:
  ReadOnlyFolder(const std::string& path, const std::map<std::string, std::string>& files) : path_(path) {
    fs::create_directory(path);
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=1m") == 0;
    if (!mounted_) return;
    for (const auto& [name, bytes] : files) WriteFile(path + "/" + name, bytes);
    read_only_ = ::mount("tmpfs", path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
  }
  ~ReadOnlyFolder() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool read_only() const { return read_only_; }

 private:
  std::string path_;
  bool mounted_ = false, read_only_ = false;
};

TEST(BatchTest, AReadOnlyCollectionIsRenderedIntoAnotherFolder) {
  TempDir dir;
  const std::map<std::string, std::string> scripts = {
      {"A.RIP", Lines(50, 1)}, {"b.rip", Lines(60, 2)}, {"c", Lines(70, 3)}};
  ReadOnlyFolder art(dir / "art", scripts);
  if (!art.read_only()) GTEST_SKIP() << "cannot mount a read-only tmpfs here";
  fs::create_directory(dir / "out");
  ToolResult r = RunIn(dir.path(), {"-O", "out", "art/A.RIP", "art/b.rip", "art/c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "ripplay: 9 frames in out/A.GIF, last frame in out/A.PNG\n"
            "ripplay: 11 frames in out/b.gif, last frame in out/b.png\n"
            "ripplay: 13 frames in out/c.gif, last frame in out/c.png\n");
  for (const char* png : {"out/A.PNG", "out/b.png", "out/c.png"})
    EXPECT_EQ(testing::PngSize(dir / png), std::make_pair(640, 350)) << png;
  EXPECT_EQ(Files(dir / "art"), scripts);
  // Beside the scripts, each fails alone and says why.
  r = RunIn(dir.path(), {"--no-gif", "art/A.RIP", "art/b.rip"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ripplay: art/A.PNG: Read-only file system\nripplay: art/b.png: Read-only file system\n");
}

// What ripplay writes to a terminal while it plays `args` in `dir`.
std::string OnATerminal(const std::string& dir, const std::vector<std::string>& args) {
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return "<no pty>";
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv = {const_cast<char*>(RIPPLAY_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(RIPPLAY_BINARY, argv.data());
    ::_exit(127);
  }
  const std::string seen = glidebar::testing::ReadTerminalUntil(master, "<end>", 60000);
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return seen;
}

// Every line ripplay writes while the bar shows starts on a line of its
// own: the bar's line is wiped first, and the bar drawn again after.
TEST(BatchTest, TheProgressBarMakesWayForEveryMessage) {
  TempDir dir;
  // A start of 4 KiB of text with no command: the warning comes at once,
  // while the bar shows. The GIF of the rest takes a second or so.
  WriteFile(dir / "slow.rip", std::string(4096, 'x') + "\r\n" + Lines(8000, 5));
  WriteFile(dir / "slow2.rip", Lines(8000, 6));
  WriteFile(dir / "quick.rip", "!|1I000000010GONE\r\n");
  struct Case {
    std::vector<std::string> args;
    const char* bar;  // how the bar starts
  };
  const Case kCases[] = {
      {{"slow.rip"}, "slow.rip ["},
      {{"-j", "2", "slow.rip", "quick.rip", "slow2.rip"}, "0 of 3 scripts ["},
  };
  for (const Case& c : kCases) {
    const std::string seen = OnATerminal(dir.path(), c.args);
    EXPECT_NE(seen.find(c.bar), std::string::npos) << seen;
    EXPECT_NE(seen.find("ripplay: slow.rip: not RIPscrip"), std::string::npos) << seen;
    int lines = 0;
    for (std::size_t at = seen.find("ripplay: "); at != std::string::npos; at = seen.find("ripplay: ", at + 1)) {
      ++lines;
      const bool own_line = at == 0 || seen[at - 1] == '\n' || (at >= 4 && seen.compare(at - 4, 4, "\r\033[K") == 0);
      EXPECT_TRUE(own_line) << "glued to the bar: " << seen.substr(at < 80 ? 0 : at - 80, 160);
    }
    EXPECT_GE(lines, 2) << seen;
    // The bar is gone at the end: the last line is the last thing written.
    EXPECT_EQ(seen.substr(seen.size() - 2), "\r\n") << seen.substr(seen.size() < 200 ? 0 : seen.size() - 200);
    EXPECT_NE(seen.find("% "), seen.rfind("% ")) << "the bar was drawn once only: " << seen;
  }
}

}  // namespace
}  // namespace glidebar::player
