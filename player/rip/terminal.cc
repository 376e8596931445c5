// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/rip/terminal.h"

#include <cstdlib>
#include <memory>
#include <utility>

namespace glidebar::player {

// Builds the terminal's parts and routes each line: text to the text window, commands through the
// splitter to Execute. The font and icon libraries report back through Warn, which passes messages
// on if the options have a receiver. Their callbacks hold this object's address, so it must stay
// where it was built.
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

void Terminal::Line(std::string_view line) {
  // "ESC [ 1 !" makes RIP commands text.
  const std::size_t start = text_window_.rip_enabled() ? CommandsStart(line) : std::string_view::npos;
  if (start == std::string_view::npos) {
    text_window_.Write(line);
    text_window_.Write("\r\n");
    return;
  }
  // Stops before the marker: in "HELLO \x01|L00000A00" the six characters of "HELLO " are written.
  // No line end follows them, unlike a line of text.
  text_window_.Write(line.substr(0, start - 1));
  for (const RipCommand& command : splitter_.Split(line.substr(start))) Execute(command);
}

}  // namespace glidebar::player
