// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ripplay/warnings.h"

namespace glidebar::player {

std::string WithCommas(unsigned long n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, this one included, are a multiple of
    // three: 43477 gets it at i = 2. Without i > 0, 100000 would start with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void WarningTally::Add(std::string_view kind, const std::string& message) {
  for (Kind& k : kinds_) {
    if (k.kind == kind) {
      // A later message of the kind is dropped, only counted.
      ++k.more;
      return;
    }
  }
  kinds_.push_back(Kind{std::string(kind), message});
}

std::vector<std::string> WarningTally::Lines() const {
  std::vector<std::string> lines;
  for (const Kind& k : kinds_) lines.push_back(k.more == 0 ? k.first : k.first + ", and " + WithCommas(k.more) + " more");
  return lines;
}

}  // namespace glidebar::player
