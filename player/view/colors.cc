// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/colors.h"

namespace glidebar::player {

std::array<std::uint32_t, 16> PaletteArgb(const Screen& screen) {
  std::array<std::uint32_t, 16> argb{};
  for (int i = 0; i < 16; ++i) {
    const Rgb c = MasterColor(screen.palette()[static_cast<std::size_t>(i)]);
    // Red sits in the high colour byte: brown, AA 55 00, becomes 0xFFAA5500.
    argb[static_cast<std::size_t>(i)] = 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
  }
  return argb;
}

void ToRgba(const Screen& screen, const Rect& r, std::uint8_t* out, std::ptrdiff_t stride) {
  // The palette is translated once, so each pixel costs only a lookup; its colour number must be
  // below 16.
  std::array<std::array<std::uint8_t, 4>, 16> rgba{};
  for (int i = 0; i < 16; ++i) {
    const Rgb c = MasterColor(screen.palette()[static_cast<std::size_t>(i)]);
    rgba[static_cast<std::size_t>(i)] = {c.r, c.g, c.b, 0xFF};
  }
  // Both corners are inclusive. `out` moves by the stride while `to` restarts from it, so spare
  // bytes between rows stay untouched.
  for (int y = r.y0; y <= r.y1; ++y, out += stride) {
    const std::uint8_t* row = screen.Row(y);
    std::uint8_t* to = out;
    for (int x = r.x0; x <= r.x1; ++x, to += 4) {
      const auto& c = rgba[row[x]];
      to[0] = c[0], to[1] = c[1], to[2] = c[2], to[3] = c[3];
    }
  }
}

}  // namespace glidebar::player
