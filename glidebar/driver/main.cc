// SPDX-License-Identifier: GPL-3.0-or-later
// glidebar INPUTFILENAME OUTPUTFILENAME DISPLAYROW SPEED VIEWER
#include <csignal>

#include "glidebar/driver/driver.h"
#include "glidebar/runtime/fatal.h"
#include "glidebar/runtime/messages.h"
#include "glidebar/runtime/posix_os.h"
#include "glidebar/runtime/reserve.h"

extern char** environ;

int main(int argc, char** argv) {
  using namespace glidebar;
  // First of all: a file opened later must never take the number of a
  // closed standard handle, or the report would land in the script.
  if (!runtime::ReserveStandardHandles()) return 255;
  // Console output must never end the process, not even on a closed pipe,
  // and a file-size limit is a refused write, not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  runtime::PosixOs os;
  runtime::RunState run(os, {}, {});
  if (!runtime::TakeMemoryReserve()) return runtime::STARTUPFAILURE(run, runtime::msg::kStartupOutOfMemory);
  return driver::Main(run, argc, argv, environ);
}
