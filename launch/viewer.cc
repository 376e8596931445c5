/*
 * Starts a viewer on a script by giving a command interpreter one command line. RUNCOMMAND checks
 * the length, picks the interpreter from the environment and has CommandLine join the resolved
 * viewer to the quoted host path of the script. A viewer found under another path or spelling
 * comes back shell-quoted; otherwise its text goes in as given, for the interpreter to split and
 * look up. A failed start ends in a fatal error.
 */
#include "launch/viewer.h"

#include <cerrno>
#include <optional>

#include "runtime/fatal.h"
#include "runtime/messages.h"
#include "runtime/names.h"

namespace glidebar::launch {
namespace {

using runtime::RunState;

constexpr std::string_view kComspec = "COMSPEC=";

// The value of the first entry that begins with `prefix` ("NAME="), compared
// byte for byte.
std::optional<std::string> EnvironmentValue(
    const std::vector<std::string>& environment, std::string_view prefix) {
  for (const std::string& entry : environment) {
    // An entry shorter than the prefix just compares unequal, and the first match wins.
    if (entry.compare(0, prefix.size(), prefix) == 0)
      return entry.substr(prefix.size());
  }
  return std::nullopt;
}

std::vector<std::string> PathDirectories(RunState& run) {
  std::vector<std::string> dirs;
  std::string path = EnvironmentValue(run.environment, "PATH=").value_or("");
  std::size_t start = 0;
  // The test includes the end of the text so that an empty last field counts: "/bin:" gives "/bin"
  // and ".", and an unset PATH gives "." alone.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    dirs.push_back(dir.empty() ? "." : dir);
    start = end + 1;
  }
  return dirs;
}

// The script as the host knows it: the host path of its canonical name.
std::string ScriptHostPath(RunState& run, std::string_view script_name) {
  // A device has no host path to look up. Here and in the fallbacks below the name is passed on as
  // given, and CommandLine still quotes it.
  if (runtime::DeviceCode(script_name)) return std::string(script_name);
  runtime::CanonicalResult canonical = runtime::CanonicalName(
      script_name, runtime::DosDirectory(run.os.CurrentDirectory()));
  if (canonical.error != 0) return std::string(script_name);
  runtime::HostPath host = runtime::ToHostPath(run.os, canonical.full_name);
  return host.mapped ? host.path : std::string(script_name);
}

}  // namespace

std::string Interpreter(const std::vector<std::string>& environment) {
  return EnvironmentValue(environment, kComspec)
      .value_or(std::string(kDefaultInterpreter));
}

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    // A quote cannot stand inside single quotes, so the quoting is closed, an escaped quote added
    // and the quoting opened again: it's becomes 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  quoted += '\'';
  return quoted;
}

std::string ResolveViewer(RunState& run, std::string_view viewer) {
  if (viewer.empty()) return {};
  if (viewer.find('/') != std::string_view::npos) {
    std::string path = runtime::ResolveHostParts(run.os, viewer,
                                                 run.os.CurrentDirectory());
    // A slash means a path, so PATH is not searched. The resolved form replaces the text only if
    // it is executable and differs from what was given.
    if (run.os.IsExecutable(path) && path != viewer) return ShellQuote(path);
    return std::string(viewer);
  }
  std::vector<std::string> dirs = PathDirectories(run);
  // The exact spelling is tried in every directory first, so it wins over another spelling in an
  // earlier directory. The bare name is enough, since the interpreter searches PATH itself.
  for (const std::string& dir : dirs) {
    if (run.os.IsExecutable(dir + "/" + std::string(viewer)))
      return std::string(viewer);
  }
  for (const std::string& dir : dirs) {
    for (const std::string& entry : run.os.ListDirectory(dir)) {
      // Here the full path is needed: the interpreter would not find the entry under the spelling
      // that was given.
      if (runtime::EqualNoCase(entry, viewer) && run.os.IsExecutable(dir + "/" + entry))
        return ShellQuote(dir + "/" + entry);
    }
  }
  return std::string(viewer);
}

std::string CommandLine(RunState& run, std::string_view viewer,
                        std::string_view script_name) {
  return ResolveViewer(run, viewer) + " " +
         ShellQuote(ScriptHostPath(run, script_name));
}

void RUNCOMMAND(RunState& run, std::string_view viewer, std::string_view script_name,
                const runtime::CallSite& where) {
  // The limit is checked on the viewer, one blank and the script name as given, before path lookup
  // and quoting can lengthen them.
  if (viewer.size() + 1 + script_name.size() > kCommandLimit)
    runtime::FATALERROR(run, runtime::err::kIllegalFunctionCall, where);
  std::string interpreter = Interpreter(run.environment);
  std::string command = CommandLine(run, viewer, script_name);
  runtime::SysResult ran =
      run.os.Spawn(interpreter, {interpreter, "-c", command}, run.environment);
  if (ran.ok()) return;
  // These two errors mean that memory or process slots ran out; other failures to start are
  // reported as an illegal function call.
  if (ran.error == ENOMEM || ran.error == EAGAIN)
    runtime::FATALERROR(run, runtime::err::kOutOfMemory, where);
  runtime::FATALERROR(run, runtime::err::kIllegalFunctionCall, where);
}

}  // namespace glidebar::launch
