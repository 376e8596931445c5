// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a text file, read through the fake host: the end test and
// line reading agree, no line holds a NUL, and nothing crashes or hangs.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "glidebar/runtime/channel.h"
#include "glidebar/runtime/fake_os.h"
#include "glidebar/runtime/fatal.h"

using namespace glidebar::runtime;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FakeOs os;
  os.AddFile("/work/IN.TXT", std::string(reinterpret_cast<const char*>(data), size));
  RunState run(os, {}, {});
  START(run);
  std::size_t taken = 0;
  try {
    OPENCHANNEL(run, "I", 1, "IN.TXT", kDefaultRecordLength);
    while (ATEND(run, 1) == 0) {
      std::string line = READLINE(run, 1);
      if (line.find('\0') != std::string::npos) std::abort();
      taken += line.size();
      if (taken > size) std::abort();  // no byte comes back twice
    }
    // At the end, a read must fail with "Input past end of file".
    READLINE(run, 1);
    std::abort();
  } catch (const RunEnded&) {
    if (run.error_number != 62 && run.error_number != 5) std::abort();
  }
  return 0;
}
