// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/text/stroke_font.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <utility>

namespace glidebar::player {

// Bounds-checked little-endian reads over the file's bytes.
class StrokeFont::Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}
  std::size_t size() const { return data_.size(); }
  // Compares n with the bytes that remain, so at + n is never computed and cannot wrap round for a
  // huge n.
  bool Has(std::size_t at, std::size_t n) const { return at <= data_.size() && n <= data_.size() - at; }
  // Unchecked, like the other reads: the caller must have established the range with Has or an
  // equivalent comparison first.
  unsigned U8(std::size_t at) const { return static_cast<unsigned char>(data_[at]); }
  int S8(std::size_t at) const { return static_cast<signed char>(data_[at]); }
  unsigned U16(std::size_t at) const { return U8(at) | U8(at + 1) << 8; }
  std::string_view View(std::size_t at, std::size_t n) const { return data_.substr(at, n); }

 private:
  std::string_view data_;
};

namespace {

constexpr std::size_t kDescriptionReach = 256;  // the 0x1A lies within the first 256 bytes
constexpr std::size_t kStrokeHeaderSize = 16;

// The seven-bit two's complement coordinate in the low bits of a byte.
int Coordinate(unsigned byte) {
  // The upper half of the seven-bit range is negative: 0x3F gives 63, 0x40 gives -64 and 0x7F
  // gives -1.
  int v = static_cast<int>(byte & 0x7F);
  return v >= 0x40 ? v - 0x80 : v;
}

// Returns nullopt so that Parse can set the reason and leave in one statement; a null `reason`
// just drops the text.
std::nullopt_t Refuse(std::string* reason, std::string why) {
  if (reason) *reason = std::move(why);
  return std::nullopt;
}

}  // namespace

std::span<const StrokePoint> StrokeFont::Strokes(unsigned char c) const {
  // An absent character has begin and count 0, which gives an empty span. The span points into
  // points_, so it must not outlive the font.
  return std::span<const StrokePoint>(points_).subspan(begin_[c], count_[c]);
}

// Appends to points_ as it goes, so a false return leaves a partial list behind; Parse then drops
// the whole font.
bool StrokeFont::ReadStrokes(const Bytes& in, std::size_t at, std::size_t end) {
  for (;; at += 2) {
    // Has keeps the read inside the file, the second test inside the font's data, which may end
    // earlier. A list that starts past `end` fails here on its first pass.
    if (!in.Has(at, 2) || at + 2 > end) return false;
    const unsigned a = in.U8(at), b = in.U8(at + 1);
    const bool op1 = a & 0x80, op2 = b & 0x80;
    // Only the two top bits decide this; the low bits of an end mark are ignored.
    if (!op1 && !op2) return true;  // end of the character
    if (!op1) continue;             // a scan mark for filling: nothing to draw
    points_.push_back({Coordinate(a), Coordinate(b), op2});
  }
}

// The count is tested first, so the length is only summed over a list of at most kMostPoints
// points.
std::string StrokeFont::TooHeavy(std::size_t begin, std::size_t count) const {
  if (count > kMostPoints) {
    return std::to_string(count) + " points of strokes, more than the " + std::to_string(kMostPoints) +
           " a character may hold";
  }
  // The pen starts at the character's origin.
  long ink = 0;
  int x = 0, y = 0;
  for (std::size_t i = begin; i < begin + count; ++i) {
    const StrokePoint& p = points_[i];
    if (p.draw) ink += std::max(std::abs(p.x - x), std::abs(p.y - y));
    x = p.x;
    y = p.y;
  }
  if (ink <= kMostInk) return "";
  return "strokes " + std::to_string(ink) + " units long, more than the " + std::to_string(kMostInk) +
         " a character may draw";
}

StrokeFont StrokeFont::Make(std::string name, int top, int bottom, int first, std::span<const Glyph> glyphs) {
  StrokeFont font;
  font.name_ = std::move(name);
  font.top_ = top;
  font.bottom_ = bottom;
  // Codes stop at 255 because the per-character arrays have 256 entries. The baseline is not set
  // here and stays 0.
  for (std::size_t i = 0; i < glyphs.size() && first + i < 256; ++i) {
    const std::size_t c = first + i;
    font.has_[c] = true;
    font.widths_[c] = static_cast<std::uint8_t>(std::clamp(glyphs[i].width, 0, 255));
    font.begin_[c] = static_cast<std::uint32_t>(font.points_.size());
    font.count_[c] = static_cast<std::uint32_t>(glyphs[i].points.size());
    // Taken by value, so clamping leaves the caller's glyphs as they were.
    for (StrokePoint p : glyphs[i].points) {
      p.x = std::clamp(p.x, -128, 127);
      p.y = std::clamp(p.y, -128, 127);
      font.points_.push_back(p);
    }
  }
  return font;
}

std::optional<StrokeFont> StrokeFont::Parse(std::string_view data, std::string* reason) {
  const Bytes in(data);
  if (!in.Has(0, 4) || in.View(0, 4) != std::string_view("PK\x08\x08", 4)) {
    return Refuse(reason, "not a stroked font (no PK 08 08 signature)");
  }
  // The search starts after the four signature bytes, and substr shortens itself for a file under
  // 256 bytes.
  const std::size_t eof_mark = data.substr(0, kDescriptionReach).find('\x1A', 4);
  if (eof_mark == std::string_view::npos) {
    return Refuse(reason, "no end of the description within its first 256 bytes");
  }
  // Header size, internal name, data size, versions.
  const std::size_t info = eof_mark + 1;
  // Ten bytes: two of header size, four of name, two of data size and two of versions. The reads
  // at info + 0 to info + 7 rely on this check.
  if (!in.Has(info, 10)) {
    return Refuse(reason, "truncated in the file header");
  }
  const std::size_t header = in.U16(info);
  const std::size_t data_size = in.U16(info + 6);
  // With the 0x1A at 10, info is 11 and the header size must be at least 21, or the stroke header
  // would overlap these fields.
  if (header < info + 10) {
    return Refuse(reason, "header size " + std::to_string(header) + " ends inside the header");
  }
  // The minimum of 16 bytes is what lets the stroke header's fields, up to header + 10, be read
  // below without further checks.
  if (!in.Has(header, data_size) || data_size < kStrokeHeaderSize) {
    return Refuse(reason, "truncated: " + std::to_string(data_size) + " bytes of font data at " +
                              std::to_string(header) + " in a file of " + std::to_string(in.size()));
  }
  // Nothing past the font's data is read, even if the file goes on.
  const std::size_t end = header + data_size;
  if (in.U8(header) != '+') {
    return Refuse(reason, "not a stroke header ('+') at " + std::to_string(header));
  }
  const std::size_t count = in.U16(header + 1);
  const std::size_t first = in.U8(header + 4);
  const std::size_t strokes = header + in.U16(header + 5);
  // Keeps every code below 256, the size of the arrays: 3 characters from code 254 make 257 and
  // are refused.
  if (count == 0 || first + count > 256) {
    return Refuse(reason,
                  std::to_string(count) + " characters from code " + std::to_string(first) + " do not fit 0 to 255");
  }
  const std::size_t offsets = header + kStrokeHeaderSize;
  const std::size_t widths = offsets + 2 * count;
  // For 3 characters the offsets start at header + 16, the widths at + 22, and the strokes may
  // start at + 25 at the earliest. Passing this puts both tables inside the data, so the loop
  // reads them unchecked.
  if (widths + count > strokes || strokes > end) {
    return Refuse(reason, "stroke data offset " + std::to_string(strokes - header) + " overlaps the tables or the end");
  }

  StrokeFont font;
  font.top_ = in.S8(header + 8);
  font.baseline_ = in.S8(header + 9);
  font.bottom_ = in.S8(header + 10);
  // At most four bytes, fewer when a zero byte comes first.
  for (std::size_t i = 2; i < 6 && in.U8(info + i) != 0; ++i) font.name_ += static_cast<char>(in.U8(info + i));
  // Each stroke list is read once, however many characters share it, so
  // the points never outnumber the data's bytes.
  std::map<std::size_t, std::pair<std::uint32_t, std::uint32_t>> lists;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t c = first + i;
    font.has_[c] = true;
    font.widths_[c] = static_cast<std::uint8_t>(in.U8(widths + i));
    // Not checked here: an offset may point beyond the data, and ReadStrokes refuses it.
    const std::size_t start = strokes + in.U16(offsets + 2 * i);
    // A new entry starts as {0, 0} and is filled in below; a start seen before reuses the range
    // already read and weighed.
    auto [list, fresh] = lists.try_emplace(start);
    if (fresh) {
      const auto begin = static_cast<std::uint32_t>(font.points_.size());
      if (!font.ReadStrokes(in, start, end)) {
        return Refuse(reason, "the strokes of character " + std::to_string(c) + " run past the end of the data");
      }
      list->second = {begin, static_cast<std::uint32_t>(font.points_.size()) - begin};
      const std::string heavy = font.TooHeavy(list->second.first, list->second.second);
      if (!heavy.empty()) return Refuse(reason, "character " + std::to_string(c) + " has " + heavy);
    }
    font.begin_[c] = list->second.first;
    font.count_[c] = list->second.second;
  }
  return font;
}

}  // namespace glidebar::player
