// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/cli/report.h"

#include <unistd.h>

#include <cstdio>

namespace glidebar::player {

// Keeps the identities of descriptors 1 and 2 from construction on, so that Avoid can compare the
// outputs with them and set the two flags the printing methods obey.
Report::Report(bool quiet) : quiet_(quiet), out_id_(IdOfDescriptor(1)), err_id_(IdOfDescriptor(2)) {}

void Report::Avoid(const std::vector<OutputTarget>& outputs) {
  // Cleared first, so that one script's outputs do not silence words about the next.
  out_taken_ = err_taken_ = false;
  for (const OutputTarget& t : outputs) {
    // Matching by identity also catches an output that reaches the same file by name.
    out_taken_ = out_taken_ || t.fd == 1 || (out_id_ && Clash(t.id, *out_id_));
    err_taken_ = err_taken_ || t.fd == 2 || (err_id_ && Clash(t.id, *err_id_));
  }
}

void Report::Message(const std::string& file, const std::string& reason) const {
  if (err_taken_) return;
  std::fprintf(stderr, "ripplay: %s: %s\n", file.c_str(), reason.c_str());
}

void Report::Written(const std::string& line) const {
  if (quiet_) return;
  if (!out_taken_) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  } else if (!err_taken_) {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

bool Report::ErrorIsTerminal() const { return !err_taken_ && ::isatty(2); }

}  // namespace glidebar::player
