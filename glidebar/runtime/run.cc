// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/run.h"

#include <string_view>

#include "glidebar/runtime/channel.h"
#include "glidebar/runtime/console.h"

namespace glidebar::runtime {
namespace {

constexpr std::string_view kNo87 = "NO87=";

}  // namespace

void START(RunState& run) {
  for (const std::string& entry : run.environment) {
    if (entry.compare(0, kNo87.size(), kNo87) != 0) continue;
    if (entry.size() > kNo87.size()) {
      ConsoleWrite(run, std::string_view(entry).substr(kNo87.size()));
      ConsoleLineEnd(run);
    }
    break;
  }
  run.in_redirected = !run.os.IsTerminal(kStdIn);
  run.out_redirected = !run.os.IsTerminal(kStdOut);
  run.row_width = 80;
  if (!run.out_redirected) {
    int width = run.os.TerminalWidth(kStdOut);
    if (width > 0) run.row_width = width;
  }
  run.console_column = 1;
  run.close_steps = {CLOSEALL};
  run.final_steps = {KEYPROMPT};
}

}  // namespace glidebar::runtime
