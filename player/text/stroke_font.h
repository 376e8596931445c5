// SPDX-License-Identifier: GPL-3.0-or-later
// A stroked font in the BGI's .CHR format: for each character, a list of
// pen moves and lines on a small grid, and how far the character advances.
//
// The file starts with "PK\x08\x08", a description ending in byte 0x1A,
// then a header giving the size of the header block; the stroke header sits
// at that size: "+", the number of characters, the first character's code,
// the offset of the stroke data, and the font's heights above and below its
// baseline. Then come one 16-bit offset and one width per character, and
// the stroke data: two bytes a point, the top bit of each byte an opcode
// bit, the low seven bits a signed coordinate, y growing upward.
//
// Every offset and count of a file is checked before it is used: a broken
// file is refused with the reason, never read out of bounds. So is a file
// whose characters are heavier than any real font's (kMostPoints,
// kMostInk), as drawing one costs a pass over its strokes and a text
// command may draw a character for every byte it holds.
#ifndef GLIDEBAR_PLAYER_TEXT_STROKE_FONT_H_
#define GLIDEBAR_PLAYER_TEXT_STROKE_FONT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glidebar::player {

// One point of a character's strokes, relative to its origin on the
// baseline, y upward, each coordinate within -128 to 127 (a file's within
// -64 to 63): the pen moves there, or draws a line there from the point
// before.
struct StrokePoint {
  int x = 0, y = 0;
  bool draw = false;
  bool operator==(const StrokePoint&) const = default;
};

// The most a character of a font file may hold: points of its strokes,
// and units of their length (each line counted by its longer side). The
// heaviest character of Borland's ten fonts, the shade of BOLD.CHR (code
// 178), has 433 points and 1,537 units.
inline constexpr int kMostPoints = 512;
inline constexpr int kMostInk = 2048;

class StrokeFont {
 public:
  // The font in `bytes`, or nothing with `*reason` saying what is wrong
  // with them (reason may be null).
  static std::optional<StrokeFont> Parse(std::string_view bytes, std::string* reason);

  // A font of the given glyphs, for codes `first` on (those past 255 are
  // left out), coordinates taken to within -128 to 127; for fonts built
  // into the player.
  struct Glyph {
    int width = 0;
    std::vector<StrokePoint> points;
  };
  static StrokeFont Make(std::string name, int top, int bottom, int first, std::span<const Glyph> glyphs);

  // The strokes of `c`, empty for a character the font does not have.
  std::span<const StrokePoint> Strokes(unsigned char c) const;
  // How far `c` moves the pen on, in the font's units; 0 when it is absent.
  int Width(unsigned char c) const { return widths_[c]; }
  bool Has(unsigned char c) const { return has_[c]; }

  // Heights from the characters' origin, in the font's units, y upward: to
  // the top of a capital, to the baseline (0 in Borland's fonts) and to the
  // bottom of a descender.
  int top() const { return top_; }
  int baseline() const { return baseline_; }
  int bottom() const { return bottom_; }
  // The internal name from the file header ("TRIP" in TRIP.CHR).
  const std::string& name() const { return name_; }

 private:
  class Bytes;
  // Reads the points of one stroke list from `at` up to its end mark,
  // within [0, end); false when the list runs past `end`.
  bool ReadStrokes(const Bytes& in, std::size_t at, std::size_t end);
  // Why the `count` points from points_[begin] are more than a character
  // may hold; "" when they are not.
  std::string TooHeavy(std::size_t begin, std::size_t count) const;

  // Character c's points are the count_[c] points from points_[begin_[c]];
  // characters that share a stroke list share the points.
  std::vector<StrokePoint> points_;
  std::array<std::uint32_t, 256> begin_{}, count_{};
  std::array<std::uint8_t, 256> widths_{};
  std::array<bool, 256> has_{};
  int top_ = 0, baseline_ = 0, bottom_ = 0;
  std::string name_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TEXT_STROKE_FONT_H_
