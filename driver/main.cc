// glidebar INPUTFILENAME OUTPUTFILENAME DISPLAYROW SPEED VIEWER
#include <csignal>

#include "driver/driver.h"
#include "runtime/posix_os.h"

extern char** environ;

int main(int argc, char** argv) {
  // First of all: a file opened later must never take the number of a
  // closed standard handle, or the report would land in the script.
  if (!glidebar::runtime::ReserveStandardHandles()) return 255;
  // Console output must never end the process, not even on a closed pipe,
  // and a file-size limit is a refused write, not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  glidebar::runtime::PosixOs os;
  glidebar::runtime::RunState run(os, {}, {});
  return glidebar::driver::Main(run, argc, argv, environ);
}
