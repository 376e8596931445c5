// SPDX-License-Identifier: GPL-3.0-or-later
// ripview's call to a board: the board's address read, the capture
// opened, the display opened, the connection made (a TCP board, or a local
// program on a terminal of its own) and the call played on the display;
// then what the call has to say, "ripview: BOARD: reason" on standard
// error once the display is given back.
#ifndef GLIDEBAR_PLAYER_RIPVIEW_CALL_H_
#define GLIDEBAR_PLAYER_RIPVIEW_CALL_H_

#include <string>

#include "player/ripview/options.h"

namespace glidebar::player {

// The columns and rows of the text window a call starts with, told to a
// program's terminal: 80 x 43 cells of 8 x 8 on 640 x 350.
inline constexpr int kCallColumns = 80;
inline constexpr int kCallRows = 43;
// How long a TCP connection is tried, in seconds.
inline constexpr double kConnectTimeout = 15;

// Makes the call `options` name (options.call); the exit status: 0 when the
// board hung up or the user ended the call, 1 when the call could not be
// made or failed, or there is nowhere to show it.
int RunCall(const ViewOptions& options, const std::string& installed_fonts_dir);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RIPVIEW_CALL_H_
