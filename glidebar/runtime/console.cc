// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/console.h"

#include "glidebar/runtime/messages.h"

namespace glidebar::runtime {

void ConsoleWrite(RunState& run, std::string_view bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    SysResult r = run.os.Write(kStdOut, p, left);
    if (!r.ok() || r.value <= 0) break;  // never an error, never a retry loop
    p += r.value;
    left -= static_cast<std::size_t>(r.value);
  }
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      run.console_column = 1;
    } else if (++run.console_column > run.row_width && !run.out_redirected) {
      // The screen wraps a character past the right edge to the next row.
      run.console_column = 1;
    }
  }
}

void ConsoleLineEnd(RunState& run) { ConsoleWrite(run, "\r\n"); }

void PRINTLINE(RunState& run, std::string_view text) {
  long room = run.row_width - run.console_column + 1;
  if (static_cast<long>(text.size()) > room && run.console_column > 1) {
    ConsoleLineEnd(run);
  }
  ConsoleWrite(run, text);
  ConsoleLineEnd(run);
}

void KEYPROMPT(RunState& run) {
  if (run.error_number == 0) return;
  if (run.in_redirected || run.out_redirected) return;
  ConsoleLineEnd(run);
  ConsoleWrite(run, MESSAGETEXT(msg::kHitAnyKey));
  // The short pause before the wait, so that a key already on its way is
  // discarded with the others rather than taken as the answer.
  volatile int counted = 0;
  for (int outer = 0; outer < 200; ++outer) {
    for (int inner = 0; inner < 1000; ++inner) counted = counted + 1;
  }
  run.os.WaitForKey();
  ConsoleLineEnd(run);
}

}  // namespace glidebar::runtime
