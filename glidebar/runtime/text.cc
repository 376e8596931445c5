// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/text.h"

#include "glidebar/runtime/fatal.h"
#include "glidebar/runtime/messages.h"

namespace glidebar::runtime {

// The raisers stand out of line, so JoinText and MakeText, expanded at their callers, hold just a
// call on their failure paths.
void TextTooLong(RunState& run, const CallSite& where) { FATALERROR(run, err::kIllegalFunctionCall, where); }

void OutOfStringSpace(RunState& run, const CallSite& where) { FATALERROR(run, err::kOutOfStringSpace, where); }

}  // namespace glidebar::runtime
