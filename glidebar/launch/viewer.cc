// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/launch/viewer.h"

#include <cerrno>
#include <new>
#include <optional>

#include "glidebar/runtime/fatal.h"
#include "glidebar/runtime/host_error.h"
#include "glidebar/runtime/messages.h"
#include "glidebar/runtime/names.h"

namespace glidebar::launch {
namespace {

using runtime::RunState;

// Turns a viewer word and a script name into one shell command and runs it through the command
// interpreter. RUNCOMMAND checks the length, takes the interpreter from the environment and has
// CommandLine join the resolved viewer with the script's quoted host path. Lookup trouble travels
// back in `host_error` beside a returned word, so the caller sets it to 0 beforehand and tests it
// before spawning.
constexpr std::string_view kComspec = "COMSPEC=";

// The value of the first entry that begins with `prefix` ("NAME="), compared
// byte for byte.
std::optional<std::string> EnvironmentValue(const std::vector<std::string>& environment, std::string_view prefix) {
  for (const std::string& entry : environment) {
    // An entry shorter than the prefix simply compares unequal. "COMSPEC=" with nothing after it
    // yields an empty string, which is a value and not the nullopt of a missing entry.
    if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
  }
  return std::nullopt;
}

// The directories that PATH names, or the system's default path when the
// environment has no PATH, as the shell does; never the current directory
// by default.
std::vector<std::string> PathDirectories(RunState& run) {
  std::vector<std::string> dirs;
  std::optional<std::string> path = EnvironmentValue(run.environment, "PATH=");
  if (!path) {
    path.emplace();
    if (!run.os.DefaultPath(*path).ok()) return dirs;
  }
  std::size_t start = 0;
  // `<=` lets an empty last field through: "/a::/b:" gives "/a", ".", "/b", ".", and an empty PATH
  // gives the single entry ".".
  while (start <= path->size()) {
    std::size_t end = path->find(':', start);
    if (end == std::string::npos) end = path->size();
    std::string dir = path->substr(start, end - start);
    dirs.push_back(dir.empty() ? "." : dir);
    start = end + 1;
  }
  return dirs;
}

// A directory that cannot be searched has no program to offer, as for the
// shell; any other failure to list one is the host's error.
bool NothingToFind(int host_error) {
  return host_error == ENOENT || host_error == ENOTDIR || host_error == EACCES || host_error == EPERM;
}

// The script as the host knows it: the host path under which it was
// written.
std::string ScriptHostPath(RunState& run, std::string_view script_name) {
  if (runtime::DeviceCode(script_name)) return std::string(script_name);
  std::string cwd;
  std::optional<std::string> dir;
  if (run.os.CurrentDirectory(cwd).ok()) dir = runtime::DosDirectory(cwd);
  runtime::CanonicalResult canonical =
      runtime::CanonicalName(script_name, dir ? std::optional<std::string_view>(*dir) : std::nullopt);
  if (canonical.error != 0) return std::string(script_name);
  runtime::HostPath host = runtime::ToHostPath(run.os, canonical.full_name, runtime::NameUse::kWrite);
  return host.mapped && host.host_error == 0 ? host.path : std::string(script_name);
}

}  // namespace

std::string Interpreter(const std::vector<std::string>& environment) {
  return EnvironmentValue(environment, kComspec).value_or(std::string(kDefaultInterpreter));
}

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  quoted += '\'';
  return quoted;
}

std::string ResolveViewer(RunState& run, std::string_view viewer, int& host_error) {
  if (viewer.empty()) return {};
  if (viewer.find('/') != std::string_view::npos) {
    std::string cwd;
    if (viewer[0] != '/' && !run.os.CurrentDirectory(cwd).ok()) return std::string(viewer);
    runtime::HostPath path = runtime::ResolveHostParts(run.os, viewer, cwd);
    // For a missing or unsearchable path `host_error` stays as it was, and the word goes to the
    // interpreter unchanged.
    if (path.host_error != 0 && !NothingToFind(path.host_error)) host_error = path.host_error;
    // A path that differs from the word is quoted, as the name on disk may hold blanks or shell
    // characters.
    if (path.host_error == 0 && run.os.IsExecutable(path.path) && path.path != viewer) return ShellQuote(path.path);
    return std::string(viewer);
  }
  std::vector<std::string> dirs = PathDirectories(run);
  // Exact names are tried in every directory first, so an exact match late on PATH wins over a
  // match by case in an earlier directory. The bare word suffices, since the interpreter searches
  // PATH itself.
  for (const std::string& dir : dirs) {
    if (run.os.IsExecutable(dir + "/" + std::string(viewer))) return std::string(viewer);
  }
  std::vector<std::string> entries;
  for (const std::string& dir : dirs) {
    runtime::SysResult listed = run.os.ListDirectory(dir, entries);
    if (!listed.ok()) {
      if (NothingToFind(listed.error)) continue;
      host_error = listed.error;
      return std::string(viewer);
    }
    for (const std::string& entry : entries) {
      if (runtime::EqualNoCase(entry, viewer) && run.os.IsExecutable(dir + "/" + entry))
        return ShellQuote(dir + "/" + entry);
    }
  }
  return std::string(viewer);
}

std::string CommandLine(RunState& run, std::string_view viewer, std::string_view script_name, int& host_error) {
  return ResolveViewer(run, viewer, host_error) + " " + ShellQuote(ScriptHostPath(run, script_name));
}

void RUNCOMMAND(RunState& run, std::string_view viewer, std::string_view script_name, const runtime::CallSite& where) {
  using runtime::HostAct;
  using runtime::ToolError;
  // The limit counts the two words as given plus the blank, not the resolved and quoted command:
  // 62 + 1 + 61 = 124 still runs, 125 does not.
  if (viewer.size() + 1 + script_name.size() > kCommandLimit)
    runtime::FATALERROR(run, runtime::err::kIllegalFunctionCall, where);
  runtime::SysResult ran;
  try {
    int host_error = 0;
    std::string interpreter = Interpreter(run.environment);
    std::string command = CommandLine(run, viewer, script_name, host_error);
    if (host_error != 0) runtime::FATALERROR(run, ToolError(HostAct::kList, host_error), where);
    ran = run.os.Spawn(interpreter, {interpreter, "-c", command}, run.environment);
  } catch (const std::bad_alloc&) {
    runtime::FATALERROR(run, runtime::err::kOutOfMemory, where);
  }
  if (!ran.ok()) runtime::FATALERROR(run, ToolError(HostAct::kSpawn, ran.error), where);
}

}  // namespace glidebar::launch
