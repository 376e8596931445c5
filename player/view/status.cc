// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/status.h"

#include <cstdio>

#include "player/text/safe_text.h"

namespace glidebar::player {

std::string StatusLine(const PlayStatus& s) {
  std::string line = s.script == "-" ? "standard input" : s.script;
  if (s.count > 1) line += " (" + std::to_string(s.index + 1) + " of " + std::to_string(s.count) + ")";
  if (!s.title.empty()) line += " - " + s.title;
  line += " - ";
  switch (s.phase) {
    case PlayStatus::Phase::kPlaying: line += "playing " + std::to_string(s.percent) + "%"; break;
    case PlayStatus::Phase::kPaused: line += "paused at " + std::to_string(s.percent) + "%"; break;
    case PlayStatus::Phase::kEnded: line += "played"; break;
  }
  if (s.speed != 1) {
    char speed[32];
    std::snprintf(speed, sizeof speed, " x%g", s.speed);
    line += speed;
  }
  if (!s.note.empty()) line += " - " + s.note;
  return TerminalSafe(line);
}

}  // namespace glidebar::player
