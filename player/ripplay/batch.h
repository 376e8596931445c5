// SPDX-License-Identifier: GPL-3.0-or-later
// A run of ripplay: every script planned first, then played several at
// once, each on a thread of its own; the messages of each script printed
// in the order of the scripts whatever the order they finish in, so that
// a run says the same at any number of jobs. The progress bar shows the
// whole run and is wiped before each message.
#ifndef GLIDEBAR_PLAYER_CLI_BATCH_H_
#define GLIDEBAR_PLAYER_CLI_BATCH_H_

#include <string>

#include "player/ripplay/options.h"

namespace glidebar::player {

// The cores this process may run on, as nproc counts them; at least 1.
int CoresAvailable();

// Plays every script of `options` and writes its outputs; one that fails
// does not stop the others. The exit status: 0 when every script was
// played and written, else 1. `installed_fonts_dir` is InstalledFontsDir's
// answer.
int RunBatch(const Options& options, const std::string& installed_fonts_dir);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_CLI_BATCH_H_
