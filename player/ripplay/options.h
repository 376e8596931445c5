// SPDX-License-Identifier: GPL-3.0-or-later
// ripplay's command line: its table of options, read as every program of
// the player reads its own (GNU-style, in any order with the scripts), the
// play's options shared with ripview.
#ifndef GLIDEBAR_PLAYER_CLI_OPTIONS_H_
#define GLIDEBAR_PLAYER_CLI_OPTIONS_H_

#include <limits>
#include <string>
#include <vector>

#include "player/args/gnu_options.h"
#include "player/args/play_options.h"
#include "player/rip/player.h"

namespace glidebar::player {

enum class ProgressMode { kAuto, kOn, kOff };

// The most scripts played at once (-j).
inline constexpr int kMaxJobs = 256;

// --info: no play, but what each script holds and needs, as text or JSON.
enum class InfoMode { kNone, kText, kJson };

struct Options : PlayOptions {
  std::vector<std::string> scripts;  // "-" is standard input
  std::string gif, png;              // --gif, --png, or -o's: "" for beside the script
  bool want_gif = true, want_png = true;
  std::string outdir;  // -O: the folder of every output not named; "" for beside each script
  int jobs = 0;        // -j: scripts played at once; 0 for the cores available
  double duration = std::numeric_limits<double>::infinity();
  ProgressMode progress = ProgressMode::kAuto;
  bool quiet = false;  // errors only
  InfoMode info = InfoMode::kNone;

  // The play's clock, cut at the duration.
  PlayClock Clock() const;
};

// Reads the words after the program's name into `options`.
Parsed ParseCommandLine(const std::vector<std::string>& words, Options* options);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_CLI_OPTIONS_H_
