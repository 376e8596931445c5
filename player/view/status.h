// SPDX-License-Identifier: GPL-3.0-or-later
// ripview's one line of status, for a window's title or a terminal's
// status line: the script and its title, the play's state and speed, and
// the last thing done for the user (a host command sent, a picture saved).
#ifndef GLIDEBAR_PLAYER_VIEW_STATUS_H_
#define GLIDEBAR_PLAYER_VIEW_STATUS_H_

#include <string>

namespace glidebar::player {

struct PlayStatus {
  std::string script;        // as named; "-" shows as standard input
  std::string title;         // the script's own title; "" for none
  int index = 0, count = 1;  // the script's place among those named
  enum class Phase { kPlaying, kPaused, kEnded } phase = Phase::kPlaying;
  int percent = 0;  // of the script played
  double speed = 1;
  std::string note;  // "sent: ...", "saved ...": the last thing done

  bool operator==(const PlayStatus&) const = default;
};

// "art.rip (2 of 3) - Title - playing 42% x2 - sent: G^M", the parts not
// needed left out. Its own words are ASCII, so that a window title shows
// them whatever the locale; the whole is made safe for a terminal
// (TerminalSafe), so it is well-formed UTF-8 with no control in it, even
// from a file name that is not UTF-8.
std::string StatusLine(const PlayStatus& status);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_STATUS_H_
