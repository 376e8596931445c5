// SPDX-License-Identifier: GPL-3.0-or-later
// The options every program of the player takes for the play itself: the
// line's speed, the fonts and icons, the picture's scale and aspect, the
// frames a second. ripplay and ripview list these entries in their own
// tables and hand them here, so both read and check them alike, and both
// set up the terminal that plays a script from them alike.
#ifndef GLIDEBAR_PLAYER_ARGS_PLAY_OPTIONS_H_
#define GLIDEBAR_PLAYER_ARGS_PLAY_OPTIONS_H_

#include <string>

#include "player/args/gnu_options.h"
#include "player/picture/geometry.h"
#include "player/rip/player.h"
#include "player/rip/terminal.h"

namespace glidebar::player {

struct PlayOptions {
  Geometry geometry;
  std::string fonts_dir, icons_dir;
  long baud = kDefaultBaud;
  double speed = 1;
  int fps = kDefaultFps;

  // The play's clock at this baud, speed and number of frames a second.
  // A byte takes at most kMaxSecondsPerByte, so that the time stays
  // finite however small --speed is.
  PlayClock Clock() const;
};

// Where the terminal that plays `script` finds its fonts and icons: the
// options' folders, the installed fonts, the script's own folder with its
// slash ("." for standard input or a name with none); no warning receiver.
TerminalOptions TerminalOptionsFor(const PlayOptions& options, const std::string& script,
                                   const std::string& installed_fonts_dir);

// Longer than any GIF frame shows (655.35 s): a cap nobody sees.
inline constexpr double kMaxSecondsPerByte = 1e6;

// The play options' ids, above those a program numbers its own options
// with.
enum PlayOptionId : int {
  kScaleOption = 1000,
  kAspectOption,
  kBaudOption,
  kSpeedOption,
  kFpsOption,
  kFontsOption,
  kIconsOption,
};

// Their entries, for a program's table.
inline constexpr OptionEntry kScaleEntry{"scale", 's', true, kScaleOption};
inline constexpr OptionEntry kAspectEntry{"aspect", 0, false, kAspectOption};
inline constexpr OptionEntry kBaudEntry{"baud", 0, true, kBaudOption};
inline constexpr OptionEntry kSpeedEntry{"speed", 0, true, kSpeedOption};
inline constexpr OptionEntry kFpsEntry{"fps", 0, true, kFpsOption};
inline constexpr OptionEntry kFontsEntry{"fonts", 0, true, kFontsOption};
inline constexpr OptionEntry kIconsEntry{"icons", 0, true, kIconsOption};

// True when `entry` is a play option.
bool IsPlayOption(const OptionEntry& entry);
// Applies a play option; "" or the usage error its value makes.
std::string ApplyPlayOption(const OptionEntry& entry, const std::string& value, PlayOptions* options);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_ARGS_PLAY_OPTIONS_H_
