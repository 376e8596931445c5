// SPDX-License-Identifier: GPL-3.0-or-later
// Which graphics the terminal shows: what its environment says, what the
// terminal answers when asked, and the choice made of both.
//
// The terminal is asked for its primary device attributes last (every
// terminal answers them; a 4 among them means sixel graphics), after a
// kitty graphics query (answered only by terminals that have them), the
// size of its cells and window in pixels, whether it reports the mouse
// in pixels, and the largest sixel image it shows and its colour
// registers (XTSMGRAPHICS: xterm, as a VT340, shows no more than its
// maxGraphicSize, by default 1000 x 1000, and leaves a larger image
// blank or in pieces). The answers that come before the device attributes are all
// there will be. Inside tmux or screen only the multiplexer answers, and
// images do not pass through it: block symbols there, unless it answers
// that it shows sixel itself. The Linux console is asked only for its
// attributes, as it would print the other questions.
#ifndef GLIDEBAR_PLAYER_TERM_PROBE_H_
#define GLIDEBAR_PLAYER_TERM_PROBE_H_

#include <string>
#include <string_view>

#include "player/term/layout.h"

namespace glidebar::player {

enum class TermProtocol { kAuto, kKitty, kIterm, kSixel, kSymbols };

// The protocol's name as the options spell it: "kitty", "iterm", "sixel",
// "symbols" ("auto" for kAuto).
const char* ProtocolName(TermProtocol protocol);

// What the environment says of the terminal.
struct TermEnv {
  bool multiplexer = false;    // inside tmux or screen
  bool linux_console = false;  // TERM=linux
  // The terminal's name or program says it has these (from the terminal
  // database of the symbols library).
  bool kitty = false, iterm = false, sixel = false;
};

// What the terminal answered.
struct TermAnswers {
  bool attributes = false;                    // its device attributes came: nothing more will
  bool sixel = false;                         // they list sixel graphics
  bool kitty = false;                         // it answered the kitty graphics query
  bool pixel_mouse = false;                   // it knows mode 1016, the mouse in pixels
  int cell_width = 0, cell_height = 0;        // pixels of a cell, 0 unknown
  int window_width = 0, window_height = 0;    // pixels of its text area, 0 unknown
  int graphic_width = 0, graphic_height = 0;  // the largest sixel image it shows, 0 unknown
  int color_registers = 0;                    // its sixel colour registers, 0 unknown
};

// The largest sixel image a terminal that does not say is taken to show:
// the picture at its own size.
inline constexpr int kSixelWidthUntold = 640, kSixelHeightUntold = 350;

// The questions to send, for a terminal of `env`; `graphics_only` when the
// protocol is chosen already and only the cell's size, the mouse and the
// sixel image's limits matter.
std::string Questions(const TermEnv& env, bool graphics_only);
// Takes one reply (a whole sequence, as the input decoder gives it).
void TakeReply(std::string_view reply, TermAnswers* answers);

// The protocol to use: `forced` unless it is kAuto, else the best the
// terminal has, by its answers where it gave them, else by its
// environment.
TermProtocol ChooseProtocol(TermProtocol forced, const TermEnv& env, const TermAnswers& answers);

// The terminal's size from its cells (`cells`, as the kernel gives them)
// and, where the kernel gives no pixels, the pixels of a cell its answers
// give: a cell's size, or its window's shared among its cells. Bounded as
// the layout takes sizes, whatever the numbers.
TermSize SizeWithAnswers(const TermSize& cells, const TermAnswers& answers);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TERM_PROBE_H_
