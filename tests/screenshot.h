// SPDX-License-Identifier: GPL-3.0-or-later
// Test helper: whether a screenshot holds a picture, pixel for pixel,
// wherever it lies.
#ifndef GLIDEBAR_TESTS_SCREENSHOT_H_
#define GLIDEBAR_TESTS_SCREENSHOT_H_

#include <algorithm>
#include <cstddef>

#include "tests/play.h"

namespace glidebar::player::testing {

// The picture `part` lies in `whole` with its corner at (x, y).
inline bool HoldsAt(const RgbPicture& whole, const RgbPicture& part, int x, int y) {
  if (x + part.width > whole.width || y + part.height > whole.height) return false;
  for (int row = 0; row < part.height; ++row) {
    const auto* a = &whole.rgb[(static_cast<std::size_t>(y + row) * whole.width + x) * 3];
    const auto* b = &part.rgb[static_cast<std::size_t>(row) * part.width * 3];
    if (!std::equal(b, b + part.width * 3, a)) return false;
  }
  return true;
}

// Somewhere: each place where the part's first pixel that is not black
// lies on the same colour is tried.
inline bool Holds(const RgbPicture& whole, const RgbPicture& part) {
  std::size_t key = 0;
  while (key + 3 <= part.rgb.size() && part.rgb[key] == 0 && part.rgb[key + 1] == 0 && part.rgb[key + 2] == 0) key += 3;
  if (key == part.rgb.size()) key = 0;
  const int kx = static_cast<int>(key / 3) % part.width, ky = static_cast<int>(key / 3) / part.width;
  for (int y = 0; y + part.height <= whole.height; ++y) {
    for (int x = 0; x + part.width <= whole.width; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y + ky) * whole.width + x + kx) * 3;
      if (std::equal(&part.rgb[key], &part.rgb[key] + 3, &whole.rgb[at]) && HoldsAt(whole, part, x, y)) return true;
    }
  }
  return false;
}

}  // namespace glidebar::player::testing

#endif  // GLIDEBAR_TESTS_SCREENSHOT_H_
