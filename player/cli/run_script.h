// SPDX-License-Identifier: GPL-3.0-or-later
// The run of one script: its outputs settled and checked, the script
// played, and the outputs put in place only when complete.
#ifndef GLIDEBAR_PLAYER_CLI_RUN_SCRIPT_H_
#define GLIDEBAR_PLAYER_CLI_RUN_SCRIPT_H_

#include <string>

#include "player/cli/options.h"
#include "player/cli/report.h"
#include "player/rip/terminal.h"

namespace glidebar::player {

// A file name beside the script with another extension, in the case of the
// script's own extension (OUT.RIP gives OUT.GIF, art.rip gives art.gif).
std::string Beside(const std::string& script, const std::string& ext_upper);

// Where the terminal that plays `script` finds its fonts and icons: the
// options' folders, the installed fonts, the script's own folder ("." for
// standard input); no warning receiver.
TerminalOptions TerminalOptionsFor(const PlayOptions& options, const std::string& script,
                                   const std::string& installed_fonts_dir);

// Plays `script` ("-" for standard input) and writes its outputs as
// `options` ask. Every failure is one message on `report`, and leaves every
// file as it was: false then. An output that is the script itself, or a
// GIF and a PNG that are one file, is refused before anything is opened
// for writing. `installed_fonts_dir` is InstalledFontsDir's answer.
bool RunScript(const Options& options, const std::string& script, Report& report,
               const std::string& installed_fonts_dir);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_CLI_RUN_SCRIPT_H_
