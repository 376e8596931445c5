// SPDX-License-Identifier: GPL-3.0-or-later
// The RIPscrip terminal: its screen and everything drawn on it (graphics,
// text window, graphics text, clipboard), and the commands of a script
// turned into that drawing.
//
// terminal.cc takes lines apart into text and commands; commands.cc holds
// one handler per command beside the layout of its arguments (grammar.h),
// so each command's reading and drawing are found in one place.
#ifndef GLIDEBAR_PLAYER_RIP_TERMINAL_H_
#define GLIDEBAR_PLAYER_RIP_TERMINAL_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "player/icons/buttons.h"
#include "player/icons/icons.h"
#include "player/raster/clipboard.h"
#include "player/raster/raster.h"
#include "player/raster/screen.h"
#include "player/rip/parse.h"
#include "player/text/graphics_text.h"
#include "player/text/text_window.h"

namespace glidebar::player {

// Where the terminal finds what scripts refer to, and where it reports
// what it could not find.
struct TerminalOptions {
  std::string fonts_dir;   // --fonts: the stroked fonts (.CHR); "" for the usual places
  std::string icons_dir;   // --icons: the icon files (.ICN); "" for the usual places
  std::string script_dir;  // the folder of the script being played
  // The installed fonts folder (InstalledFontsDir), searched when neither
  // --fonts nor $RIPPLAY_FONTS names one; "" for none.
  std::string installed_fonts_dir;
  // Receives each warning (a broken font, a missing or broken icon) with
  // its kind, once; may be empty. The fonts found nowhere are kept
  // instead: Terminal::missing_fonts().
  std::function<void(std::string_view kind, const std::string& message)> warn;
  // Keeps what drawing each mouse button again takes, for a player whose
  // buttons are clicked (Buttons::KeepDrawings).
  bool live_buttons = false;
  // Receives every command after the terminal has carried it out, those it
  // does not draw (the host's queries, "#") too, for a player that answers
  // a host; may be empty.
  std::function<void(const RipCommand& command)> on_command;
};

class Terminal {
 public:
  explicit Terminal(TerminalOptions options = {});
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Raster& raster() { return raster_; }
  TextWindow& text_window() { return text_window_; }
  GraphicsText& graphics_text() { return graphics_text_; }
  Clipboard& clipboard() { return clipboard_; }
  IconLibrary& icons() { return icons_; }
  Buttons& buttons() { return buttons_; }
  const TerminalOptions& options() const { return options_; }
  // Passes a warning on to the options' receiver.
  void Warn(std::string_view kind, const std::string& message) const;
  // The stroked fonts' files that the script asked for and that were found
  // nowhere (drawn with the built-in fonts), in the order first asked for.
  const std::vector<std::string>& missing_fonts() const { return fonts_->missing(); }
  // The folders the stroked fonts are looked for in.
  const std::vector<std::string>& font_folders() const { return fonts_->folders(); }

  // One logical line of a script: RIP commands after "!" or a Ctrl-A or
  // Ctrl-B, else text for the text window.
  void Line(std::string_view line);
  // A part of a logical line (LineSplitter): its first part tells whether
  // the line is commands or text, and each part's commands are carried out
  // as it comes.
  void Line(const LinePart& part);
  // One command. Commands that are not known, or whose arguments are short
  // or not MegaNums, are skipped, as terminals do.
  void Execute(const RipCommand& command);
  // The scenes played inside one another, at most, and the scenes played
  // in all while the outermost of them is under way: a scene that plays
  // itself over and over costs kMaxScenePlays plays, not a power of its
  // plays.
  static constexpr int kMaxSceneDepth = 4;
  static constexpr int kMaxScenePlays = 64;
  // Plays a whole script (a local scene) at once, from the start of a
  // line, inside the line under way, which goes on after it as it stood;
  // false, playing nothing, when the limits above are reached.
  bool PlayScene(std::string_view script);
  // Whether PlayScene would play a scene now, asked before its file is read.
  bool CanPlayScene() const { return scene_depth_ < kMaxSceneDepth && scene_plays_ < kMaxScenePlays; }
  // Full-screen windows, cleared screen, default palette, empty
  // clipboard, no mouse regions; the drawing state and the button style
  // stay.
  void Reset();
  // A list of points for a command to fill, kept from one command to the
  // next.
  std::vector<Point>& points() { return points_; }

 private:
  TerminalOptions options_;
  Screen screen_;
  Raster raster_;
  TextWindow text_window_;
  std::shared_ptr<FontLibrary> fonts_;
  GraphicsText graphics_text_;
  Clipboard clipboard_;
  IconLibrary icons_;
  Buttons buttons_;
  CommandSplitter splitter_;
  bool commands_line_ = false;  // the logical line being read is commands, not text
  int scene_depth_ = 0;         // the local scenes under way
  int scene_plays_ = 0;         // those played since the outermost began
  std::vector<Point> points_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RIP_TERMINAL_H_
