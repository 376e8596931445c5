// SPDX-License-Identifier: GPL-3.0-or-later
// The run of one planned script: its outputs opened, the script played,
// and the outputs put in place only when complete.
#ifndef GLIDEBAR_PLAYER_CLI_RUN_SCRIPT_H_
#define GLIDEBAR_PLAYER_CLI_RUN_SCRIPT_H_

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "player/files/output_file.h"
#include "player/rip/terminal.h"
#include "player/ripplay/options.h"
#include "player/ripplay/plan.h"
#include "player/ripplay/report.h"

namespace glidebar::player {

// How far a script's play has got, read by another thread as it goes.
struct JobProgress {
  std::atomic<long> bytes{0};
  std::atomic<int> frames{0};
};

// Receives what a run has to say, in order.
using Say = std::function<void(Message)>;

// A script played, its outputs written out but not yet in place.
class PlayedJob {
 public:
  // `outputs` with the names messages give them, and the line naming them.
  PlayedJob(std::vector<std::pair<std::string, std::unique_ptr<OutputFile>>> outputs, std::string line)
      : outputs_(std::move(outputs)), line_(std::move(line)) {}
  // Puts every output in place (made durable, then renamed over its
  // target) and says the line naming them; a failure is one kError message
  // and leaves the target as it was: false then. An output not put in
  // place is thrown away with the job.
  bool Commit(const Say& say);

 private:
  std::vector<std::pair<std::string, std::unique_ptr<OutputFile>>> outputs_;
  std::string line_;
};

// Plays `job` (not refused) and writes its outputs out as `options` ask,
// for Commit to put in place; nullptr after a failure, which is one kError
// message and leaves every file as it was. Memory running out is thrown
// (std::bad_alloc), everything the job held let go on the way, its
// temporary files removed. Warnings of the play come as they happen when
// there can be only one of their kind (a script that is not RIPscrip),
// else once a kind at the end of the play, then the missing fonts.
// `installed_fonts_dir` is InstalledFontsDir's answer.
std::unique_ptr<PlayedJob> PlayJob(const Options& options, const Job& job, const std::string& installed_fonts_dir,
                                   const Say& say, JobProgress& progress);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_CLI_RUN_SCRIPT_H_
