// SPDX-License-Identifier: GPL-3.0-or-later
// Where ripplay's words go: messages, as "ripplay: FILE: reason", to
// standard error, and the line naming what was written to standard output;
// never into a file that an output is being written to in place (as with
// "--gif -" or "--gif /dev/stdout").
#ifndef GLIDEBAR_PLAYER_CLI_REPORT_H_
#define GLIDEBAR_PLAYER_CLI_REPORT_H_

#include <optional>
#include <string>
#include <vector>

#include "player/files/output_target.h"

namespace glidebar::player {

class Report {
 public:
  // `quiet` silences the line naming what was written.
  explicit Report(bool quiet);

  // The outputs of the script now played; words keep out of them.
  void Avoid(const std::vector<OutputTarget>& outputs);
  // "ripplay: FILE: reason" on standard error.
  void Message(const std::string& file, const std::string& reason) const;
  // The line naming what was written: on standard output, else on
  // standard error when an output takes standard output, else nowhere.
  void Written(const std::string& line) const;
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
