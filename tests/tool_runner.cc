// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace glidebar::testing {

// Gives tests scratch folders, small file and terminal helpers, and a way to run a program to its
// end and collect its output, exit status, signal and peak memory. A run builds its argument and
// environment arrays first, forks, and sets up handles, signals, folder and user in the child
// before the exec. The parent meanwhile feeds standard input and drains both outputs at the same
// time, and reaps the child only after all three are finished. A run under another user id goes
// through a shared copy of the tool that lives until the test process exits.
TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "glidebar.XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// Uses lstat, so a symbolic link counts as existing even when its target does not.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

void WriteScript(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

std::string ReadTerminalUntil(int fd, const std::string& wanted, int timeout_ms) {
  std::string seen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Searches all the text so far, not just the last piece, so a match split over two reads is
  // found. On a timeout or a closed terminal the caller gets what came and must check it for
  // `wanted`.
  while (seen.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Waits in slices of 50 ms so that the deadline is checked even when nothing arrives.
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[512];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  return seen;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

std::string PathEntry() {
  const char* p = std::getenv("PATH");
  return std::string("PATH=") + (p ? p : "/usr/bin:/bin");
}

namespace {

constexpr const char* kPrlimit = "/usr/bin/prlimit";

// The binary as another user can run it: the build tree may sit in a
// folder only its owner can enter (a clone in a mktemp -d folder), so a
// run as another user takes a copy in a folder open to all, made once.
const std::string& BinaryForOtherUsers() {
  // Built on the first call and removed at normal exit. If the constructor throws, the next call
  // tries again.
  static const struct Copy {
    std::string dir, path;
    Copy() {
      namespace fs = std::filesystem;
      std::string tmpl = (fs::temp_directory_path() / "glidebar-bin.XXXXXX").string();
      if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
      dir = tmpl;
      path = dir + "/glidebar";
      fs::copy_file(GLIDEBAR_BINARY, path);
      // mkdtemp makes the folder for its owner alone, so it has to be opened before another user
      // can reach the copy.
      fs::permissions(dir, fs::perms(0755));
      fs::permissions(path, fs::perms(0755));
    }
    ~Copy() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } copy;
  return copy.path;
}

std::string LimitOption(int resource) {
  switch (resource) {
    case RLIMIT_AS: return "--as=";
    case RLIMIT_FSIZE: return "--fsize=";
    case RLIMIT_NOFILE: return "--nofile=";
    case RLIMIT_NPROC: return "--nproc=";
    case RLIMIT_CORE: return "--core=";
  }
  // Thrown in the parent while the arguments are being built, before any pipe or child exists.
  throw std::invalid_argument("a limit the runner does not set");
}

// Reads to end of file, which comes only when every copy of the write end is closed, then closes
// `fd` itself.
std::string Drain(int fd) {
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

}  // namespace

ToolResult RunGlidebar(const std::vector<std::string>& args, const ToolOptions& options) {
  return RunProgram(options.uid >= 0 ? BinaryForOtherUsers() : GLIDEBAR_BINARY, args, options);
}

ToolResult RunProgram(const std::string& binary, const std::vector<std::string>& args, const ToolOptions& options) {
  std::vector<std::string> env = options.env;
  // An environment given by the caller is passed as it is, with no PATH added.
  if (env.empty()) env.push_back(PathEntry());
  // Limits are set by prlimit(1) on its way to the tool, not in the forked
  // child: a test run under valgrind must not squeeze valgrind's own child.
  std::vector<std::string> limits;
  // A limit of 64 on RLIMIT_NOFILE becomes "--nofile=64". The list is complete before pointers
  // into its strings are taken below.
  for (auto [resource, value] : options.limits) limits.push_back(LimitOption(resource) + std::to_string(value));
  std::vector<char*> argv;
  if (!limits.empty()) {
    argv.push_back(const_cast<char*>(kPrlimit));
    for (std::string& l : limits) argv.push_back(l.data());
    argv.push_back(const_cast<char*>("--"));
  }
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // argv and envp point into strings owned by this function and its caller, which must stay
  // unchanged until the fork.
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int out[2], err[2], in[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0 || ::pipe(in) != 0) throw std::runtime_error("pipe");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    // Comes after the dup2 calls, so a test can start the tool with a standard handle closed.
    for (int fd : options.closed) ::close(fd);
    // Nothing but the standard handles passes to the tool, whatever the
    // test runner left open.
    if (::close_range(3, ~0U, 0) != 0) {
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    }
    // The tool starts with every signal at its default, whatever the test
    // process does with them.
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    // Must follow the reset above, which would undo it; an ignored signal stays ignored across
    // execve.
    for (int sig : options.ignored) ::signal(sig, SIG_IGN);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    // Removes the folder the child already stands in. The path is looked up after the chdir, so a
    // relative one would be sought inside that folder.
    if (options.remove_cwd && ::rmdir(options.cwd.c_str()) != 0) ::_exit(126);
    // The group changes first, since after setuid the child may no longer have the right to change
    // it.
    if (options.uid >= 0 &&
        (::setgid(static_cast<gid_t>(options.uid)) != 0 || ::setuid(static_cast<uid_t>(options.uid)) != 0))
      ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // A thread of its own, because a large input would fill the pipe and block while the tool waits
  // for its output to be read. With SIGPIPE ignored, a tool that exits without reading makes write
  // fail and ends the loop instead of killing the test process.
  std::thread feeder([fd = in[1], data = options.stdin_bytes] {
    ::signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::write(fd, data.data() + done, data.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  ToolResult result;
  // Both outputs are drained at once: read one after the other, a full standard error pipe would
  // stall the tool while standard output never ended.
  std::thread err_reader([&] { result.err = Drain(err[0]); });
  result.out = Drain(out[0]);
  err_reader.join();
  feeder.join();
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // A tool killed by a signal has status -1 and the signal's number; one that exits has its code
  // and signal 0. Codes 126 and 127 can also come from the child's failed set-up or exec.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.max_rss_kib = usage.ru_maxrss;
  return result;
}

std::vector<std::string> ScriptLines(const std::string& script) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < script.size()) {
    std::size_t end = script.find("\r\n", start);
    if (end == std::string::npos) {
      // Marks text left without its line end: "a\r\nb" gives "a" and "<partial>b", while "a\r\n"
      // gives only "a".
      lines.push_back("<partial>" + script.substr(start));
      break;
    }
    lines.push_back(script.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace glidebar::testing
