// SPDX-License-Identifier: GPL-3.0-or-later
// `ripplay --info`: what each script holds and needs, read without playing
// it (its SAUCE record; its bytes, commands and play time; the fonts and
// icons it needs and which of them are missing), as aligned lines for
// people or as JSON for archive tools.
#ifndef GLIDEBAR_PLAYER_CLI_INFO_H_
#define GLIDEBAR_PLAYER_CLI_INFO_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "player/rip/sauce.h"
#include "player/rip/survey.h"
#include "player/ripplay/options.h"
#include "player/ripplay/report.h"

namespace glidebar::player {

struct ScriptInfo {
  std::string file;
  std::string error;  // why the script could not be read; nothing else is known then
  std::optional<Sauce> sauce;
  std::vector<std::string> warnings;
  std::uint64_t bytes = 0;       // the play's: those before the Ctrl-Z
  std::uint64_t file_bytes = 0;  // all of them
  long commands = 0;
  double play_seconds = 0;
  long baud = kDefaultBaud;
  double speed = 1;
  std::vector<Needed> fonts, icons;
};

// Reads `script` ("-" for standard input) to its end, with the options'
// baud, speed and folders; its error or warnings also go to `report`.
ScriptInfo ReadScriptInfo(const Options& options, const std::string& script, Report& report,
                          const std::string& installed_fonts_dir);

// The aligned lines of one script, each ending in "\n".
std::string InfoText(const ScriptInfo& info);
// One JSON object on one line, without a line end; its strings in UTF-8.
std::string InfoJson(const ScriptInfo& info);

// Prints every script's info on standard output, as the options ask: text
// records apart by a blank line, or one JSON array with an object a
// script (one a line), those that could not be read with their error.
// True when every script was read.
bool PrintInfo(const Options& options, Report& report, const std::string& installed_fonts_dir);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_CLI_INFO_H_
