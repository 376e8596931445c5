// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a command tail: cleaning, splitting into words and reading
// the number words never crash, hang or read out of bounds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "glidebar/driver/driver.h"
#include "glidebar/runtime/command_tail.h"
#include "glidebar/runtime/number.h"

using namespace glidebar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  runtime::NumberResult r = runtime::ReadNumber(bytes);
  if (r.error != 0 && r.error != 6 && r.error != 13) std::abort();
  if (r.error == 0 && std::isnan(r.value)) std::abort();
  std::string tail = runtime::COMMANDTAIL(bytes);
  if (tail.size() > runtime::kTailLimit || (!tail.empty() && tail[0] == ' ')) std::abort();
  for (char c : tail) {
    if (c >= 'a' && c <= 'z') std::abort();
  }
  driver::Words words = driver::SplitWords(tail);
  for (std::size_t slot = 1; slot < words.ARGWORD.size(); ++slot) runtime::ReadNumber(words.ARGWORD[slot]);
  return 0;
}
