// SPDX-License-Identifier: GPL-3.0-or-later
// The console: standard output as the tool's screen, the usage and report
// lines, and the key prompt after a fatal report.
//
// Console output is never tested for failure: a closed pipe or a full disk
// on standard output is passed over, and nothing ever goes to standard error.
//
// glidebar keeps the program's historical names, in capitals (OPENCHANNEL,
// DISPLAYROW ...), and rounds its arithmetic through float on purpose: each
// value is held in single precision, as the program has always held it,
// and that rounding is what makes the script byte-exact: the same sums in
// double or int change the output.
#ifndef GLIDEBAR_RUNTIME_CONSOLE_H_
#define GLIDEBAR_RUNTIME_CONSOLE_H_

#include <string_view>

#include "glidebar/runtime/run.h"

namespace glidebar::runtime {

// Writes bytes to standard output as they are and keeps CONSOLECOLUMN.
void ConsoleWrite(RunState& run, std::string_view bytes);

// Writes the console's line end ("\r\n") and puts CONSOLECOLUMN back to 1.
void ConsoleLineEnd(RunState& run);

// Writes the text and a line end; a text longer than the room left in the
// current row starts on a new row first (when the row is not empty).
void PRINTLINE(RunState& run, std::string_view text);

// After a fatal report, when standard input and output are both the console:
// "Hit any key to return to system", a short pause, then one key.
void KEYPROMPT(RunState& run);

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_CONSOLE_H_
