// SPDX-License-Identifier: GPL-3.0-or-later
// ripplay: plays RIPscrip scripts as a 640 x 350, 16-colour terminal does
// and writes what the screen shows: an animated GIF of each play and a PNG
// of its last frame, beside the script unless told otherwise; or, with
// --info, tells what each script holds and needs.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "player/files/output_file.h"
#include "player/ripplay/batch.h"
#include "player/ripplay/info.h"
#include "player/ripplay/options.h"
#include "player/ripplay/out_of_memory.h"
#include "player/ripplay/report.h"
#include "player/text/font_library.h"

// Each script's run reports its own lack of memory; the catch is for the
// command line and what comes before the first script.
int main(int argc, char** argv) try {
  using namespace glidebar::player;
  const RoomForOutOfMemory room;
  if (!room.kept()) {
    std::fputs("ripplay: out of memory\n", stderr);  // no room even to throw
    return 1;
  }
  Options options;
  const Parsed parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &options);
  if (!parsed.run) {
    std::fputs(parsed.out.c_str(), stdout);
    std::fputs(parsed.err.c_str(), stderr);
    return parsed.status;
  }
  RemoveTemporariesOnSignals();
  const std::string fonts = InstalledFontsDir(argv[0]);
  if (options.info != InfoMode::kNone) {
    Report report(options.quiet);
    return PrintInfo(options, report, fonts) ? 0 : 1;
  }
  return RunBatch(options, fonts);
} catch (const std::bad_alloc&) {
  std::fputs("ripplay: out of memory\n", stderr);
  return 1;
}
