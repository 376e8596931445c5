// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/text/hershey_fonts.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace glidebar::player {
namespace {

// One built-in font as packed text. Each of the 95 strings is one character, in code order from
// kHersheyFirst, so a string's place in the array decides which character it draws. Build decodes
// them all.
struct HersheyDesign {
  const char* name;
  int top, bottom;
  std::array<std::string_view, 95> glyphs;
};

#include "player/text/hershey_fonts.inc"

constexpr int kFonts = sizeof kHersheyDesigns / sizeof kHersheyDesigns[0];

// A glyph's string: its advance, then (x, y) pairs; a space lifts the pen.
StrokeFont::Glyph Decode(std::string_view text) {
  StrokeFont::Glyph glyph;
  if (text.empty()) return glyph;
  // Numbers are stored as single characters shifted by kHersheyOffset.
  glyph.width = text[0] - kHersheyOffset;
  bool draw = false;
  for (std::size_t i = 1; i < text.size();) {
    if (text[i] == ' ') {
      draw = false;
      ++i;
      continue;
    }
    // An x without its y ends the glyph instead of reading past the string.
    if (i + 1 >= text.size()) break;
    glyph.points.push_back({text[i] - kHersheyOffset, text[i + 1] - kHersheyOffset, draw});
    // The first point after a space or at the start is a move; those following are lines.
    draw = true;
    i += 2;
  }
  return glyph;
}

StrokeFont Build(const HersheyDesign& design) {
  std::vector<StrokeFont::Glyph> glyphs;
  for (std::string_view text : design.glyphs) glyphs.push_back(Decode(text));
  return StrokeFont::Make(design.name, design.top, design.bottom, kHersheyFirst, glyphs);
}

}  // namespace

const StrokeFont& HersheyFont(int font) {
  // Built once, on the first call; the returned reference stays valid afterwards.
  static const std::array<StrokeFont, kFonts> fonts = [] {
    std::array<StrokeFont, kFonts> built;
    for (int i = 0; i < kFonts; ++i) built[i] = Build(kHersheyDesigns[i]);
    return built;
  }();
  return fonts[std::clamp(font, 1, kFonts) - 1];
}

}  // namespace glidebar::player
