// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ripplay/options.h"

#include <cctype>

namespace glidebar::player {
namespace {

// Turns the words of the command line into an Options, or into the usage error that stops the run.
// ParseCommandLine gives the reader the option table and two callbacks: Apply takes one option and
// its value, and Settle judges the whole. Apply refuses only what is wrong in a single value;
// clashes between options wait for Settle, so their order on the line doesn't matter to them. The
// two share a State, and both answer with an error text, "" meaning all is well.
constexpr char kUsage[] =
    "Usage: ripplay [OPTION]... SCRIPT...\n"
    "Play RIPscrip scripts on a 640x350, 16-colour screen and write what each\n"
    "shows: an animated GIF of the play and a PNG of its last frame, beside the\n"
    "script (art.rip gives art.gif and art.png). A SCRIPT of - is read from\n"
    "standard input; it writes only the outputs named.\n"
    "\n"
    "  -o, --output FILE  write FILE only, for one SCRIPT: a .gif the play, a .png\n"
    "                     the last frame\n"
    "      --gif FILE     write the play to FILE (- for standard output)\n"
    "      --png FILE     write the last frame to FILE (- for standard output)\n"
    "      --no-gif       write the PNG only\n"
    "  -O, --outdir DIR   write each script's outputs in DIR instead of beside it\n"
    "  -j, --jobs N       play N scripts at once (1 to 256, default: the cores\n"
    "                     available)\n"
    "  -s, --scale N      make each pixel N times larger (1 to 8, default 1)\n"
    "      --aspect       show the screen as a 4:3 monitor did: 640x480 at scale 1\n"
    "      --baud N       play at N baud, 10 bits a byte (default 9600); 0 plays\n"
    "                     at once, with no animation\n"
    "      --speed X      play X times faster (default 1)\n"
    "      --fps N        show at most N frames a second of play (1 to 100,\n"
    "                     default 25)\n"
    "      --duration S   end the GIF after S seconds of play; the PNG still shows\n"
    "                     the end of the script\n"
    "      --fonts DIR    find the stroked fonts (.CHR files) in DIR\n"
    "      --icons DIR    find the icon files (.ICN) in DIR\n"
    "      --progress     show the progress bar even when not on a terminal\n"
    "  -q, --quiet        show errors only: no warnings, no progress bar, no line\n"
    "                     naming the outputs\n"
    "  -i, --info[=FORMAT]\n"
    "                     write no pictures: print what each SCRIPT holds and\n"
    "                     needs (its SAUCE record, bytes, commands, play time,\n"
    "                     fonts and icons); FORMAT is text (the default) or json\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Outputs are written whole or not at all: an existing file is replaced only\n"
    "once its new version is complete.\n"
    "Exit status: 0 if every script was played and written (read, with --info),\n"
    "1 if any failed, 2 if the command line was wrong.\n";

// Ids of ripplay's own options; the shared entries in the table bring theirs, and Apply turns
// those aside before its switch looks at an id.
enum Id : int { kOutput, kGif, kPng, kNoGif, kOutdir, kJobs, kDuration, kProgress, kQuiet, kInfo, kHelp, kVersion };

// Each entry gives the long name, the letter (0 for none), whether a value must follow, and the
// id. The extra true on "info" makes its value optional, as in --info=json.
constexpr OptionEntry kOptionTable[] = {
    {"output", 'o', true, kOutput},
    {"gif", 0, true, kGif},
    {"png", 0, true, kPng},
    {"no-gif", 0, false, kNoGif},
    {"outdir", 'O', true, kOutdir},
    {"jobs", 'j', true, kJobs},
    kScaleEntry,
    kAspectEntry,
    kBaudEntry,
    kSpeedEntry,
    kFpsEntry,
    {"duration", 0, true, kDuration},
    kFontsEntry,
    kIconsEntry,
    {"progress", 0, false, kProgress},
    {"quiet", 'q', false, kQuiet},
    {"info", 'i', false, kInfo, true},
    {"help", 'h', false, kHelp},
    {"version", 'V', false, kVersion},
};

std::string Lower(std::string s) {
  // tolower is undefined for a negative char, which a byte of a non-ASCII name can be, hence the
  // cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Keeps what Settle needs to know of how the outputs were asked for.
struct State {
  Options* options = nullptr;
  std::string output;  // -o
  bool named_gif = false, named_png = false, no_gif = false;
};

// Applies one option; "" or the usage error it makes.
std::string Apply(const OptionEntry& entry, const std::string& value, State& st) {
  Options& o = *st.options;
  if (IsPlayOption(entry)) return ApplyPlayOption(entry, value, &o);
  switch (entry.id) {
    case kOutput: st.output = value; break;
    case kGif: o.gif = value, st.named_gif = true; break;
    case kPng: o.png = value, st.named_png = true; break;
    case kNoGif: st.no_gif = true; break;
    case kOutdir: o.outdir = value; break;
    case kJobs: {
      // Typing 0 is refused, so a jobs of 0 can only mean that -j was not given. The upper bound
      // also keeps the cast to int from overflowing.
      auto v = WholeNumber(value, 1, kMaxJobs);
      if (!v) return "--jobs takes a whole number from 1 to " + std::to_string(kMaxJobs) + ", not '" + value + "'";
      o.jobs = static_cast<int>(*v);
      break;
    }
    case kProgress: o.progress = ProgressMode::kOn; break;
    // Shares `progress` with --progress, so whichever is applied last decides the bar.
    case kQuiet: o.quiet = true, o.progress = ProgressMode::kOff; break;
    case kInfo:
      // An empty value is a bare -i or --info. The match is exact: "JSON" is refused.
      if (value.empty() || value == "text") o.info = InfoMode::kText;
      else if (value == "json") o.info = InfoMode::kJson;
      else return "--info takes text or json, not '" + value + "'";
      break;
    case kDuration: {
      auto v = PositiveNumber(value);
      if (!v) return PositiveNumberError(std::string("--") + entry.name, value);
      o.duration = *v;
      break;
    }
  }
  return "";
}

// What is written, once every option is in.
std::string Settle(State& st) {
  Options& o = *st.options;
  if (o.scripts.empty()) return "no SCRIPT given";
  // Returns before the rules on outputs, so a script of - needs no named output here.
  if (o.info != InfoMode::kNone) {
    if (!st.output.empty() || st.named_gif || st.named_png || st.no_gif || !o.outdir.empty())
      return "--info writes no pictures: -o, --gif, --png, --no-gif and -O cannot be used with it";
    return "";
  }
  if (!st.output.empty()) {
    // Must come before the branches below, which set these same flags for -o; after them, -o would
    // clash with itself.
    if (st.named_gif || st.named_png || st.no_gif) return "-o cannot be used with --gif, --png or --no-gif";
    // "art.v2.GIF" gives ".gif". A name without a dot gives "" and is refused below.
    const std::size_t dot = st.output.find_last_of('.');
    const std::string ext = dot == std::string::npos ? "" : Lower(st.output.substr(dot));
    if (ext == ".gif") {
      // From here -o a.gif is the same as --gif a.gif with the PNG turned off, so the later rules
      // on named outputs cover it too.
      o.gif = st.output, st.named_gif = true, o.want_png = false;
    } else if (ext == ".png") {
      o.png = st.output, st.named_png = true, o.want_gif = false;
    } else {
      return "-o needs a name ending in .gif or .png, not '" + st.output + "'";
    }
  }
  if (st.no_gif && st.named_gif) return "--no-gif cannot be used with --gif";
  if (st.no_gif) o.want_gif = false;
  if (!o.outdir.empty() && (st.named_gif || st.named_png))
    return "-O puts the outputs of each SCRIPT in a folder: it cannot be used with -o, --gif or --png";
  if (o.scripts.size() > 1 && (st.named_gif || st.named_png))
    return "-o, --gif and --png name one file: give one SCRIPT";
  // One named output is enough: - with --png x.png passes though no GIF is named. Since -O
  // excludes named outputs above, -O with - is refused here.
  const bool named = (o.want_gif && st.named_gif) || (o.want_png && st.named_png);
  for (const std::string& script : o.scripts)
    if (script == "-" && !named)
      return "standard input has no folder to write beside: name an output with -o, --gif or --png";
  return "";
}

}  // namespace

PlayClock Options::Clock() const {
  // Qualified to reach the shared options' clock; unqualified, it would call itself without end.
  PlayClock clock = PlayOptions::Clock();
  clock.duration = duration;
  return clock;
}

Parsed ParseCommandLine(const std::vector<std::string>& words, Options* options) {
  // Both lambdas hold this by reference, which is how Settle sees the flags Apply has set.
  State st;
  st.options = options;
  const CommandLine line{"ripplay", kOptionTable, kHelp, kVersion, kUsage, "ripplay (glidebar) " RIPPLAY_VERSION "\n"};
  // The scripts go straight into `options`, where Settle counts them and looks for -.
  return ReadCommandLine(
      line, words, &options->scripts,
      [&st](const OptionEntry& entry, const std::string& value) { return Apply(entry, value, st); },
      [&st] { return Settle(st); });
}

}  // namespace glidebar::player
