// SPDX-License-Identifier: GPL-3.0-or-later
// ripview as a RIP terminal: a call to a board on a display. Every byte the
// board sends goes, as it arrives, through the host stream onto a terminal
// with its buttons live, and is kept in the capture when there is one; the
// keys typed go to the board as an ANSI-BBS terminal sends them, and a
// click's, a hot key's or Enter's host command goes to the board, processed
// (templates, pick lists asked on the screen, text variables, control
// characters), instead of being printed. The screen is shown as it stands,
// at most fps times a second. The board is told the text window's size
// in cells (Connection::Resize) after each piece of its bytes that leaves
// it changed; a hidden window leaves the last size told.
//
// One key is the terminal's own and is never sent: Ctrl-] opens the
// terminal's menu (call_menu.h), whose first item hangs up. When the board
// hangs up, the line fails or the user hangs up, the status line says so
// and the last screen stays until the user quits (Ctrl-], q, Esc or
// closing the window), or, with `once`, the call ends at once.
// Ctrl-] cancels a file transfer while one runs.
//
// A board's block mode ("|9 ESC") runs the file transfer it asks for on
// the line while the screen stays, the status line telling the file and
// its bytes; the keys go nowhere meanwhile. Downloads land in the
// downloads folder, or the icon folder for the icons, scenes and help the
// board sends as such (never over a file there); a scene to show is played
// when it has come. An upload is of a file in the downloads folder, asked
// for first unless the options say. A transfer that cannot be made is
// refused with ten CANs.
//
// At a line speed (play.baud above 0) the board's bytes are shown as a
// modem of that speed passes them, 10 bits a byte, and what has arrived
// and is not shown yet is held, at most kHeldBytes of it: past that the
// line is not read, and the board waits as it would for a modem. At 0
// they are shown as they arrive. The play waits on the line and the user
// at once, so a key's bytes are on the line as soon as it is typed.
#ifndef GLIDEBAR_PLAYER_VIEW_CALL_PLAY_H_
#define GLIDEBAR_PLAYER_VIEW_CALL_PLAY_H_

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "player/args/play_options.h"
#include "player/line/capture.h"
#include "player/line/connection.h"
#include "player/view/display.h"
#include "player/view/pace.h"

namespace glidebar::player {

struct CallOptions {
  PlayOptions play;  // the fonts, the icons, the pictures a second (fps), the line speed (baud)
  std::string installed_fonts_dir;
  std::string board;  // the board as the user named it, for the status line
  bool once = false;
  Capture* capture = nullptr;   // every byte the board sends; nullptr for none
  std::string capture_file;     // its name, for the menu
  std::string downloads = ".";  // where the board's files land; the icon folder is play.icons_dir or "."
  // A board's request to upload a file: asked in the status line (y sends
  // it), sent, or refused.
  enum class Uploads { kAsk, kYes, kNo } uploads = Uploads::kAsk;
  // Receives each warning of the play (a broken font, an icon not found).
  std::function<void(std::string_view kind, const std::string& message)> warn;
  // The time the text variables show; empty: the system's clock.
  std::function<std::time_t()> now;
};

// How a call ended, and the line that says so ("" when the user quit).
struct CallEnd {
  // kHungUp: by the board; kUserHungUp: from the menu.
  enum class How { kHungUp, kUserHungUp, kQuit, kFailed } how = How::kQuit;
  std::string message;
};

// The most bytes held back for a line speed.
inline constexpr std::size_t kHeldBytes = 1 << 16;

class CallPlay {
 public:
  CallPlay(Display& display, Clock& clock, CallOptions options);
  // Plays the call on `line` until it ends and, without `once`, the user
  // quits; the line is hung up when the user ends the call.
  CallEnd Run(Connection& line);
  // A call that could not be made: `message` in the status line, held
  // until the user quits (at once with `once`).
  void Failed(const std::string& message);

 private:
  void Hold();
  Display& display_;
  Clock& clock_;
  CallOptions options_;
};

// The status line of a call: the board, the call's state and its time
// ("raw://host:23 · connected · 1:05"), and a note (the last command sent).
std::string CallStatusLine(const std::string& board, const std::string& state, double seconds, const std::string& note);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_CALL_PLAY_H_
