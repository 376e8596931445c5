// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/cli/options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace glidebar::player {
namespace {

// Reads ripplay's words into Options and decides whether there is a run or only an answer to
// print. ParseCommandLine has a Reader go through the words once; each option found in the table
// goes by way of Take to Apply, which checks its value and stores it in Options or in the State
// they share. Settle then looks at the whole, since options that exclude each other may come in
// any order. The helpers pass errors up as strings, "" meaning none, and UsageError makes the
// final answer of them.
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
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Outputs are written whole or not at all: an existing file is replaced only\n"
    "once its new version is complete.\n"
    "Exit status: 0 if every script was played and written, 1 if any failed,\n"
    "2 if the command line was wrong.\n";

enum class Id { kOutput, kGif, kPng, kNoGif, kOutdir, kJobs, kScale, kAspect, kBaud, kSpeed, kFps,
                kDuration, kFonts, kIcons, kProgress, kQuiet, kHelp, kVersion };

struct OptionEntry {
  const char* name;
  char letter;  // 0 for none
  bool takes_value;
  Id id;
};

// Long lists the possibilities of an ambiguous name in this order. Entries with letter 0 can be
// reached by their long name only.
constexpr OptionEntry kOptionTable[] = {
    {"output", 'o', true, Id::kOutput},   {"gif", 0, true, Id::kGif},
    {"png", 0, true, Id::kPng},           {"no-gif", 0, false, Id::kNoGif},
    {"outdir", 'O', true, Id::kOutdir},   {"jobs", 'j', true, Id::kJobs},
    {"scale", 's', true, Id::kScale},     {"aspect", 0, false, Id::kAspect},
    {"baud", 0, true, Id::kBaud},         {"speed", 0, true, Id::kSpeed},
    {"fps", 0, true, Id::kFps},           {"duration", 0, true, Id::kDuration},
    {"fonts", 0, true, Id::kFonts},       {"icons", 0, true, Id::kIcons},
    {"progress", 0, false, Id::kProgress}, {"quiet", 'q', false, Id::kQuiet},
    {"help", 'h', false, Id::kHelp},      {"version", 'V', false, Id::kVersion},
};

// With `run` false the caller prints the texts and exits with the status, here 2.
Parsed UsageError(const std::string& message) {
  return Parsed{false, kUsageStatus, "", "ripplay: " + message + "\nTry 'ripplay --help'.\n"};
}

// A whole number in [lo, hi] written in decimal digits alone.
std::optional<long> Whole(const std::string& s, long lo, long hi) {
  // Only digits pass, as strtol alone would also take leading spaces and a sign. Ten digits at
  // most bound the number before it is read, and leading zeros count among them: "0000000008" is
  // 8, one more zero is refused.
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const long v = std::strtol(s.c_str(), nullptr, 10);
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

// A finite number above 0 in any form strtod reads ("2", "0.5", "1e2",
// "0x10"), the whole word and nothing around it.
std::optional<double> Positive(const std::string& s) {
  // strtod skips leading white space by itself, so " 2" has to be refused here.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // Text left over refuses "4x". Writing !(v > 0) rather than v <= 0 refuses NaN too, and isfinite
  // refuses "inf" and numbers too large for a double, such as "1e999".
  if (*end != '\0' || !(v > 0) || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 are where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// What the options said that Options has no field for. Settle needs to know that an output was
// named on its own, and holds -o back until its ending shows which output it means.
struct State {
  Options* options = nullptr;
  std::string output;  // -o
  bool named_gif = false, named_png = false, no_gif = false;
};

std::string WholeRange(const std::string& name, long lo, long hi, const std::string& value) {
  return name + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not '" +
         value + "'";
}

// Applies an option that takes a whole number; "" or the usage error.
std::string ApplyWhole(const OptionEntry& entry, const std::string& value, Options& o) {
  struct Range {
    Id id;
    long lo, hi;
  };
  // The upper bounds of scale, fps and jobs fit an int, so the casts below lose nothing; baud
  // stays a long.
  constexpr Range kRanges[] = {
      {Id::kScale, 1, 8}, {Id::kBaud, 0, 1000000000}, {Id::kFps, 1, 100}, {Id::kJobs, 1, kMaxJobs}};
  for (const Range& r : kRanges) {
    if (r.id != entry.id) continue;
    const std::optional<long> v = Whole(value, r.lo, r.hi);
    if (!v) return WholeRange(std::string("--") + entry.name, r.lo, r.hi, value);
    switch (entry.id) {
      case Id::kScale: o.geometry.scale = static_cast<int>(*v); break;
      case Id::kBaud: o.baud = *v; break;
      case Id::kFps: o.fps = static_cast<int>(*v); break;
      // Only kJobs is left here. Another id added to kRanges needs its own case, or its number
      // would go into jobs.
      default: o.jobs = static_cast<int>(*v); break;
    }
  }
  return "";
}

// Applies one option; "" or the usage error it makes.
std::string Apply(const OptionEntry& entry, const std::string& value, State& st) {
  Options& o = *st.options;
  const std::string name = std::string("--") + entry.name;
  // Stops "--gif=" and "-o ''". Later code can thus read an empty name or folder as an option not
  // given.
  if (entry.takes_value && value.empty()) return name + " needs a name or a value, not ''";
  switch (entry.id) {
    case Id::kOutput: st.output = value; break;
    case Id::kGif: o.gif = value, st.named_gif = true; break;
    case Id::kPng: o.png = value, st.named_png = true; break;
    case Id::kNoGif: st.no_gif = true; break;
    case Id::kAspect: o.geometry.aspect = true; break;
    case Id::kFonts: o.fonts_dir = value; break;
    case Id::kIcons: o.icons_dir = value; break;
    case Id::kProgress: o.progress = ProgressMode::kOn; break;
    // Quiet and progress both set the progress mode, so the later one wins: "-q --progress" shows
    // the bar but stays quiet otherwise, "--progress -q" shows none.
    case Id::kQuiet: o.quiet = true, o.progress = ProgressMode::kOff; break;
    case Id::kOutdir: o.outdir = value; break;
    case Id::kScale:
    case Id::kBaud:
    case Id::kFps:
    case Id::kJobs: return ApplyWhole(entry, value, o);
    case Id::kSpeed:
    case Id::kDuration: {
      // Infinity is refused, so an endless duration comes only from the default in Options.
      auto v = Positive(value);
      if (!v) return name + " takes a number above 0 (such as 4, 0.5 or 1e2), not '" + value + "'";
      (entry.id == Id::kSpeed ? o.speed : o.duration) = *v;
      break;
    }
    case Id::kHelp:
    // Take answers these two before it calls Apply.
    case Id::kVersion: break;
  }
  return "";
}

// What is written, once every option is in.
std::string Settle(State& st) {
  Options& o = *st.options;
  if (o.scripts.empty()) return "no SCRIPT given";
  if (!st.output.empty()) {
    // Must come before the branches below, which set the same flags for -o itself.
    if (st.named_gif || st.named_png || st.no_gif) return "-o cannot be used with --gif, --png or --no-gif";
    const std::size_t dot = st.output.find_last_of('.');
    // Only the ending is lowered for the comparison: "ART.GIF" is taken as a GIF and keeps its
    // name as typed.
    const std::string ext = dot == std::string::npos ? "" : Lower(st.output.substr(dot));
    if (ext == ".gif") {
      o.gif = st.output, st.named_gif = true, o.want_png = false;
    } else if (ext == ".png") {
      o.png = st.output, st.named_png = true, o.want_gif = false;
    } else {
      return "-o needs a name ending in .gif or .png, not '" + st.output + "'";
    }
  }
  if (st.no_gif && st.named_gif) return "--no-gif cannot be used with --gif";
  if (st.no_gif) o.want_gif = false;
  // By now -o has set one of these flags as well, so this test and the next cover all three ways
  // to name a file.
  if (!o.outdir.empty() && (st.named_gif || st.named_png))
    return "-O puts the outputs of each SCRIPT in a folder: it cannot be used with -o, --gif or --png";
  if (o.scripts.size() > 1 && (st.named_gif || st.named_png))
    return "-o, --gif and --png name one file: give one SCRIPT";
  // One named output is enough for standard input. With "--gif a.gif -" the PNG has no name, and
  // the plan leaves it out.
  const bool named = (o.want_gif && st.named_gif) || (o.want_png && st.named_png);
  for (const std::string& script : o.scripts)
    if (script == "-" && !named) return "standard input has no folder to write beside: name an output with -o, --gif or --png";
  return "";
}

// Goes through the words; each read gives an early answer (help,
// version, a usage error) or nullopt to go on.
class Reader {
 public:
  // Keeps references only, so the words and the state must outlive the reader.
  Reader(const std::vector<std::string>& words, State& st) : words_(words), st_(st) {}

  std::optional<Parsed> ReadAll() {
    bool only_scripts = false;
    // The loop has no step of its own: next_ moves on here and in NextValue, which may take the
    // following word as a value.
    for (; next_ < words_.size();) {
      const std::string& w = words_[next_++];
      std::optional<Parsed> answer;
      // A lone "-" is a script, and so is an empty word; the size is tested before w[0] is looked
      // at. After "--" even "-q" is a script.
      if (only_scripts || w == "-" || w.size() < 2 || w[0] != '-') {
        st_.options->scripts.push_back(w);
      } else if (w == "--") {
        only_scripts = true;
      } else {
        answer = w[1] == '-' ? Long(w) : Short(w);
      }
      // The first answer ends the reading, so "--help --bogus" gives the help and "--bogus --help"
      // the error. Settle is not reached then, and help needs no SCRIPT.
      if (answer) return answer;
    }
    return std::nullopt;
  }

 private:
  // "--name", "--name=value" or "--name value"; a name may be shortened.
  std::optional<Parsed> Long(const std::string& w) {
    const std::size_t eq = w.find('=');
    // For "--fps=30" the sign is at 5, so 3 characters from 2 on give "fps".
    const std::string name = w.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    std::vector<const OptionEntry*> found;
    for (const OptionEntry& s : kOptionTable) {
      // An exact name wins over longer names that start with it and drops those already found.
      // Otherwise every entry starting with the word counts: "--sp" finds speed alone, "--out"
      // both output and outdir. An empty name, as in "--=5", matches the whole table and is
      // reported as ambiguous.
      if (name == s.name) {
        found = {&s};
        break;
      }
      if (std::strncmp(s.name, name.c_str(), name.size()) == 0) found.push_back(&s);
    }
    if (found.empty()) return UsageError("unrecognized option '" + w + "'");
    if (found.size() > 1) {
      std::string all;
      for (const OptionEntry* s : found) all += std::string(" '--") + s->name + "'";
      return UsageError("option '--" + name + "' is ambiguous; possibilities:" + all);
    }
    const OptionEntry& entry = *found[0];
    const std::string full = std::string("option '--") + entry.name + "'";
    std::string value;
    if (eq != std::string::npos) {
      if (!entry.takes_value) return UsageError(full + " doesn't allow an argument");
      // Only the first "=" splits the word: "--gif=a=b.gif" names "a=b.gif".
      value = w.substr(eq + 1);
    } else if (entry.takes_value && !NextValue(&value)) {
      return UsageError(full + " requires an argument");
    }
    return Take(entry, value);
  }

  // "-q", "-qs2", "-s 2": letters, the last of them may take a value.
  std::optional<Parsed> Short(const std::string& w) {
    // In "-qs2" the q is applied first, then s takes "2" and ends the word.
    for (std::size_t j = 1; j < w.size(); ++j) {
      const OptionEntry* entry = nullptr;
      for (const OptionEntry& s : kOptionTable)
        if (s.letter == w[j]) entry = &s;
      if (entry == nullptr) return UsageError(std::string("invalid option -- '") + w[j] + "'");
      std::string value;
      if (entry->takes_value) {
        // The rest of the word is the value, or the next word if nothing is left. An "=" is not
        // special here: "-s=2" gives "=2", which is no whole number.
        value = w.substr(j + 1);
        if (value.empty() && !NextValue(&value))
          return UsageError(std::string("option requires an argument -- '") + w[j] + "'");
        return Take(*entry, value);
      }
      if (std::optional<Parsed> answer = Take(*entry, value)) return answer;
    }
    return std::nullopt;
  }

  // Takes the next word whatever it looks like, so in "-o -q" the output's name is "-q".
  bool NextValue(std::string* value) {
    if (next_ == words_.size()) return false;
    *value = words_[next_++];
    return true;
  }

  // Where long and short options meet; nullopt means the option was applied and reading goes on.
  std::optional<Parsed> Take(const OptionEntry& entry, const std::string& value) {
    if (entry.id == Id::kHelp) return Parsed{false, 0, kUsage, ""};
    if (entry.id == Id::kVersion) return Parsed{false, 0, "ripplay (glidebar) " RIPPLAY_VERSION "\n", ""};
    if (std::string e = Apply(entry, value, st_); !e.empty()) return UsageError(e);
    return std::nullopt;
  }

  const std::vector<std::string>& words_;
  State& st_;
  std::size_t next_ = 0;
};

}  // namespace

PlayClock Options::Clock() const {
  PlayClock clock;
  // The cap also catches a division that overflows: 10 / 9600 / 1e-320 is infinite, and min makes
  // it 1e6. Baud 0 is kept away from the division, so that it gives 0 and not the cap.
  clock.seconds_per_byte = baud == 0 ? 0 : std::min(10.0 / static_cast<double>(baud) / speed, kMaxSecondsPerByte);
  clock.frame_interval = 1.0 / fps;
  clock.duration = duration;
  return clock;
}

// After an answer without a run, `options` may hold the words read so far, so look at `run` before
// using it; `quiet`, for one, may be set already.
Parsed ParseCommandLine(const std::vector<std::string>& words, Options* options) {
  State st;
  st.options = options;
  Reader reader(words, st);
  if (std::optional<Parsed> answer = reader.ReadAll()) return *answer;
  if (std::string e = Settle(st); !e.empty()) return UsageError(e);
  return Parsed{true, 0, "", ""};
}

}  // namespace glidebar::player
