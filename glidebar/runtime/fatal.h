// SPDX-License-Identifier: GPL-3.0-or-later
// The fatal error report and the end of the run.
//
// FATALERROR and ENDRUN never return. Both finish by throwing RunEnded, which
// only the program's entry point (and tests) catch: by then the report has
// been written and the end steps have run, so nothing that unwinds may close
// or flush a channel.
//
// glidebar keeps the program's historical names, in capitals (OPENCHANNEL,
// DISPLAYROW ...), and rounds its arithmetic through float on purpose: each
// value is held in single precision, as the program has always held it,
// and that rounding is what makes the script byte-exact: the same sums in
// double or int change the output.
#ifndef GLIDEBAR_RUNTIME_FATAL_H_
#define GLIDEBAR_RUNTIME_FATAL_H_

#include <cstdint>

#include "glidebar/runtime/call_site.h"
#include "glidebar/runtime/run.h"

namespace glidebar::runtime {

// Thrown once the run is over; `status` is the process's exit status.
struct RunEnded {
  int status;
};

// Two 16-bit values naming a place in the tool's code: a hash of the source
// file's name moved on by the call's column, and the line. Two calls of one
// file never share one; the same in every run of one build.
ErrorAddress ERRORADDRESS(const CallSite& where);

// The exit status after a fatal report of `number`: the error number
// itself (1 to 255), or 1 for the fatal conditions and start-up failures.
int ExitStatusOf(std::uint16_t number);

// Reports error `number` (1 to 255, or a message number of groups 0x90 to
// 0x98) raised by the call at `where`, runs the end steps and ends the run
// with the exit status ExitStatusOf(number) (of the last report, when an
// end step fails too). Needs no memory of its own.
[[noreturn]] void FATALERROR(RunState& run, std::uint16_t number, const CallSite& where = CallSite::current());

// A start-up failure (0x98 group) found before the run can end through
// FATALERROR, when there is no memory even to end it so: the same report
// and end steps, and the exit status is returned.
int STARTUPFAILURE(RunState& run, std::uint16_t number, const CallSite& where = CallSite::current());

// The normal end: the end steps, then exit status 0 (or that of a report
// that an end step raises).
[[noreturn]] void ENDRUN(RunState& run);

// A low-level fault k: "run-time error " and the fault's two lines, no end
// steps, exit status 255.
[[noreturn]] void LOWLEVELFAULT(RunState& run, std::uint8_t k);

// Runs every slot of an end-step list, first to last.
void RunEndSteps(RunState& run, const std::vector<EndStep>& steps);

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_FATAL_H_
