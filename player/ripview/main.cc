// SPDX-License-Identifier: GPL-3.0-or-later
// ripview: plays RIPscrip scripts on screen as a 640 x 350, 16-colour
// terminal shows them while they arrive, in a window or inside the
// terminal, with their buttons live; or calls a board as that terminal.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "player/ripview/call.h"
#include "player/ripview/options.h"
#include "player/ripview/run.h"
#include "player/text/font_library.h"

int main(int argc, char** argv) {
  using namespace glidebar::player;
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
  const std::string fonts = InstalledFontsDir(argv[0]);
  return options.call ? RunCall(options, fonts) : RunView(options, fonts);
}
