// SPDX-License-Identifier: GPL-3.0-or-later
// The screen as a PNG picture, in the colours of its palette.
#ifndef GLIDEBAR_PLAYER_PNG_WRITER_H_
#define GLIDEBAR_PLAYER_PNG_WRITER_H_

#include <string>

#include "player/screen.h"

namespace glidebar::player {

// Writes the screen as an RGB PNG, each pixel `scale` times larger; false
// (with the reason) when the file cannot be written.
bool WritePng(const std::string& path, const Screen& screen, int scale, std::string* error);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_PNG_WRITER_H_
