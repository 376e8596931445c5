// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a stroked font file (.CHR): the reader refuses what is
// broken with a reason and never reads out of bounds, and a font it
// accepts holds no more points than its bytes could describe.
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
    for (const StrokePoint& p : font->Strokes(static_cast<unsigned char>(c))) {
      if (p.x < -64 || p.x > 63 || p.y < -64 || p.y > 63) std::abort();
    }
    points += font->Strokes(static_cast<unsigned char>(c)).size();
  }
  // Shared stroke lists are counted once per character here.
  if (points > 256 * (size / 2)) std::abort();
  return 0;
}
