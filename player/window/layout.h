// SPDX-License-Identifier: GPL-3.0-or-later
// Where the picture lies in a window: each screen pixel a whole number of
// window pixels wide and high (rows repeated evenly for the 4:3 aspect, as
// ripplay's pictures do), as large as fits, in the middle; and back from a
// window pixel to the screen pixel under it.
#ifndef GLIDEBAR_PLAYER_WINDOW_LAYOUT_H_
#define GLIDEBAR_PLAYER_WINDOW_LAYOUT_H_

#include <utility>

#include "player/picture/geometry.h"

namespace glidebar::player {

// The largest scale can take in a window; a wall of monitors, not more.
inline constexpr int kMostWindowScale = 16;

// The largest scale (1 to kMostWindowScale) at which the picture fits in
// `width` x `height`; 1 when not even that does.
int FittingScale(int width, int height, bool aspect);

struct WindowLayout {
  Geometry geometry;  // the picture's scale and aspect
  int x = 0, y = 0;   // its upper-left corner in the window

  // The screen pixel under window pixel (wx, wy); {-1, -1} off the picture.
  std::pair<int, int> ScreenPixel(int wx, int wy) const;
};

// The picture at its fitting scale, centred in `width` x `height` (at the
// corner when it is larger than the window).
WindowLayout FitWindowLayout(int width, int height, bool aspect);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_WINDOW_LAYOUT_H_
