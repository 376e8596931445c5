// SPDX-License-Identifier: GPL-3.0-or-later
// The size of the pictures ripplay writes: each screen pixel `scale` times
// larger and, for the 4:3 screen the terminal was seen on, the 350 rows
// stretched to 480 by repeating rows evenly.
#ifndef GLIDEBAR_PLAYER_PICTURE_GEOMETRY_H_
#define GLIDEBAR_PLAYER_PICTURE_GEOMETRY_H_

#include "player/raster/screen.h"

namespace glidebar::player {

// The rows of the screen as a 4:3 monitor shows them at 640 wide.
inline constexpr int kAspectHeight = 480;

struct Geometry {
  int scale = 1;        // 1 to 8
  bool aspect = false;  // 480 rows a screen instead of 350

  int width() const { return kWidth * scale; }
  int height() const { return (aspect ? kAspectHeight : kHeight) * scale; }
  // The first picture row that shows screen row y; FirstRow(kHeight) is
  // height(), so screen row y fills rows FirstRow(y) to FirstRow(y + 1) - 1.
  int FirstRow(int y) const {
    if (!aspect) return y * scale;
    return (y * height() + kHeight - 1) / kHeight;
  }
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_PICTURE_GEOMETRY_H_
