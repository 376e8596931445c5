// SPDX-License-Identifier: GPL-3.0-or-later
// The state of one run of the tool: the host, the environment, the console,
// the end-step lists, the error being reported and the open channels.
//
// Every run-time service takes the run as its first argument; nothing of the
// run lives in globals, so tests can start as many runs as they like, each on
// its own (fake) host.
//
// glidebar keeps the program's historical names, in capitals (OPENCHANNEL,
// DISPLAYROW ...), and rounds its arithmetic through float on purpose: each
// value is held in single precision, as the program has always held it,
// and that rounding is what makes the script byte-exact: the same sums in
// double or int change the output.
#ifndef GLIDEBAR_RUNTIME_RUN_H_
#define GLIDEBAR_RUNTIME_RUN_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "glidebar/runtime/file_channel.h"
#include "glidebar/runtime/os.h"

namespace glidebar::runtime {

struct RunState;
using EndStep = void (*)(RunState&);

// Where the failing call stands in the tool's code, as segment and offset.
struct ErrorAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

struct RunState {
  RunState(Os& host, std::vector<std::string> args, std::vector<std::string> env)
      : os(host), arguments(std::move(args)), environment(std::move(env)) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  Os& os;
  std::vector<std::string> arguments;    // the words after the program's name
  std::vector<std::string> environment;  // NAME=value entries, in order

  // Console, fixed at start (START) or kept by the console service.
  bool in_redirected = true;
  bool out_redirected = true;
  int console_column = 1;
  int row_width = 80;

  // End of the run.
  std::uint16_t error_number = 0;
  ErrorAddress error_address;
  std::vector<EndStep> close_steps;
  std::vector<EndStep> final_steps;

  // Channels 1 to 255 by number; slot 0 is never used.
  std::array<std::unique_ptr<FILECHANNEL>, 256> channels;
};

// The start of a run: writes the NO87 value when the environment asks for
// it, fixes INREDIRECTED and OUTREDIRECTED and the console's row width, and
// fills the end-step lists. Start-up checks of other platforms have no
// counterpart here.
void START(RunState& run);

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_RUN_H_
