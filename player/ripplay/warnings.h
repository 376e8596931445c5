// SPDX-License-Identifier: GPL-3.0-or-later
// The warnings of one script's play, gathered so that each kind is said
// once: a script naming 40,000 missing icons gets one line, not 40,000.
#ifndef GLIDEBAR_PLAYER_CLI_WARNINGS_H_
#define GLIDEBAR_PLAYER_CLI_WARNINGS_H_

#include <string>
#include <string_view>
#include <vector>

namespace glidebar::player {

// `n` with commas between groups of three digits: "43,477".
std::string WithCommas(unsigned long n);

class WarningTally {
 public:
  // One warning of the kind `kind` (warnings alike share it).
  void Add(std::string_view kind, const std::string& message);
  // One line a kind, in the order the kinds first came: the first warning
  // of the kind, then ", and 43,477 more" when others of it came.
  std::vector<std::string> Lines() const;

 private:
  struct Kind {
    std::string kind, first;
    unsigned long more = 0;
  };
  std::vector<Kind> kinds_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_CLI_WARNINGS_H_
