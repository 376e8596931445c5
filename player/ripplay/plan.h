// SPDX-License-Identifier: GPL-3.0-or-later
// The plan of a run: for every script, where it is read from and where its
// outputs go, settled and checked against one another before anything is
// opened for writing, so that no output of the run destroys a script of
// the run or another of its outputs.
#ifndef GLIDEBAR_PLAYER_CLI_PLAN_H_
#define GLIDEBAR_PLAYER_CLI_PLAN_H_

#include <optional>
#include <string>
#include <vector>

#include "player/files/output_target.h"
#include "player/ripplay/options.h"

namespace glidebar::player {

// A file name beside the script with another extension: in capitals when
// the script's extension is (OUT.RIP gives OUT.GIF), else in lower case
// (art.rip, my.art.Rip and noext give art.gif, my.art.gif and noext.gif).
std::string Beside(const std::string& script, const std::string& ext_upper);

// One script of the run.
struct Job {
  std::string script;  // as given; "-" for standard input
  long size = 0;       // its bytes when it is a regular file, else 0
  std::optional<OutputTarget> gif, png;
  // Why it is not played: a line "ripplay: FILE: reason"; "" when it is.
  std::string refusal;
  // The refusal is only a warning: the script was named before in the run,
  // with the same outputs, and is played once, where first named.
  bool repeated = false;
};

struct Plan {
  std::vector<Job> jobs;  // in the order of the scripts
  // A failure of the whole run (the folder of -O is not one), a line
  // "ripplay: DIR: reason"; then there are no jobs.
  std::string error;
};

// The jobs of `options.scripts`. A script refused is one that cannot be
// found or is a folder; one that is not a file in a folder of its own
// (standard input, a pipe, a device, a name in /dev or /proc) and has no
// output named; one with an output that cannot be made, that is a script
// of the run, that is the script's other output or an output of another
// script. A script's outputs go beside it, or in `options.outdir` under
// the same names.
Plan PlanRun(const Options& options);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_CLI_PLAN_H_
