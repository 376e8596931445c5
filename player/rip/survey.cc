// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/rip/survey.h"

#include <cstdlib>

#include "player/files/folder.h"
#include "player/text/font_library.h"

namespace glidebar::player {

// Follows a script's commands without drawing them, gathering the stroked fonts and icon files
// they call for. Feed hands the bytes to the line splitter, which calls back into Line; Line
// splits out commands, and Command updates the current font and button style that later text and
// buttons depend on. That callback holds `this`, so the survey must stay where it was built. Call
// Finish after the last Feed, then pass the survey to NeededFonts and NeededIcons.
ScriptSurvey::ScriptSurvey(const TerminalOptions& where)
    : lines_([this](std::string_view line, std::size_t bytes) { Line(line, bytes); }),
      icon_files_(IconFolder(where.icons_dir, std::getenv("RIPPLAY_ICONS"), where.script_dir)),
      clipboard_{1, 1, {0}} {}

void ScriptSurvey::Feed(std::string_view bytes) {
  tail_.Feed(bytes);
  lines_.Feed(bytes);
}

void ScriptSurvey::Finish() { lines_.Finish(); }

void ScriptSurvey::Line(std::string_view line, std::size_t bytes) {
  // Counted before the early return, so lines without commands add to the played bytes too.
  played_bytes_ += bytes;
  const std::size_t start = CommandsStart(line);
  if (start == std::string_view::npos) return;
  for (const RipCommand& command : splitter_.Split(line.substr(start))) Command(command);
}

// Text is drawn in the font `|Y` chose; only the stroked ones are files.
void ScriptSurvey::Text(std::string_view text) {
  // Choosing a font is not enough: `|Y` with font 3 adds 3 only once some text that is not empty
  // follows.
  if (!text.empty() && font_ >= 1 && font_ <= kStrokeFonts) fonts_.insert(font_);
}

// The arguments are read as the terminal's handlers read them, so a
// command it would drop needs nothing.
void ScriptSurvey::Command(const RipCommand& command) {
  ++commands_;
  const Layout* layout = LayoutOf(command.level, command.type);
  Arguments a;
  if (layout == nullptr || !ReadArguments(*layout, command.args, a)) return;
  // Without the return in this branch, a command of no level with the letter I, B or U would be
  // taken for its namesake below.
  if (command.level.empty()) {
    if (command.type == 'Y') font_ = static_cast<int>(a.v[0]);
    if (command.type == 'T' || command.type == '@') Text(a.text);
    return;
  }
  switch (command.type) {
    case 't': Text(a.text); break;
    case 'I': icons_.insert(IconFileName(a.text)); break;
    case 'B': style_ = ButtonStyleOf(a); break;
    case 'U': ButtonCommand(a); break;
    default: break;
  }
}

// A button's icon is what the play asks for; its label is drawn only on
// a button that draws.
void ScriptSurvey::ButtonCommand(const Arguments& arguments) {
  const Button button = ButtonOf(arguments);
  const ButtonBase base = BaseOf(icon_files_, style_, button, ShownSelected(style_, button), clipboard_);
  // Noted even when the icon cannot be read and the button does not draw, so a missing file is
  // still listed.
  if (base.icon_asked) icons_.insert(IconFileName(button.icon));
  const bool drawn = base.kind != ButtonBase::kNone;
  if (drawn) Text(button.label);
  // Must come last: this button is judged by the old style, the next by the new.
  style_ = NextButtonStyle(style_, drawn);
}

std::vector<Needed> NeededFonts(const ScriptSurvey& survey, const TerminalOptions& options) {
  const std::vector<std::string> folders = FontFolders(options.fonts_dir, options.installed_fonts_dir);
  std::vector<Needed> needed;
  for (int font : survey.fonts()) {
    Needed n{std::string(StrokeFontFile(font))};
    for (const std::string& folder : folders) n.found = n.found || !FindInFolder(folder, n.file).empty();
    needed.push_back(n);
  }
  return needed;
}

std::vector<Needed> NeededIcons(const ScriptSurvey& survey, const TerminalOptions& options) {
  // Use the options the survey was built with, or `found` may describe another folder than the one
  // its buttons were judged by.
  FolderIndex folder(IconFolder(options.icons_dir, std::getenv("RIPPLAY_ICONS"), options.script_dir));
  std::vector<Needed> needed;
  for (const std::string& icon : survey.icons()) needed.push_back({icon, !folder.Find(icon).empty()});
  return needed;
}

}  // namespace glidebar::player
