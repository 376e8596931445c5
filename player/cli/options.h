// SPDX-License-Identifier: GPL-3.0-or-later
// ripplay's command line: GNU-style short and long options (long ones may
// be shortened to any unambiguous prefix, "--opt=value" or "--opt value",
// "-s2" or "-s 2", "--" ends the options), in any order with the scripts.
#ifndef GLIDEBAR_PLAYER_CLI_OPTIONS_H_
#define GLIDEBAR_PLAYER_CLI_OPTIONS_H_

#include <limits>
#include <string>
#include <vector>

#include "player/picture/geometry.h"
#include "player/rip/player.h"

namespace glidebar::player {

enum class ProgressMode { kAuto, kOn, kOff };

// The most scripts played at once (-j).
inline constexpr int kMaxJobs = 256;

struct Options {
  std::vector<std::string> scripts;  // "-" is standard input
  std::string gif, png;              // --gif, --png, or -o's: "" for beside the script
  bool want_gif = true, want_png = true;
  std::string outdir;                // -O: the folder of every output not named; "" for beside each script
  int jobs = 0;                      // -j: scripts played at once; 0 for the cores available
  Geometry geometry;
  std::string fonts_dir, icons_dir;
  long baud = kDefaultBaud;
  double speed = 1;
  int fps = kDefaultFps;
  double duration = std::numeric_limits<double>::infinity();
  ProgressMode progress = ProgressMode::kAuto;
  bool quiet = false;  // errors only

  // The play's clock. A byte takes at most kMaxSecondsPerByte, so that the
  // time stays finite however small --speed is.
  PlayClock Clock() const;
};

// What the command line asks for: a run, or an answer and an exit status
// (help and version on standard output, usage errors on standard error).
struct Parsed {
  bool run = false;
  int status = 0;
  std::string out, err;
};

// Reads the words after the program's name into `options`.
Parsed ParseCommandLine(const std::vector<std::string>& words, Options* options);

// Longer than any GIF frame shows (655.35 s): a cap nobody sees.
inline constexpr double kMaxSecondsPerByte = 1e6;

// The exit status of a usage error.
inline constexpr int kUsageStatus = 2;

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_CLI_OPTIONS_H_
