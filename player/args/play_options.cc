// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/args/play_options.h"

#include <algorithm>

namespace glidebar::player {

// Turns play options into checked settings and, from these, into the clock and terminal a play
// needs. ApplyPlayOption stores a number only once it passes its check, so a refused one leaves
// the field as it was; Clock and TerminalOptionsFor read the fields afterwards. Clock divides by
// fps, which the lower bound of 1 on --fps keeps above zero.
PlayClock PlayOptions::Clock() const {
  PlayClock clock;
  // Ten bits a byte: 9600 baud at speed 2 gives 10 / 9600 / 2, about 0.00052 s. Baud 0 is caught
  // first, as dividing by it would end at the cap instead of 0.
  clock.seconds_per_byte = baud == 0 ? 0 : std::min(10.0 / static_cast<double>(baud) / speed, kMaxSecondsPerByte);
  clock.frame_interval = 1.0 / fps;
  return clock;
}

TerminalOptions TerminalOptionsFor(const PlayOptions& options, const std::string& script,
                                   const std::string& installed_fonts_dir) {
  TerminalOptions t;
  t.fonts_dir = options.fonts_dir;
  t.icons_dir = options.icons_dir;
  t.installed_fonts_dir = installed_fonts_dir;
  const std::size_t slash = script.find_last_of('/');
  // For "art/MENU.RIP" the slash is at 3, so the first 4 characters, "art/", are kept.
  t.script_dir = script == "-" || slash == std::string::npos ? "." : script.substr(0, slash + 1);
  return t;
}

// Holds only while kScaleOption stays the first id and kIconsOption the last.
bool IsPlayOption(const OptionEntry& entry) { return entry.id >= kScaleOption && entry.id <= kIconsOption; }

std::string ApplyPlayOption(const OptionEntry& entry, const std::string& value, PlayOptions* options) {
  PlayOptions& o = *options;
  const std::string name = std::string("--") + entry.name;
  switch (entry.id) {
    case kAspectOption: o.geometry.aspect = true; break;
    case kFontsOption: o.fonts_dir = value; break;
    case kIconsOption: o.icons_dir = value; break;
    case kScaleOption: {
      auto v = WholeNumber(value, 1, 8);
      if (!v) return name + " takes a whole number from 1 to 8, not '" + value + "'";
      o.geometry.scale = static_cast<int>(*v);
      break;
    }
    case kBaudOption: {
      auto v = WholeNumber(value, 0, 1000000000);
      if (!v) return name + " takes a whole number from 0 to 1000000000, not '" + value + "'";
      o.baud = *v;
      break;
    }
    case kFpsOption: {
      auto v = WholeNumber(value, 1, 100);
      if (!v) return name + " takes a whole number from 1 to 100, not '" + value + "'";
      o.fps = static_cast<int>(*v);
      break;
    }
    case kSpeedOption: {
      auto v = PositiveNumber(value);
      if (!v) return PositiveNumberError(name, value);
      o.speed = *v;
      break;
    }
    default: break;
  }
  return "";
}

}  // namespace glidebar::player
