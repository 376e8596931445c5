// SPDX-License-Identifier: GPL-3.0-or-later
// Running the viewer on the finished script through the command interpreter.
//
// The interpreter is the program that the environment's COMSPEC entry names,
// else /bin/sh; it runs as INTERPRETER -c COMMAND with the tool's own
// environment, standard input and output, and the tool waits for it. The
// script's name reaches it as one quoted argument, never as shell code.
//
// glidebar keeps the program's historical names, in capitals (OPENCHANNEL,
// DISPLAYROW ...), and rounds its arithmetic through float on purpose: each
// value is held in single precision, as the program has always held it,
// and that rounding is what makes the script byte-exact: the same sums in
// double or int change the output.
#ifndef GLIDEBAR_LAUNCH_VIEWER_H_
#define GLIDEBAR_LAUNCH_VIEWER_H_

#include <string>
#include <string_view>
#include <vector>

#include "glidebar/runtime/call_site.h"
#include "glidebar/runtime/run.h"

namespace glidebar::launch {

// The longest command, VIEWER, a blank and the script's name, that runs.
inline constexpr std::size_t kCommandLimit = 124;
inline constexpr std::string_view kDefaultInterpreter = "/bin/sh";

// The interpreter named by the first entry that begins with exactly
// "COMSPEC=", else /bin/sh.
std::string Interpreter(const std::vector<std::string>& environment);

// `text` quoted for the interpreter so that it is exactly one word.
std::string ShellQuote(std::string_view text);

// The program a VIEWER word names: the word itself when it names a program
// as it stands (or names none at all), else the program of the same name
// without regard to case, on PATH (the system's default path when there is
// no PATH) or, for a word with a slash, by its parts. A directory that
// cannot be searched is passed over; `host_error` is set to the errno of
// one that could not be listed for another reason.
std::string ResolveViewer(runtime::RunState& run, std::string_view viewer, int& host_error);

// The interpreter's command line for a viewer word and a script name;
// `host_error` as for ResolveViewer.
std::string CommandLine(runtime::RunState& run, std::string_view viewer, std::string_view script_name, int& host_error);

// Runs VIEWER on the script and waits until the interpreter has ended; its
// exit status is not looked at. Errors: 5 "Illegal function call" for a
// command over 124 characters or an interpreter that cannot be started,
// 7 "Out of memory" when the host lacks memory or processes for it (or
// memory runs out while the command is made), and a directory on PATH that
// cannot be listed.
void RUNCOMMAND(runtime::RunState& run, std::string_view viewer, std::string_view script_name,
                const runtime::CallSite& where = runtime::CallSite::current());

}  // namespace glidebar::launch

#endif  // GLIDEBAR_LAUNCH_VIEWER_H_
