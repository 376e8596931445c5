// SPDX-License-Identifier: GPL-3.0-or-later
// What a script holds and needs, found by reading it without playing it:
// its bytes up to the Ctrl-Z that ends it, its commands, the stroked fonts
// its text is drawn in, the icon files it shows, and its SAUCE record. For
// `ripplay --info`, which draws nothing.
#ifndef GLIDEBAR_PLAYER_RIP_SURVEY_H_
#define GLIDEBAR_PLAYER_RIP_SURVEY_H_

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "player/icons/buttons.h"
#include "player/icons/icons.h"
#include "player/raster/image.h"
#include "player/rip/grammar.h"
#include "player/rip/parse.h"
#include "player/rip/sauce.h"
#include "player/rip/terminal.h"

namespace glidebar::player {

// Commands are read through the terminal's table of layouts, and buttons
// drawn in the style the button stage gives them, with their icons read
// from the folder the terminal reads them from: an icon button draws, and
// names its label's font and stamps an auto-stamped style, only when its
// icon can be read. The survey keeps no screen: the viewport is taken to be
// on and the clipboard to hold an image.
class ScriptSurvey {
 public:
  // A survey whose icons are read where a terminal with `where` reads them.
  explicit ScriptSurvey(const TerminalOptions& where = {});
  ScriptSurvey(const ScriptSurvey&) = delete;
  ScriptSurvey& operator=(const ScriptSurvey&) = delete;

  // The script's next bytes, all of them: those after its Ctrl-Z are only
  // kept for the record.
  void Feed(std::string_view bytes);
  // The end of the script: its last line, if it has no line end.
  void Finish();

  // The bytes the play takes: those before the Ctrl-Z, or all of them.
  std::uint64_t played_bytes() const { return played_bytes_; }
  // RIP commands, known or not.
  long commands() const { return commands_; }
  // The stroked fonts (1 to 10) that some text is drawn in.
  const std::set<int>& fonts() const { return fonts_; }
  // The icon files the script shows (with `|1I` or as icon buttons), as
  // IconFileName gives them.
  const std::set<std::string>& icons() const { return icons_; }
  // The file's end, for ReadSauce.
  ScriptEnd End() const { return tail_.End(); }

 private:
  void Line(std::string_view line, std::size_t bytes);
  void Command(const RipCommand& command);
  void ButtonCommand(const Arguments& arguments);
  void Text(std::string_view text);

  LineSplitter lines_;
  CommandSplitter splitter_;
  SauceTail tail_;
  std::uint64_t played_bytes_ = 0;
  long commands_ = 0;
  int font_ = 0;       // as `|Y` last set it
  ButtonStyle style_;  // as `|1B` set it and the buttons since changed it
  IconLibrary icon_files_;
  Image clipboard_;  // some image, for clipboard buttons
  std::set<int> fonts_;
  std::set<std::string> icons_;
};

// A file a script needs, and whether it is where the terminal looks.
struct Needed {
  std::string file;
  bool found = false;
};

// The survey's fonts as their file names ("TRIP.CHR"), looked for in the
// font folders `options` give, and its icons in their icon folder.
std::vector<Needed> NeededFonts(const ScriptSurvey& survey, const TerminalOptions& options);
std::vector<Needed> NeededIcons(const ScriptSurvey& survey, const TerminalOptions& options);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RIP_SURVEY_H_
