// SPDX-License-Identifier: GPL-3.0-or-later
// The stroked fonts `|Y` fonts 1 to 10 are drawn with: each one's .CHR file
// found in the font folders, read once when the font is first used, else
// the built-in Hershey design nearest to it.
//
// The folders, in order: the one given with --fonts, else $RIPPLAY_FONTS,
// else the installed data folder (share/ripplay/fonts beside the binary's
// bin/) and ~/.local/share/ripplay/fonts. File names are matched without
// regard to case. A broken file is reported once, through the library's
// warning receiver; the fonts found nowhere are kept, for the caller to
// report when it will (MissingFontsWarning says it).
#ifndef GLIDEBAR_PLAYER_TEXT_FONT_LIBRARY_H_
#define GLIDEBAR_PLAYER_TEXT_FONT_LIBRARY_H_

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/files/folder.h"
#include "player/text/stroke_font.h"

namespace glidebar::player {

inline constexpr int kStrokeFonts = 10;  // `|Y` fonts 1 to 10

// The file name of stroked font `font` (1 to 10), upper case: "TRIP.CHR".
std::string_view StrokeFontFile(int font);

// The folders searched, in order: `option_dir` when it is not empty, else
// `env_dir` when it is set and not empty, else `installed_dir` (when not
// empty) and `home`/.local/share/ripplay/fonts (when home is set).
std::vector<std::string> FontFolders(const std::string& option_dir, const char* env_dir,
                                     const std::string& installed_dir, const char* home);
// The same with $RIPPLAY_FONTS and $HOME from the environment.
std::vector<std::string> FontFolders(const std::string& option_dir, const std::string& installed_dir);

// The installed data folder beside the running binary:
// <prefix>/share/ripplay/fonts for <prefix>/bin/ripplay, found from
// /proc/self/exe, else from `argv0` when it names a path; "" when neither
// tells.
std::string InstalledFontsDir(const char* argv0);

// The kind of warning a font file that is there but cannot be used gives.
inline constexpr std::string_view kFontRefused = "font refused";

// The warning for stroked `fonts` ("TRIP.CHR", ...) found in none of
// `folders`: drawn with the built-in fonts.
std::string MissingFontsWarning(const std::vector<std::string>& fonts, const std::vector<std::string>& folders);

class FontLibrary {
 public:
  // Receives a warning: its kind, the same for all warnings alike, and
  // its text.
  using Warn = std::function<void(std::string_view kind, const std::string& message)>;
  // A library that looks in `folders`, in order; `warn` may be empty.
  explicit FontLibrary(std::vector<std::string> folders = {}, Warn warn = {});

  // Stroked font `font` (1 to 10), loaded on first use: its file, else the
  // built-in design. Null for any other number.
  const StrokeFont* Get(int font) const;

  const std::vector<std::string>& folders() const { return folders_; }
  // The files of the fonts asked for and found nowhere, in the order they
  // were first asked for.
  const std::vector<std::string>& missing() const { return missing_; }

 private:
  StrokeFont Load(int font) const;

  std::vector<std::string> folders_;
  Warn warn_;
  // Loading is not a change the caller sees: the same font either way.
  mutable std::array<std::optional<StrokeFont>, kStrokeFonts + 1> fonts_;
  mutable std::vector<std::string> missing_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TEXT_FONT_LIBRARY_H_
