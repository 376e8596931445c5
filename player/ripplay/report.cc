// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ripplay/report.h"

#include <unistd.h>

#include <cstdio>

#include "player/text/safe_text.h"

namespace glidebar::player {

// Formats the run's messages and picks the stream for each, or none. The constructor notes which
// files descriptors 1 and 2 are, and Avoid compares the run's outputs with them. Shows and Print
// go by the two flags that Avoid sets, so it has to come before the first message.
std::string MessageLine(const std::string& file, const std::string& reason) {
  return "ripplay: " + file + ": " + reason;
}

Report::Report(bool quiet) : quiet_(quiet), out_id_(IdOfDescriptor(1)), err_id_(IdOfDescriptor(2)) {}

void Report::Avoid(const std::vector<OutputTarget>& outputs) {
  out_taken_ = err_taken_ = false;
  for (const OutputTarget& t : outputs) {
    // An output takes the stream by its descriptor number or, through Clash, by its file's
    // identity; a stream without an identity is matched by number alone.
    out_taken_ = out_taken_ || t.fd == 1 || (out_id_ && Clash(t.id, *out_id_));
    err_taken_ = err_taken_ || t.fd == 2 || (err_id_ && Clash(t.id, *err_id_));
  }
}

bool Report::Shows(const Message& m) const {
  switch (m.kind) {
    case Message::kError: return !err_taken_;
    case Message::kWarning: return !quiet_ && !err_taken_;
    case Message::kMissingFonts: return false;
    case Message::kWritten: return !quiet_ && (!out_taken_ || !err_taken_);
  }
  return false;
}

void Report::Print(const Message& m) const {
  if (!Shows(m)) return;
  if (m.kind == Message::kWritten && !out_taken_) {
    std::printf("%s\n", TerminalSafe(m.text).c_str());
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "%s\n", TerminalSafe(m.text).c_str());
  }
}

bool Report::ErrorIsTerminal() const { return !err_taken_ && ::isatty(2); }

}  // namespace glidebar::player
