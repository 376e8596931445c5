// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/text.h"

#include "runtime/fatal.h"
#include "runtime/messages.h"

namespace glidebar::runtime {

// Ends the run through FATALERROR when a text join fails, passing on the call site that the join
// was given.
void TextTooLong(RunState& run, const CallSite& where) {
  FATALERROR(run, err::kIllegalFunctionCall, where);
}

void OutOfStringSpace(RunState& run, const CallSite& where) {
  FATALERROR(run, err::kOutOfStringSpace, where);
}

}  // namespace glidebar::runtime
