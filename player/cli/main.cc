// SPDX-License-Identifier: GPL-3.0-or-later
// ripplay: plays RIPscrip scripts as a 640 x 350, 16-colour terminal does
// and writes what the screen shows: an animated GIF of each play and a PNG
// of its last frame, beside the script unless told otherwise; or, with
// --info, tells what each script holds and needs.
#include <cstdio>
#include <string>
#include <vector>

#include "player/text/font_library.h"
#include "player/cli/options.h"
#include "player/files/output_file.h"
#include "player/cli/info.h"
#include "player/cli/report.h"
#include "player/cli/run_script.h"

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
  Report report(options.quiet);
  const std::string fonts = InstalledFontsDir(argv[0]);
  if (options.info != InfoMode::kNone) return PrintInfo(options, report, fonts) ? 0 : 1;
  bool all_written = true;
  // One failed script does not stop the others.
  for (const std::string& script : options.scripts)
    all_written = RunScript(options, script, report, fonts) && all_written;
  return all_written ? 0 : 1;
}
