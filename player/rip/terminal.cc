// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/rip/terminal.h"

#include <cstdlib>
#include <memory>
#include <utility>

namespace glidebar::player {

// Members are built in the order the class declares them, so `options_` is already filled when the
// font and icon libraries read their folders from it. Both libraries' callbacks hold `this`, which
// stays valid because a Terminal can't be copied.
Terminal::Terminal(TerminalOptions options)
    : options_(std::move(options)),
      raster_(screen_),
      text_window_(screen_),
      fonts_(std::make_shared<FontLibrary>(
          FontFolders(options_.fonts_dir, options_.installed_fonts_dir),
          [this](std::string_view kind, const std::string& message) { Warn(kind, message); })),
      icons_(IconFolder(options_.icons_dir, std::getenv("RIPPLAY_ICONS"), options_.script_dir),
             [this](std::string_view kind, const std::string& message) { Warn(kind, message); }) {
  if (options_.live_buttons) buttons_.KeepDrawings();
  graphics_text_.SetFonts(fonts_);
}

void Terminal::Warn(std::string_view kind, const std::string& message) const {
  if (options_.warn) options_.warn(kind, message);
}

void Terminal::Reset() {
  raster_.SetViewport(0, 0, kWidth - 1, kHeight - 1);
  text_window_.Reset();
  screen_.Clear();
  screen_.ResetPalette();
  clipboard_.Clear();
  buttons_.KillMouseRegions();
}

void Terminal::Line(std::string_view line) { Line(LinePart{line}); }

void Terminal::Line(const LinePart& part) {
  std::string_view text = part.text;
  if (part.first) {
    // "ESC [ 1 !" makes RIP commands text.
    const std::size_t start = text_window_.rip_enabled() ? CommandsStart(text) : std::string_view::npos;
    // Kept in a member because later parts of the same logical line skip this test and follow what
    // the first part decided.
    commands_line_ = start != std::string_view::npos;
    if (commands_line_) {
      // `start` is just past the character that introduces the commands, which is itself dropped:
      // in "HELLO ", Ctrl-A, "|L..." it is 7, so the six characters before the Ctrl-A are written
      // as text.
      text_window_.Write(text.substr(0, start - 1));
      text = text.substr(start);
    }
  }
  if (!commands_line_) {
    text_window_.Write(text);
    // Only the last part ends the row, so a long text line that comes in parts isn't broken
    // between them.
    if (part.last) text_window_.Write("\r\n");
    return;
  }
  if (scene_depth_ == 0) {
    for (const RipCommand& command : splitter_.Split(text)) Execute(command);
    return;
  }
  // A scene's line within a line whose commands are still being carried
  // out: the outer line's commands stay in splitter_.
  CommandSplitter splitter;
  for (const RipCommand& command : splitter.Split(text)) Execute(command);
}

bool Terminal::PlayScene(std::string_view script) {
  if (!CanPlayScene()) return false;
  ++scene_depth_;
  ++scene_plays_;
  // The scene's own lines overwrite `commands_line_`, and the remaining parts of the outer line
  // still need its value.
  const bool outer_commands = commands_line_;
  LineSplitter lines([this](std::string_view line, std::size_t) { Line(line); });
  lines.Feed(script);
  lines.Finish();
  commands_line_ = outer_commands;
  // Plays add up until the outermost scene ends: one that plays two others in turn brings the
  // count to 3, then back to 0.
  if (--scene_depth_ == 0) scene_plays_ = 0;
  return true;
}

}  // namespace glidebar::player
