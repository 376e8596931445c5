// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/args/warnings.h"

#include "player/text/font_library.h"

namespace glidebar::player {

// Words a play's warnings and keeps repeats down. WarningTally counts a kind's later messages
// behind its first until Take, which marks the kind as taken so that Add drops it from then on.
// FontsSaid keeps a like set of font names for as long as it lives.
std::string WithCommas(unsigned long n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits is left: in 43477 that is at i = 2. The
    // test on i keeps one off the front of 100000.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string NotRipscripWarning(std::string_view start) {
  // Adding to i, not subtracting from size(), keeps an empty start from wrapping round.
  for (std::size_t i = 0; i + 1 < start.size(); ++i)
    if ((start[i] == '!' || start[i] == '\x01' || start[i] == '\x02') && start[i + 1] == '|') return "";
  return "not RIPscrip (no \"!|\" in its first 4 KiB); played as it is";
}

void WarningTally::Add(std::string_view kind, const std::string& message) {
  if (taken_.find(kind) != taken_.end()) return;
  for (Kind& k : kinds_) {
    if (k.kind == kind) {
      ++k.more;
      return;
    }
  }
  kinds_.push_back(Kind{std::string(kind), message});
}

std::vector<std::string> WarningTally::Take() {
  std::vector<std::string> lines;
  for (const Kind& k : kinds_) {
    lines.push_back(k.more == 0 ? k.first : k.first + ", and " + WithCommas(k.more) + " more");
    taken_.insert(k.kind);
  }
  kinds_.clear();
  return lines;
}

std::string FontsSaid::Warning(const std::vector<std::string>& fonts) {
  std::vector<std::string> fresh;
  for (const std::string& font : fonts)
    if (said_.insert(font).second) fresh.push_back(font);
  return fresh.empty() ? "" : MissingFontsWarning(fresh, folders_);
}

}  // namespace glidebar::player
