// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a stroked font file (.CHR): the reader refuses what is
// broken with a reason and never reads out of bounds, and a font it
// accepts holds no more points than its bytes could describe, and no
// character heavier than a font's may be.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "player/text/stroke_font.h"

using namespace glidebar::player;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string reason;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<StrokeFont> font = StrokeFont::Parse(bytes, &reason);
  if (!font) {
    if (reason.empty()) std::abort();
    return 0;
  }
  std::size_t points = 0;
  for (int c = 0; c < 256; ++c) {
    const auto strokes = font->Strokes(static_cast<unsigned char>(c));
    long ink = 0;
    int x = 0, y = 0;
    for (const StrokePoint& p : strokes) {
      if (p.x < -64 || p.x > 63 || p.y < -64 || p.y > 63) std::abort();
      if (p.draw) ink += std::max(std::abs(p.x - x), std::abs(p.y - y));
      x = p.x, y = p.y;
    }
    if (strokes.size() > static_cast<std::size_t>(kMostPoints) || ink > kMostInk) std::abort();
    points += strokes.size();
  }
  // Shared stroke lists are counted once per character here.
  if (points > 256 * (size / 2)) std::abort();
  return 0;
}
