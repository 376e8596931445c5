// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's whole procedure: the five words, the band, both files, the
// crawl, the viewer and the end.
//
// glidebar keeps the program's historical names, in capitals (OPENCHANNEL,
// DISPLAYROW ...), and rounds its arithmetic through float on purpose: each
// value is held in single precision, as the program has always held it,
// and that rounding is what makes the script byte-exact: the same sums in
// double or int change the output.
#ifndef GLIDEBAR_DRIVER_DRIVER_H_
#define GLIDEBAR_DRIVER_DRIVER_H_

#include <array>
#include <string>
#include <string_view>

#include "glidebar/runtime/run.h"

namespace glidebar::driver {

inline constexpr std::string_view kUsageLine =
    "USAGE....GLIDEBAR INPUTFILENAME OUTPUTFILENAME DISPLAYROW SPEED VIEWER ";
inline constexpr long kScriptChannel = 34;
inline constexpr long kTextChannel = 35;

// The words of a command tail: slot n holds the n-th word (slot 0 unused),
// `WORDCOUNT` is one more than the number of blanks. A blank always separates,
// so two blanks make an empty word; characters past the tenth slot drop.
struct Words {
  std::array<std::string, 11> ARGWORD;
  long WORDCOUNT = 1;
};
Words SplitWords(std::string_view tail);

// Runs the tool on `run` from the command tail to the end. Never returns:
// the run ends through ENDRUN or FATALERROR.
[[noreturn]] void RunTool(runtime::RunState& run);

// Starts the run-time services on the host, runs the tool and gives the
// exit status: 0 after a normal end, the report's error number (1 for a
// fatal condition or start-up failure) after a fatal report, 255 after a
// low-level fault. Running out of memory anywhere ends in a report.
int Main(runtime::RunState& run);

// The same for the process's own words (argv, whose first entry is the
// program's name) and environment (envp), copied into `run` first.
int Main(runtime::RunState& run, int argc, const char* const* argv, const char* const* envp);

}  // namespace glidebar::driver

#endif  // GLIDEBAR_DRIVER_DRIVER_H_
