// SPDX-License-Identifier: GPL-3.0-or-later
// ripview's run of its scripts: each read, the display opened, the scripts
// played on it, and what the run has to say: each host command a click
// sends, one line on standard output, and the warnings and errors on
// standard error, in ripplay's words, as "ripview: FILE: reason". Every
// line is made safe for a terminal (TerminalSafe), and those bound for
// the terminal the play has taken wait until it is given back.
#ifndef GLIDEBAR_PLAYER_RIPVIEW_RUN_H_
#define GLIDEBAR_PLAYER_RIPVIEW_RUN_H_

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "player/args/warnings.h"
#include "player/ripview/options.h"

namespace glidebar::player {

// The words of a run, to standard output and standard error or, for
// tests, to the files given.
class ViewWords {
 public:
  // `font_folders` are where the stroked fonts are looked for.
  ViewWords(std::vector<std::string> font_folders, std::FILE* out = stdout, std::FILE* err = stderr)
      : fonts_said_(std::move(font_folders)), out_(out), err_(err) {}

  // Holds the lines for standard output and for standard error back (the
  // play has the terminal they would land on), or lets them go at once.
  void Hold(bool out, bool err) { hold_out_ = out, hold_err_ = err; }
  // Lets the lines held go out, in their order.
  void Release();

  // A host command a click sent, as the script writes it.
  void Send(const std::string& command) { Put(out_, hold_out_, command); }
  // "ripview: FILE: reason" on standard error; "ripview: reason" when
  // `file` is "".
  void Say(const std::string& file, const std::string& reason) {
    Put(err_, hold_err_, "ripview: " + (file.empty() ? "" : file + ": ") + reason);
  }
  // A script read: said at once when it is not RIPscrip; a warning about
  // its SAUCE record (`sauce`, "" for none) is told with those of its
  // play, last, as ripplay tells it.
  void Read(const std::string& script, std::string_view start, const std::string& sauce);
  // One warning of a script's play, of the kind `kind`.
  void Warn(const std::string& script, std::string_view kind, const std::string& message) {
    tallies_[script].Add(kind, message);
  }
  // A play of `script` ended or left, with the stroked `fonts` it found
  // nowhere: its warnings, one line a kind not told before, then the
  // fonts not named before in the run.
  void Ended(const std::string& script, const std::vector<std::string>& fonts);

 private:
  void Put(std::FILE* file, bool hold, const std::string& line);

  FontsSaid fonts_said_;
  std::map<std::string, WarningTally> tallies_;
  std::map<std::string, std::string> sauce_;
  std::FILE* out_;
  std::FILE* err_;
  bool hold_out_ = false, hold_err_ = false;
  std::vector<std::pair<std::FILE*, std::string>> held_;
};

// Plays the scripts of `options` where they ask; the exit status: 0, or 1
// when a script could not be read or there is nowhere to show the play.
int RunView(const ViewOptions& options, const std::string& installed_fonts_dir);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RIPVIEW_RUN_H_
