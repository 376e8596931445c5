// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/launch/viewer.h"

#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "tests/fake_run.h"
#include "tests/report.h"

namespace glidebar::launch {
namespace {

using testing::FakeTool;
using testing::ReadFile;
using testing::RunGlidebar;
using testing::ScriptLines;
using testing::TempDir;
using testing::ToolOptions;
using testing::WriteFile;
using testing::WriteScript;

// Checks the viewer launch at three levels. The interpreter choice and the quoting are called
// directly; whole runs on the fake host then compare the recorded spawns and the error numbers;
// last, the real binary runs in a temporary directory with small shell scripts as viewers. Such a
// script usually leaves a file behind, which the test reads once the tool has ended, so the result
// depends on the tool waiting for its viewer.
TEST(InterpreterTest, FirstExactComspecEntry) {
  EXPECT_EQ(Interpreter({}), "/bin/sh");
  EXPECT_EQ(Interpreter({"comspec=/x", "COMSPECX=/y"}), "/bin/sh");
  // The first matching entry wins, and its value is taken whole, with the trailing blank.
  EXPECT_EQ(Interpreter({"A=1", "COMSPEC=/bin/dash ", "COMSPEC=/z"}), "/bin/dash ");
  // An empty value still counts as an entry, so the default does not step in.
  EXPECT_EQ(Interpreter({"COMSPEC="}), "");
}

TEST(ShellQuoteTest, AnyNameIsOneWord) {
  EXPECT_EQ(ShellQuote("a b"), "'a b'");
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
  // Between single quotes the shell expands nothing, so these characters pass through as they are.
  EXPECT_EQ(ShellQuote("$(X)`y`&\"\\"), "'$(X)`y`&\"\\'");
}

TEST(RunCommandTest, CommandLineAndViewerLookup) {
  FakeTool tool;
  tool.env = {"PATH=/usr/bin:/opt/bin"};
  tool.os.AddDirectory("/usr/bin");
  tool.os.AddDirectory("/opt/bin");
  tool.os.AddExecutable("/opt/bin/ripplay");
  tool.os.AddExecutable("/usr/bin/VIEW");
  tool.os.AddFile("/work/IN.TXT", "");
  struct Case {
    const char* viewer;
    const char* command;
  };
  // The viewer word arrives in capitals. RIPPLAY exists only in another case, so its full path is
  // quoted; VIEW matches exactly and stays bare; NOTHING matches no file and is left for the
  // interpreter to refuse.
  const Case kCases[] = {
      {"ripplay", "'/opt/bin/ripplay' '/work/OUT.RIP'"},
      {"view", "VIEW '/work/OUT.RIP'"},
      {"nothing", "NOTHING '/work/OUT.RIP'"},
  };
  for (const Case& c : kCases) {
    // One tool serves all cases, so the record is emptied to make entry 0 the spawn of this case.
    tool.os.spawns.clear();
    ASSERT_EQ(tool.Run({"in.txt", "out.rip", "20", "1", c.viewer}), 0);
    ASSERT_EQ(tool.os.spawns.size(), 1u) << c.viewer;
    const auto& call = tool.os.spawns[0];
    EXPECT_EQ(call.program, "/bin/sh");
    EXPECT_EQ(call.argv, (std::vector<std::string>{"/bin/sh", "-c", c.command}));
    EXPECT_EQ(call.env, tool.env);
  }
  tool.os.spawns.clear();
  ASSERT_EQ(tool.Run({"in.txt", "out.rip", "20", "1", ""}), 0);
  EXPECT_EQ(tool.os.spawns[0].argv[2], " '/work/OUT.RIP'");
}

TEST(RunCommandTest, Failures) {
  struct Case {
    int spawn_error;
    std::uint16_t error;
  };
  // A shortage of memory or processes is reported as 7, the other spawn errors as 5; 0 stands for
  // a spawn that works.
  const Case kCases[] = {{0, 0}, {ENOENT, 5}, {EACCES, 5}, {ENOEXEC, 5}, {ENOMEM, 7}, {EAGAIN, 7}};
  for (const Case& c : kCases) {
    FakeTool tool;
    tool.os.AddFile("/work/IN.TXT", "A\r\n");
    tool.os.spawn_error = c.spawn_error;
    EXPECT_EQ(tool.Run({"in.txt", "out.rip", "20", "1", "v"}), c.error);
    EXPECT_EQ(tool.error, c.error) << strerror(c.spawn_error);
    // The closing line is there even when the spawn fails, because the script is finished before
    // the viewer is started.
    EXPECT_EQ(tool.Script().back(), "!|#|#|#");
  }
  runtime::FakeOs os;
  runtime::RunState run(os, {}, {});
  runtime::START(run);
  // 62 + 1 + 61 = 124 is exactly the limit; one more character in the next call makes 125. The
  // single recorded spawn shows that the refused command never reached the host.
  EXPECT_EQ(testing::ErrorOf(run, [&] { RUNCOMMAND(run, std::string(62, 'v'), std::string(61, 's')); }), 0);
  EXPECT_EQ(testing::ErrorOf(run, [&] { RUNCOMMAND(run, std::string(62, 'v'), std::string(62, 's')); }), 5);
  EXPECT_EQ(os.spawns.size(), 1u);
}

// A viewer that records each run: its argument count, its argument, and
// whether the script was complete when it ran.
void WriteRecordingViewer(const TempDir& dir, int exit_status) {
  // The log is appended to, so a second run would show as a second line. The viewer's exit status
  // is chosen by the caller.
  WriteScript(dir / "rec",
              "tail -c 9 \"$1\" | grep -q '#|#|#' && done=complete || done=partial\n"
              "printf '%s\\n' \"$#:$1:$done\" >> '" +
                  (dir / "LOG") +
                  "'\n"
                  "exit " +
                  std::to_string(exit_status) + "\n");
}

TEST(ViewerToolTest, RunsOnceOnTheCompleteScript) {
  for (int exit_status : {0, 3}) {
    TempDir dir;
    WriteFile(dir / "in.txt", "HELLO\r\n");
    WriteRecordingViewer(dir, exit_status);
    testing::ToolResult r = RunGlidebar({"in.txt", "out.rip", "20", "1", "./rec"}, {dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // Comparing the whole log checks several things at once: one run, one argument, the full host
    // path and a complete script. Status 3 from the viewer leaves the tool's own status at 0.
    EXPECT_EQ(ReadFile(dir / "LOG"), "1:" + (dir / "OUT.RIP") + ":complete\n");
  }
}

TEST(ViewerToolTest, ViewerThatIsNotThereEndsTheRunNormally) {
  TempDir dir;
  WriteFile(dir / "in.txt", "HELLO\r\n");
  testing::ToolResult r = RunGlidebar({"in.txt", "out.rip", "20", "1", "no-such-viewer-x"}, {dir.path()});
  // What the tool spawns is the interpreter, and that starts. Its failure to find the viewer is
  // only an exit status, which the tool does not look at.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ScriptLines(ReadFile(dir / "OUT.RIP")).back(), "!|#|#|#");
  EXPECT_EQ(r.out.find("Illegal function call"), std::string::npos);
}

TEST(ViewerToolTest, ComspecNamingNoFileIsAnIllegalFunctionCall) {
  TempDir dir;
  WriteFile(dir / "in.txt", "HELLO\r\n");
  WriteRecordingViewer(dir, 0);
  // The lower-case entry must not count: if it did, /bin/sh would start and the viewer would write
  // its log.
  testing::ToolResult r =
      RunGlidebar({"in.txt", "out.rip", "20", "1", "./rec"},
                  {dir.path(), {testing::PathEntry(), "COMSPEC=/no/such/shell", "comspec=/bin/sh"}});
  EXPECT_EQ(r.status, 5);
  EXPECT_TRUE(testing::IsLocatedReport(r.out, "Illegal function call")) << r.out;
  EXPECT_EQ(ScriptLines(ReadFile(dir / "OUT.RIP")).back(), "!|#|#|#");
  EXPECT_FALSE(testing::FileExists(dir / "LOG"));
}

TEST(ViewerToolTest, ScriptNameIsNeverShellCode) {
  TempDir dir;
  WriteFile(dir / "in.txt", "HELLO\r\n");
  WriteRecordingViewer(dir, 0);
  // A program X on PATH that leaves a mark when it runs.
  WriteScript(dir / "X", "touch '" + (dir / "RAN") + "'\n");
  // The directory holding X comes first on PATH, so an expanded $(X) would really run it and leave
  // the mark.
  testing::ToolResult r =
      RunGlidebar({"in.txt", "$(X)", "20", "1", "./rec"}, {dir.path(), {"PATH=" + dir.path() + ":/usr/bin:/bin"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(testing::FileExists(dir / "RAN"));
  EXPECT_EQ(ReadFile(dir / "LOG"), "1:" + (dir / "$(X)") + ":complete\n");
}

// True once a process named `name` runs in session `session` and sleeps.
bool SleepsInSession(pid_t session, const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string stat = ReadFile(entry.path() / "stat");
    // The name stands in parentheses and may itself contain some, hence the last ')' is sought. In
    // "812 (sleep) S 811 811 800" the name is sleep, and reading resumes two characters after the
    // ')' at S, followed by parent, process group and session.
    std::size_t open = stat.find('('), close = stat.rfind(')');
    if (close == std::string::npos || stat.substr(open + 1, close - open - 1) != name) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    long ppid, pgrp, sid;
    rest >> state >> ppid >> pgrp >> sid;
    if (sid == session && state == 'S') return true;
  }
  return false;
}

// Ctrl-C or Ctrl-\ at the terminal while the viewer runs is the viewer's:
// the viewer ends, and the tool ends normally after it.
TEST(ViewerToolTest, InterruptAtTheTerminalGoesToTheViewer) {
  struct Case {
    const char* name;
    char key;
  };
  // These are the bytes that a terminal in its default mode turns into SIGINT and SIGQUIT for the
  // foreground process group.
  const Case kCases[] = {{"Ctrl-C", '\x03'}, {"Ctrl-\\", '\x1c'}};
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "in.txt", "HI\r\n");
    WriteScript(dir / "slow", "echo READY\nsleep 20\necho AFTER\n");
    int master = -1;
    // The child leads a new session with the new terminal as its controlling one, so its pid is
    // also the session id that SleepsInSession looks for.
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // SIGQUIT by default dumps core; a limit of 0 keeps a core file from being written.
      rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      ::execl(GLIDEBAR_BINARY, GLIDEBAR_BINARY, "in.txt", "out.rip", "20", "1", "./slow", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::string shown = testing::ReadTerminalUntil(master, "READY", 10000);
    ASSERT_NE(shown.find("READY"), std::string::npos) << c.name << ": " << shown;
    // The key comes while the viewer waits in its sleep, not while its
    // shell is still starting it.
    for (int i = 0; i < 1000 && !SleepsInSession(pid, "sleep"); ++i) ::usleep(10 * 1000);
    ASSERT_EQ(::write(master, &c.key, 1), 1);
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    pid_t ended = 0;
    while (ended == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      // The byte \x01 is not expected in the output, so this call serves to collect what the
      // terminal shows between two looks at the child.
      shown += testing::ReadTerminalUntil(master, "\x01", 50);
      ended = ::waitpid(pid, &status, WNOHANG);
    }
    // A tool that hangs is killed and reaped before the assertion below can leave the test.
    if (ended == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    ::close(master);
    ASSERT_EQ(ended, pid) << c.name << ": the key did not end the viewer";
    EXPECT_TRUE(WIFEXITED(status)) << c.name << ": the tool died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
    // AFTER would mean that the viewer's shell outlived the key and went on past its sleep.
    EXPECT_EQ(shown.find("AFTER"), std::string::npos) << c.name;
    // The sleep lasts 20 seconds, so an end within 10 comes from the key and not from the sleep
    // running out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
  }
}

// The viewer gets the signals the tool ignores for itself at their
// defaults, and interrupt and quit as the tool found them (as system(3)).
TEST(ViewerToolTest, TheViewerGetsTheSignalsAsTheToolFoundThem) {
  struct Case {
    std::vector<int> ignored;  // when the tool starts
    std::vector<int> kept;     // ignored in the viewer
  };
  // SIGPIPE in the last case is ignored at the start and yet must be at its default in the viewer;
  // only interrupt and quit are handed on as found.
  const Case kCases[] = {{{}, {}}, {{SIGINT}, {SIGINT}}, {{SIGQUIT, SIGPIPE}, {SIGQUIT}}};
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir / "in.txt", "HI\r\n");
    // $$ is the viewer shell's own pid, so the mask read is the one the viewer was given.
    WriteScript(dir / "viewer", "grep SigIgn /proc/$$/status > '" + (dir / "LOG") + "'\n:\n");
    ToolOptions options{dir.path()};
    options.ignored = c.ignored;
    ASSERT_EQ(RunGlidebar({"in.txt", "out.rip", "20", "1", "./viewer"}, options).status, 0);
    std::string log = ReadFile(dir / "LOG");
    ASSERT_EQ(log.rfind("SigIgn:", 0), 0u) << log;
    // The hexadecimal mask follows the seven characters of "SigIgn:". Signal n is bit n - 1:
    // SIGINT, number 2, alone gives 0x2, and SIGQUIT, number 3, gives 0x4.
    const unsigned long long mask = std::stoull(log.substr(7), nullptr, 16);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ}) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), sig) != c.kept.end();
      EXPECT_EQ((mask >> (sig - 1)) & 1, kept ? 1u : 0u)
          << strsignal(sig) << " with " << c.ignored.size() << " ignored at start";
    }
  }
}

// Without PATH the viewer is looked up on the system's default path, as
// the shell does, never in the current directory.
TEST(ViewerToolTest, WithoutPathTheSystemsDefaultPathIsSearched) {
  TempDir dir;
  WriteFile(dir / "in.txt", "HI\r\n");
  WriteScript(dir / "mark", "touch '" + (dir / "MARKED") + "'\n");
  const std::vector<std::string> kNoPath = {"HOME=/"};
  testing::ToolResult r = RunGlidebar({"in.txt", "out.rip", "20", "1", "mark"}, {dir.path(), kNoPath});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(testing::FileExists(dir / "MARKED")) << "a program of the current directory ran";
  // ECHO stands as echo in a directory of the default path.
  r = RunGlidebar({"in.txt", "out.rip", "20", "1", "echo"}, {dir.path(), kNoPath});
  EXPECT_EQ(r.status, 0);
  // The output is echo's one argument and a newline, which proves that the program on the default
  // path ran and got the script's host path.
  EXPECT_EQ(r.out, (dir / "OUT.RIP") + "\n");
}

}  // namespace
}  // namespace glidebar::launch
