// SPDX-License-Identifier: GPL-3.0-or-later
// Where ripplay's words go: errors and warnings, as "ripplay: FILE:
// reason", to standard error, and the line naming what was written to
// standard output; never into a file that an output is being written to
// in place (as with "--gif -" or "--gif /dev/stdout"). Quiet keeps the
// errors only.
#ifndef GLIDEBAR_PLAYER_CLI_REPORT_H_
#define GLIDEBAR_PLAYER_CLI_REPORT_H_

#include <optional>
#include <string>
#include <vector>

#include "player/files/output_target.h"

namespace glidebar::player {

// One thing a script's run has to say.
struct Message {
  enum Kind {
    kError,         // the script or an output failed
    kWarning,       // the play went on without something
    kMissingFonts,  // the stroked fonts found nowhere: `fonts`, said once a run
    kWritten,       // the line naming what was written
  };
  Kind kind;
  std::string text;                // the whole line, without its newline; the script for kMissingFonts
  std::vector<std::string> fonts;  // kMissingFonts only
};

// The line "ripplay: FILE: reason".
std::string MessageLine(const std::string& file, const std::string& reason);

class Report {
 public:
  // `quiet` keeps the errors only.
  explicit Report(bool quiet);

  // Every output of the run; words keep out of them.
  void Avoid(const std::vector<OutputTarget>& outputs);
  // "ripplay: FILE: reason" as an error, or as a warning.
  void Error(const std::string& file, const std::string& reason) const {
    Print(Message{Message::kError, MessageLine(file, reason), {}});
  }
  void Warning(const std::string& file, const std::string& reason) const {
    Print(Message{Message::kWarning, MessageLine(file, reason), {}});
  }
  // Whether Print would write `m` anywhere.
  bool Shows(const Message& m) const;
  // Errors and warnings on standard error. The line naming what was
  // written on standard output, else on standard error when an output
  // takes standard output, else nowhere. kMissingFonts is not printed:
  // the run makes a warning of it. Each line is made safe for a terminal
  // (TerminalSafe): a name or a script's text can forge or wipe no line.
  void Print(const Message& m) const;
  // Standard error is a terminal that no output takes: the progress bar's
  // usual place.
  bool ErrorIsTerminal() const;
  // Standard error takes words (no output is written there).
  bool ErrorFree() const { return !err_taken_; }

 private:
  bool quiet_;
  std::optional<FileId> out_id_, err_id_;
  bool out_taken_ = false, err_taken_ = false;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_CLI_REPORT_H_
