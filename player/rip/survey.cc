// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/rip/survey.h"

#include <array>
#include <cstdlib>

#include "player/files/folder.h"
#include "player/icons/buttons.h"
#include "player/icons/icons.h"
#include "player/text/font_library.h"

namespace glidebar::player {

// Reads a script as a play would but draws nothing. Feed hands the same bytes to the tail and to
// the line splitter, whose callback cuts each line into commands. A command changes the current
// font or button flags, or adds a font or icon once something would be drawn with it, so the
// commands' order matters. Finish belongs after the last Feed, to pass on a line with no line end.
// NeededFonts and NeededIcons then look the collected names up in folders.
ScriptSurvey::ScriptSurvey() : lines_([this](std::string_view line, std::size_t bytes) { Line(line, bytes); }) {}

void ScriptSurvey::Feed(std::string_view bytes) {
  tail_.Feed(bytes);
  lines_.Feed(bytes);
}

void ScriptSurvey::Finish() { lines_.Finish(); }

void ScriptSurvey::Line(std::string_view line, std::size_t bytes) {
  // Counted before the line is looked at, so lines of plain text add to the total too.
  played_bytes_ += bytes;
  const std::size_t start = CommandsStart(line);
  if (start == std::string_view::npos) return;
  for (const RipCommand& command : splitter_.Split(line.substr(start))) Command(command);
}

// Text is drawn in the font `|Y` chose; only the stroked ones are files.
void ScriptSurvey::Text(std::string_view text) {
  if (!text.empty() && font_ >= 1 && font_ <= kStrokeFonts) fonts_.insert(font_);
}

// The arguments are read as the terminal's handlers read them, so a
// command it would drop needs nothing.
void ScriptSurvey::Command(const RipCommand& command) {
  // Counted before any check, so unknown and cut-short commands are included.
  ++commands_;
  Args in(command.args);
  if (command.level.empty()) {
    std::array<long, 4> style;
    std::array<long, 2> at;
    if (command.type == 'Y' && in.Read(style)) font_ = static_cast<int>(style[0]);
    if (command.type == 'T') Text(in.rest());
    if (command.type == '@' && in.Read(at)) Text(in.rest());
    return;
  }
  if (command.level != "1") return;
  long v = 0, flags = 0;
  switch (command.type) {
    case 't':
      if (in.Next(1, v)) Text(in.rest());
      break;
    case 'I': {
      std::array<long, 3> p;
      // The one-digit and two-digit fields are read only to get past them to the name.
      if (in.Read(p) && in.Next(1, v) && in.Next(2, v) && p[2] <= 4 && !in.rest().empty())
        icons_.insert(IconFileName(in.rest()));
      break;
    }
    case 'B': {
      // The digits of each field, 30 in all; the four-digit one at index 3 holds the flags.
      constexpr int kWidths[14] = {2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
      for (int i = 0; i < 14; ++i) {
        if (!in.Next(kWidths[i], v)) return;
        if (i == 3) flags = v;
      }
      // Reached only when all 14 fields were read, so a short style leaves the earlier flags in
      // force.
      button_flags_ = static_cast<unsigned>(flags);
      break;
    }
    case 'U': {
      std::array<long, 5> r;
      if (!in.Read(r) || !in.Next(1, v) || !in.Next(1, v)) return;
      std::string icon, label, host_command;
      SplitButtonText(in.rest(), &icon, &label, &host_command);
      if (button_flags_ & kButtonIcon) {
        icons_.insert(IconFileName(icon));
        // The first button of an auto-stamped style makes the later ones
        // copies of the clipboard.
        if (button_flags_ & kButtonAutoStamp) button_flags_ = (button_flags_ & ~kButtonIcon) | kButtonClipboard;
      }
      Text(label);
      break;
    }
    default:
      break;
  }
}

std::vector<Needed> NeededFonts(const ScriptSurvey& survey, const TerminalOptions& options) {
  const std::vector<std::string> folders = FontFolders(options.fonts_dir, options.installed_fonts_dir);
  std::vector<Needed> needed;
  for (int font : survey.fonts()) {
    Needed n{std::string(StrokeFontFile(font))};
    // Once one folder has the file, the later ones are not searched.
    for (const std::string& folder : folders) n.found = n.found || !FindInFolder(folder, n.file).empty();
    needed.push_back(n);
  }
  return needed;
}

std::vector<Needed> NeededIcons(const ScriptSurvey& survey, const TerminalOptions& options) {
  FolderIndex folder(IconFolder(options.icons_dir, std::getenv("RIPPLAY_ICONS"), options.script_dir));
  std::vector<Needed> needed;
  for (const std::string& icon : survey.icons()) needed.push_back({icon, !folder.Find(icon).empty()});
  return needed;
}

}  // namespace glidebar::player
