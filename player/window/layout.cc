// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/window/layout.h"

#include <algorithm>

namespace glidebar::player {

int FittingScale(int width, int height, bool aspect) {
  int scale = 1;
  while (scale < kMostWindowScale) {
    const Geometry larger{scale + 1, aspect};
    if (larger.width() > width || larger.height() > height) break;
    ++scale;
  }
  return scale;
}

WindowLayout FitWindowLayout(int width, int height, bool aspect) {
  WindowLayout layout;
  layout.geometry = Geometry{FittingScale(width, height, aspect), aspect};
  layout.x = std::max(0, (width - layout.geometry.width()) / 2);
  layout.y = std::max(0, (height - layout.geometry.height()) / 2);
  return layout;
}

std::pair<int, int> WindowLayout::ScreenPixel(int wx, int wy) const {
  const int px = wx - x, py = wy - y;
  if (px < 0 || py < 0 || px >= geometry.width() || py >= geometry.height()) return {-1, -1};
  // The screen row whose picture rows hold py: the first guess from the
  // proportion, then put right against FirstRow's rounding.
  int row = static_cast<int>(static_cast<long>(py) * kHeight / geometry.height());
  while (row > 0 && geometry.FirstRow(row) > py) --row;
  while (row + 1 < kHeight && geometry.FirstRow(row + 1) <= py) ++row;
  return {px / geometry.scale, row};
}

}  // namespace glidebar::player
