// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 437 as Unicode: each byte the glyph the PC shows for it, and
// each glyph (and each character drawn alike) back to its byte.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "player/text/cp437.h"

namespace glidebar::player {
namespace {

TEST(Cp437Test, BytesAsTheirGlyphs) {
  struct Case {
    std::string bytes, utf8;
  };
  const Case kCases[] = {
      {"ACiD 1995", "ACiD 1995"},
      {std::string("\0", 1), " "},
      {"\x01\x02\x0D\x1A\x1B\x7F", "☺☻♪→←⌂"},
      {"\x80\x81\x82\x9B\x9E\x9F", "Çüé¢₧ƒ"},
      {"\xB0\xB1\xB2\xDB\xDC\xDF", "░▒▓█▄▀"},
      {"\xC9\xCD\xBB\xC8\xBC\xBA", "╔═╗╚╝║"},
      {"\xE0\xE1\xE3\xEC\xF8\xFB\xFD\xFE", "αßπ∞°√²■"},
      {"\xFF", "\u00A0"},
  };
  for (const Case& c : kCases) EXPECT_EQ(Cp437ToUtf8(c.bytes), c.utf8) << c.utf8;
}

// Text read from a file is shown on terminals: no byte may come out as a
// control character, and no two bytes as one character.
TEST(Cp437Test, NoControlCharactersAndEveryGlyphItsOwn) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t c = Cp437ToUnicode(static_cast<unsigned char>(b));
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << "byte " << b;
    if (b != 0 && b != 0x20) {
      EXPECT_TRUE(seen.insert(c).second) << "byte " << b;
    }
  }
}

// Every glyph leads back to its byte, but the blank of 0, which is the
// space of 32.
TEST(Cp437Test, EveryGlyphBackToItsByte) {
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(b))), b == 0 ? 32 : b) << "byte " << b;
}

TEST(Cp437Test, CharactersBackToBytes) {
  struct Case {
    char32_t c;
    int code, typed;  // UnicodeToCp437, TypedCp437
  };
  const Case kCases[] = {
      {U'q', 'q', 'q'},        {U' ', 32, 32}, {U'\u00DF', 0xE1, 0xE1},  // ß
      {U'\u03B2', 0xE1, 0xE1},                                           // β, drawn as the same glyph
      {U'\u2588', 0xDB, 0xDB},                                           // █
      {U'\u00A0', 0xFF, 0xFF},                                           // the no-break space
      {U'\r', -1, '\r'},     // a control code is no glyph, but typed it is itself
      {U'\u2665', 3, -1},    // ♥: typed, not the Ctrl-C of 3
      {U'\u2190', 27, -1},   // ←: typed, not Esc
      {U'\u2302', 127, -1},  // ⌂
      {U'\u0080', -1, -1},   // a C1 control code
      {U'\u20AC', -1, -1},   // €, which code page 437 lacks
      {U'\U0001F600', -1, -1},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(UnicodeToCp437(c.c), c.code) << static_cast<long>(c.c);
    EXPECT_EQ(TypedCp437(c.c), c.typed) << static_cast<long>(c.c);
  }
  for (int b = 128; b < 256; ++b)
    EXPECT_EQ(TypedCp437(Cp437ToUnicode(static_cast<unsigned char>(b))), b) << "byte " << b;
}

TEST(Cp437Test, Utf8OfEachLength) {
  struct Case {
    char32_t c;
    std::string utf8;
  };
  const Case kCases[] = {
      {U'A', "A"}, {U'\u00E9', "\xC3\xA9"}, {U'\u2592', "\xE2\x96\x92"}, {U'\U0001F600', "\xF0\x9F\x98\x80"}};
  for (const Case& c : kCases) {
    std::string out;
    AppendUtf8(c.c, out);
    EXPECT_EQ(out, c.utf8) << static_cast<long>(c.c);
  }
}

}  // namespace
}  // namespace glidebar::player
