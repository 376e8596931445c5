// glidebar INPUTFILENAME OUTPUTFILENAME DISPLAYROW SPEED VIEWER
#include <csignal>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "runtime/posix_os.h"

extern char** environ;

int main(int argc, char** argv) {
  // Console output must never end the process, not even on a closed pipe.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> environment;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    environment.emplace_back(*e);
  glidebar::runtime::PosixOs os;
  glidebar::runtime::RunState run(os, std::move(arguments), std::move(environment));
  return glidebar::driver::Main(run);
}
