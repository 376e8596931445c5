// SPDX-License-Identifier: GPL-3.0-or-later
// ripplay: plays RIPscrip scripts as a 640 x 350, 16-colour terminal does
// and writes what the screen shows: an animated GIF of each play and a PNG
// of its last frame, beside the script unless told otherwise.
#include <cstdio>
#include <string>
#include <vector>

#include "player/cli/batch.h"
#include "player/cli/options.h"
#include "player/files/output_file.h"
#include "player/text/font_library.h"

int main(int argc, char** argv) {
  using namespace glidebar::player;
  Options options;
  const Parsed parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &options);
  if (!parsed.run) {
    std::fputs(parsed.out.c_str(), stdout);
    std::fputs(parsed.err.c_str(), stderr);
    return parsed.status;
  }
  RemoveTemporariesOnSignals();
  return RunBatch(options, InstalledFontsDir(argv[0]));
}
