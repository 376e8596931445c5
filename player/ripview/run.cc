// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ripview/run.h"

#include <unistd.h>

#include <optional>

#include "player/ripview/front_ends.h"
#include "player/text/font_library.h"
#include "player/text/safe_text.h"
#include "player/view/live_play.h"

namespace glidebar::player {

// Runs the scripts and decides when their messages may be printed. RunView reads the scripts,
// opens a display and plays them, while LivePlay's callbacks feed ViewWords; lines bound for a
// terminal in use queue in one list until Release, which must follow the display's destruction.
void ViewWords::Release() {
  hold_out_ = hold_err_ = false;
  for (const auto& [file, line] : held_) Put(file, false, line);
  held_.clear();
}

// The SAUCE warning is only stored here, under the script's name, for Ended to tell.
void ViewWords::Read(const std::string& script, std::string_view start, const std::string& sauce) {
  if (const std::string warning = NotRipscripWarning(start.substr(0, kRipSniffBytes)); !warning.empty())
    Say(script, warning);
  if (!sauce.empty()) sauce_[script] = sauce;
}

void ViewWords::Ended(const std::string& script, const std::vector<std::string>& fonts) {
  WarningTally& tally = tallies_[script];
  // Added just before Take so that it comes after the warnings of the play.
  if (const auto sauce = sauce_.find(script); sauce != sauce_.end()) tally.Add("SAUCE", sauce->second);
  for (const std::string& line : tally.Take()) Say(script, line);
  if (const std::string warning = fonts_said_.Warning(fonts); !warning.empty()) Say(script, warning);
}

void ViewWords::Put(std::FILE* file, bool hold, const std::string& line) {
  if (hold) {
    // Keeping the file beside the line lets one list preserve the order across both streams.
    held_.emplace_back(file, line);
    return;
  }
  std::fputs(TerminalSafe(line).c_str(), file);
  std::fputc('\n', file);
  // Flushed per line so that a reader on a pipe gets each command as it is sent.
  std::fflush(file);
}

namespace {

// The scripts of `options` that can be read; each that cannot is said, and
// clears `all_read`.
std::vector<LiveScript> ReadAll(const ViewOptions& options, ViewWords& words, bool* all_read) {
  std::vector<LiveScript> scripts;
  for (const std::string& name : options.scripts) {
    std::string error, sauce;
    std::optional<LiveScript> script = ReadScript(name, &error, [&](const std::string& w) { sauce = w; });
    if (script) {
      words.Read(name, script->bytes, sauce);
      scripts.push_back(std::move(*script));
    } else {
      // An unreadable script does not stop the rest: with missing.rip and art.rip, art.rip still
      // plays and the exit status is 1.
      words.Say(name, error);
      *all_read = false;
    }
  }
  return scripts;
}

// The live play's options for the display opened, its words told to
// `words`.
LiveOptions LiveOptionsFor(const ViewOptions& options, const OpenedDisplay& opened,
                           const std::string& installed_fonts_dir, ViewWords& words) {
  LiveOptions live;
  live.play = options;
  live.play.fps = opened.fps;
  if (!options.scale_given) live.play.geometry.scale = 1;  // `s` saves the screen's own size
  live.once = options.once;
  live.installed_fonts_dir = installed_fonts_dir;
  live.send = [&words](const std::string& command) { words.Send(command); };
  live.warn = [&words](const std::string& script, std::string_view kind, const std::string& message) {
    words.Warn(script, kind, message);
  };
  // Serves as the end-of-play signal too: Ended tells the tallied warnings here, not just the
  // fonts.
  live.missing_fonts = [&words](const std::string& script, const std::vector<std::string>& fonts) {
    words.Ended(script, fonts);
  };
  return live;
}

}  // namespace

int RunView(const ViewOptions& options, const std::string& installed_fonts_dir) {
  ViewWords words(FontFolders(options.fonts_dir, installed_fonts_dir));
  bool all_read = true;
  const std::vector<LiveScript> scripts = ReadAll(options, words, &all_read);
  if (scripts.empty()) return 1;
  std::string error;
  OpenedDisplay opened = OpenDisplay(options, &error);
  if (!opened.display) {
    words.Say("", error);
    return 1;
  }
  // A redirected stream is not held, so commands sent to a file or pipe still go out during the
  // play.
  words.Hold(opened.terminal && ::isatty(1), opened.terminal && ::isatty(2));
  LivePlay(*opened.display, SteadyClock(), LiveOptionsFor(options, opened, installed_fonts_dir, words)).Run(scripts);
  // Destroyed before Release, or the held lines would land on the terminal while the play still
  // has it.
  opened.display.reset();
  words.Release();
  return all_read ? 0 : 1;
}

}  // namespace glidebar::player
