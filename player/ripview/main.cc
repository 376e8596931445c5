// SPDX-License-Identifier: GPL-3.0-or-later
// ripview: plays RIPscrip scripts on screen as a 640 x 350, 16-colour
// terminal shows them while they arrive, in a window or inside the
// terminal, with their buttons live.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "player/ripview/front_ends.h"
#include "player/ripview/options.h"
#include "player/text/font_library.h"
#include "player/view/live_play.h"

namespace {

using namespace glidebar::player;

// The words for standard output and standard error, held back while the
// play has the terminal they would land on, so they never break into its
// picture; each goes out as soon as it can.
class Words {
 public:
  void Hold(bool out, bool err) { hold_out_ = out, hold_err_ = err; }
  void Out(const std::string& line) { Put(stdout, hold_out_, line); }
  void Err(const std::string& line) { Put(stderr, hold_err_, line); }
  // Lets the words held go out, in their order.
  void Release() {
    hold_out_ = hold_err_ = false;
    for (const auto& [file, line] : held_) Put(file, false, line);
    held_.clear();
  }

 private:
  void Put(std::FILE* file, bool hold, const std::string& line) {
    if (hold) {
      held_.emplace_back(file, line);
      return;
    }
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
    std::fflush(file);
  }
  bool hold_out_ = false, hold_err_ = false;
  std::vector<std::pair<std::FILE*, std::string>> held_;
};

}  // namespace

int main(int argc, char** argv) {
  // The user's character set, for the window's title (a script's title
  // in UTF-8).
  std::setlocale(LC_CTYPE, "");
  ViewOptions options;
  const Parsed parsed = ParseViewCommandLine(std::vector<std::string>(argv + 1, argv + argc), &options);
  if (!parsed.run) {
    std::fputs(parsed.out.c_str(), stdout);
    std::fputs(parsed.err.c_str(), stderr);
    return parsed.status;
  }
  Words words;
  bool all_read = true;
  std::vector<LiveScript> scripts;
  for (const std::string& name : options.scripts) {
    std::string error;
    std::optional<LiveScript> script =
        ReadScript(name, &error, [&](const std::string& warning) { words.Err("ripview: " + name + ": " + warning); });
    if (script) {
      scripts.push_back(std::move(*script));
    } else {
      words.Err("ripview: " + name + ": " + error);
      all_read = false;
    }
  }
  if (scripts.empty()) return 1;

  // Ctrl-C and SIGTERM end ripview by the signal in the window as they do
  // in the terminal, so the shell sees 130 and 143 from both: SDL is not to
  // turn them into a quit of its own.
  ::setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
  std::string error;
  OpenedDisplay opened = OpenDisplay(options, &error);
  if (!opened.display) {
    words.Err("ripview: " + error);
    return 1;
  }
  words.Hold(opened.terminal && ::isatty(1), opened.terminal && ::isatty(2));
  LiveOptions live;
  live.play = options;
  live.play.fps = opened.fps;
  if (!options.scale_given) live.play.geometry.scale = 1;  // `s` saves the screen's own size
  live.once = options.once;
  live.installed_fonts_dir = InstalledFontsDir(argv[0]);
  live.send = [&](const std::string& command) { words.Out(command); };
  // A warning of each kind once for each script, and each font found
  // nowhere once for the run, as ripplay says them.
  std::set<std::pair<std::string, std::string>> kinds_said;
  live.warn = [&](const std::string& script, std::string_view kind, const std::string& message) {
    if (kinds_said.emplace(script, std::string(kind)).second) words.Err("ripview: " + script + ": " + message);
  };
  std::set<std::string> fonts_said;
  const std::vector<std::string> font_folders = FontFolders(options.fonts_dir, live.installed_fonts_dir);
  live.missing_fonts = [&](const std::string& script, const std::vector<std::string>& fonts) {
    std::vector<std::string> fresh;
    for (const std::string& font : fonts)
      if (fonts_said.insert(font).second) fresh.push_back(font);
    if (!fresh.empty()) words.Err("ripview: " + script + ": " + MissingFontsWarning(fresh, font_folders));
  };
  LivePlay(*opened.display, SteadyClock(), live).Run(scripts);
  opened.display.reset();
  words.Release();
  return all_read ? 0 : 1;
}
