// The RIPscrip terminal: its screen and everything drawn on it (graphics,
// text window, graphics text, clipboard), and the commands of a script
// turned into that drawing.
//
// terminal.cc takes lines apart into text and commands; commands.cc holds
// one handler per command, so each command's drawing is found in one place.
#ifndef GLIDEBAR_PLAYER_TERMINAL_H_
#define GLIDEBAR_PLAYER_TERMINAL_H_

#include <string_view>

#include "player/clipboard.h"
#include "player/graphics_text.h"
#include "player/parse.h"
#include "player/raster.h"
#include "player/screen.h"
#include "player/text_window.h"

namespace glidebar::player {

class Terminal {
 public:
  Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Raster& raster() { return raster_; }
  TextWindow& text_window() { return text_window_; }
  GraphicsText& graphics_text() { return graphics_text_; }
  Clipboard& clipboard() { return clipboard_; }

  // One logical line of a script: RIP commands after "!" or a Ctrl-A or
  // Ctrl-B, else text for the text window.
  void Line(std::string_view line);
  // One command. Commands that are not known, or whose arguments are short
  // or not MegaNums, are skipped, as terminals do.
  void Execute(const RipCommand& command);
  // Full-screen windows, cleared screen, default palette, empty
  // clipboard; the drawing state stays.
  void Reset();

 private:
  Screen screen_;
  Raster raster_;
  TextWindow text_window_;
  GraphicsText graphics_text_;
  Clipboard clipboard_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TERMINAL_H_
