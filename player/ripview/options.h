// SPDX-License-Identifier: GPL-3.0-or-later
// ripview's command line: the play's options as ripplay takes them, where
// to show the play (a window, the terminal and its kind of graphics), how
// many pictures a second, and whether to end with the play.
#ifndef GLIDEBAR_PLAYER_RIPVIEW_OPTIONS_H_
#define GLIDEBAR_PLAYER_RIPVIEW_OPTIONS_H_

#include <string>
#include <vector>

#include "player/args/gnu_options.h"
#include "player/args/play_options.h"
#include "player/line/ssh.h"

namespace glidebar::player {

// Where the play is shown.
enum class ViewPlace { kAuto, kWindow, kTerminal };
// The terminal's kind of graphics; kAuto asks the terminal.
enum class ViewProtocol { kAuto, kKitty, kIterm, kSixel, kSymbols };

struct ViewOptions : PlayOptions {
  std::vector<std::string> scripts;  // "-" is standard input
  ViewPlace place = ViewPlace::kAuto;
  ViewProtocol protocol = ViewProtocol::kAuto;
  bool scale_given = false;  // else the window takes the largest scale that fits
  bool fps_given = false;    // else each front end's own
  bool baud_given = false;   // else a call's bytes are shown as they come
  bool once = false;
  // A call instead of scripts: the board's URL (scripts then holds it
  // alone), or the command line of a local program (--exec).
  bool call = false;
  std::string exec;
  std::string capture;    // --capture: every byte the board sends; "" for none
  std::string downloads;  // --downloads: where the board's files land; "" for the current folder
  // --uploads: a board's request for a file is asked of the user, sent,
  // or refused.
  enum class Uploads { kAsk, kYes, kNo } uploads = Uploads::kAsk;
  // ssh:// only: the known host keys ("" for ~/.ssh/known_hosts), what is
  // done with a key not known, and a key to log in with ("" for none).
  std::string known_hosts;
  HostKeyCheck host_key_check = HostKeyCheck::kAsk;
  std::string identity;
  bool ssh_options_given = false;
};

// Reads the words after the program's name into `options`.
Parsed ParseViewCommandLine(const std::vector<std::string>& words, ViewOptions* options);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RIPVIEW_OPTIONS_H_
