// SPDX-License-Identifier: GPL-3.0-or-later
// In-process runs on the fake host: the whole tool, or single services,
// with the error that ended the run.
#ifndef GLIDEBAR_TESTS_FAKE_RUN_H_
#define GLIDEBAR_TESTS_FAKE_RUN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "glidebar/driver/driver.h"
#include "glidebar/runtime/fake_os.h"
#include "glidebar/runtime/fatal.h"
#include "glidebar/runtime/run.h"
#include "tests/tool_runner.h"

namespace glidebar::testing {

// Runs `body`; gives the error number that ended the run through
// FATALERROR, or 0 when the body returned (or the run ended normally).
template <class Body>
std::uint16_t ErrorOf(runtime::RunState& run, Body&& body) {
  try {
    body();
  } catch (const runtime::RunEnded&) {
    return run.error_number;
  }
  return 0;
}

// A run of the whole tool on a fake host whose working directory is /work.
struct FakeTool {
  runtime::FakeOs os;
  std::vector<std::string> env;
  std::uint16_t error = 0;

  int Run(const std::vector<std::string>& words) {
    runtime::RunState run(os, words, env);
    int status = driver::Main(run);
    error = run.error_number;
    return status;
  }
  std::vector<std::string> Script(const std::string& path = "/work/OUT.RIP") const {
    return ScriptLines(os.FileContent(path));
  }
};

}  // namespace glidebar::testing

#endif  // GLIDEBAR_TESTS_FAKE_RUN_H_
