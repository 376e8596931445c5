// SPDX-License-Identifier: GPL-3.0-or-later
// Test helper: stroked font files (.CHR) of a test's own making, laid out
// as Borland's are (the stroke header at 0x80).
#ifndef GLIDEBAR_PLAYER_TEXT_TEST_CHR_H_
#define GLIDEBAR_PLAYER_TEXT_TEST_CHR_H_

#include <string>
#include <vector>

namespace glidebar::player::testing {

// One stroke byte pair: 'M' moves the pen, 'D' draws, 'S' is a scan mark.
struct ChrOp {
  char kind;
  int x, y;
};

struct ChrGlyph {
  int width = 0;
  std::vector<ChrOp> ops;
  int same_as = -1;  // >= 0: shares that earlier glyph's stroke list
};

// Where the fields of a BuildChr file lie, for tests that break them.
inline constexpr std::size_t kChrHeaderSizeAt = 11;  // after "PK\b\b", "Test\r\n", 0x1A
inline constexpr std::size_t kChrDataSizeAt = kChrHeaderSizeAt + 6;
inline constexpr std::size_t kChrStrokeHeader = 0x80;
inline constexpr std::size_t kChrOffsets = kChrStrokeHeader + 16;

inline void PutU16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}

// A .CHR file holding `glyphs` for the codes from `first` on.
inline std::string BuildChr(int first, const std::vector<ChrGlyph>& glyphs, int top, int bottom,
                            const std::string& name = "TEST") {
  const std::size_t n = glyphs.size();
  std::string strokes;
  std::vector<unsigned> offsets;
  for (const ChrGlyph& g : glyphs) {
    if (g.same_as >= 0) {
      offsets.push_back(offsets[static_cast<std::size_t>(g.same_as)]);
      continue;
    }
    offsets.push_back(static_cast<unsigned>(strokes.size()));
    for (const ChrOp& op : g.ops) {
      const int bit1 = op.kind == 'S' ? 0 : 0x80, bit2 = op.kind == 'M' ? 0 : 0x80;
      strokes += static_cast<char>(bit1 | (op.x & 0x7F));
      strokes += static_cast<char>(bit2 | (op.y & 0x7F));
    }
    strokes += std::string(2, '\0');
  }
  std::string data(16, '\0');
  data[0] = '+';
  PutU16(data, 1, static_cast<unsigned>(n));
  data[4] = static_cast<char>(first);
  PutU16(data, 5, static_cast<unsigned>(16 + 3 * n));
  data[8] = static_cast<char>(top);
  data[9] = 0;
  data[10] = static_cast<char>(bottom);
  data.replace(11, 4, (name + "    ").substr(0, 4));
  for (unsigned o : offsets) data += std::string{static_cast<char>(o & 0xFF), static_cast<char>(o >> 8)};
  for (const ChrGlyph& g : glyphs) data += static_cast<char>(g.width);
  data += strokes;

  std::string file = std::string("PK\x08\x08", 4) + "Test\r\n" + '\x1A';
  file += std::string(2, '\0');  // header size
  file += (name + "    ").substr(0, 4);
  file += std::string(2, '\0');  // data size
  file += std::string{1, 0};     // version 1.0
  PutU16(file, kChrHeaderSizeAt, static_cast<unsigned>(kChrStrokeHeader));
  PutU16(file, kChrDataSizeAt, static_cast<unsigned>(data.size()));
  file.resize(kChrStrokeHeader, '\0');
  return file + data;
}

}  // namespace glidebar::player::testing

#endif  // GLIDEBAR_PLAYER_TEXT_TEST_CHR_H_
