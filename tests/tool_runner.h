// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers: a temporary directory, files in it, and runs of the real
// glidebar binary with its output and exit status.
#ifndef GLIDEBAR_TESTS_TOOL_RUNNER_H_
#define GLIDEBAR_TESTS_TOOL_RUNNER_H_

#include <string>
#include <utility>
#include <vector>

namespace glidebar::testing {

// A new directory under the system's temporary directory, removed with all
// it holds when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool FileExists(const std::string& path);
// Writes an executable shell script.
void WriteScript(const std::string& path, const std::string& body);

struct ToolResult {
  int status = -1;       // exit status, or -1 when killed by a signal
  int signal = 0;        // the signal that killed it
  std::string out;       // standard output
  std::string err;       // standard error
  long max_rss_kib = 0;  // peak resident memory of the process
};

struct ToolOptions {
  std::string cwd;
  // The environment; empty means PATH (from the test's own) alone.
  std::vector<std::string> env;
  std::string stdin_bytes;
  // Standard handles (0, 1, 2) closed before the tool starts.
  std::vector<int> closed;
  // Limits on the tool's process: {RLIMIT_FSIZE, bytes} and the like.
  std::vector<std::pair<int, long>> limits;
  // The working directory is removed once the tool is in it.
  bool remove_cwd = false;
  // Run as this user and group (a test running as root drops to it).
  int uid = -1;
  // Signals the tool starts with ignored; all others are at their default.
  std::vector<int> ignored;
};

// Runs the glidebar binary with these words.
ToolResult RunGlidebar(const std::vector<std::string>& args, const ToolOptions& options);
// Runs another program of the project the same way.
ToolResult RunProgram(const std::string& binary, const std::vector<std::string>& args, const ToolOptions& options);

// Splits a script into its lines at CR LF; a missing final CR LF leaves the
// rest as a last line marked with a "<partial>" prefix.
std::vector<std::string> ScriptLines(const std::string& script);

// The environment entry PATH=... of the test process.
std::string PathEntry();

// Reads a terminal's master side until `wanted` has been seen, the side
// closes or `timeout_ms` have passed; gives all that was read.
std::string ReadTerminalUntil(int fd, const std::string& wanted, int timeout_ms);

// True when the tests run as root, whom file permissions do not stop.
bool RunningAsRoot();

// The user that a test running as root drops to, to meet permissions.
inline constexpr int kNobody = 65534;

}  // namespace glidebar::testing

#endif  // GLIDEBAR_TESTS_TOOL_RUNNER_H_
