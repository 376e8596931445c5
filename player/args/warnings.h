// SPDX-License-Identifier: GPL-3.0-or-later
// The warnings of a play, said in the same words by ripplay and ripview:
// each kind once a script, with the count of the others ("icon A.ICN not
// found in ., and 9 more"), so that a script naming 40,000 missing icons
// gets one line, not 40,000; a script whose start holds no RIP command
// called out as likely something else; and each stroked font found
// nowhere named once for the whole run.
#ifndef GLIDEBAR_PLAYER_ARGS_WARNINGS_H_
#define GLIDEBAR_PLAYER_ARGS_WARNINGS_H_

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glidebar::player {

// `n` with commas between groups of three digits: "43,477".
std::string WithCommas(unsigned long n);

// How much of a script's start the check for a RIP command looks at.
constexpr std::size_t kRipSniffBytes = 4096;

// The warning for a script that starts with `start` (its first
// kRipSniffBytes, or all of a shorter one): "" when a RIP command is in
// it, else that the script is likely not RIPscrip.
std::string NotRipscripWarning(std::string_view start);

class WarningTally {
 public:
  // One warning of the kind `kind` (warnings alike share it).
  void Add(std::string_view kind, const std::string& message);
  // One line a kind come since the last Take, in the order the kinds
  // first came: the first warning of the kind, then ", and 43,477 more"
  // when others of it came. A kind taken once is not told again (a
  // script played again from its start warns as it did).
  std::vector<std::string> Take();

 private:
  struct Kind {
    std::string kind, first;
    unsigned long more = 0;
  };
  std::vector<Kind> kinds_;
  std::set<std::string, std::less<>> taken_;
};

// The stroked fonts of a run found nowhere, each named once.
class FontsSaid {
 public:
  // `folders` are where the fonts were looked for (FontFolders).
  explicit FontsSaid(std::vector<std::string> folders) : folders_(std::move(folders)) {}
  // The warning naming those of `fonts` not named before in the run; ""
  // when there are none.
  std::string Warning(const std::vector<std::string>& fonts);

 private:
  std::vector<std::string> folders_;
  std::set<std::string> said_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_ARGS_WARNINGS_H_
