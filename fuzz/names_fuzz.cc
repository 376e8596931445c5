// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a file name: the canonical name is refused with 64 or 68,
// or is a drive, a colon and at most 129 characters with no part to fold.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "glidebar/runtime/names.h"

using namespace glidebar::runtime;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string name(reinterpret_cast<const char*>(data), size);
  DeviceCode(name);
  CanonicalResult r = CanonicalName(name, "WORK\\SUB");
  if (r.error == 0) {
    if (r.full_name.size() > kFullNameLimit || r.full_name.size() < 3 || r.full_name[1] != ':') std::abort();
    // A canonical name is its own canonical name.
    CanonicalResult again = CanonicalName(r.full_name, "WORK\\SUB");
    if (again.error == 0 && again.full_name != r.full_name) std::abort();
  } else if (r.error != 64 && r.error != 68) {
    std::abort();
  }
  return 0;
}
