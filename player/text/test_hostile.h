// SPDX-License-Identifier: GPL-3.0-or-later
// For tests: text a hostile script or file name may hold, each piece of
// it something a terminal obeys (a title or clipboard set, a line wiped or
// forged, the colours changed), and a check, independent of the code that
// makes text safe, that a terminal would obey nothing in some output.
#ifndef GLIDEBAR_PLAYER_TEXT_TEST_HOSTILE_H_
#define GLIDEBAR_PLAYER_TEXT_TEST_HOSTILE_H_

#include <string>
#include <string_view>
#include <vector>

namespace glidebar::testing {

struct Hostile {
  const char* what;
  std::string text;
};

inline const std::vector<Hostile>& HostileTexts() {
  static const std::vector<Hostile> kTexts = {
      {"OSC 52 (clipboard)", "\x1b]52;c;UFdORUQ=\a"},
      {"OSC 0 (title)", "\x1b]0;PWNED\a"},
      {"CSI SGR", "\x1b[41mred"},
      {"C1 CSI, a stray byte",
       "\x9b"
       "41m"},
      {"C1 CSI in UTF-8",
       "\xc2\x9b"
       "41m"},
      {"DCS", "\x1bPq#0\x1b\\"},
      {"BEL", "ring\a"},
      {"a forged line", "x\nripplay: fake.rip: all fine.gif"},
      {"lines wiped", "\x1b[1A\x1b[2K"},
      {"a lead byte and ESC", "\xc3\x1b[41m"},
      {"Latin-1", "caf\xe9"},
      {"DEL and CR", "a\x7f\rb"},
  };
  return kTexts;
}

// Whether a terminal would obey nothing in `out`: well-formed UTF-8 with
// no C0 control but TAB (and newline, with `lines`), no DEL and no C1.
inline bool Inert(std::string_view out, bool lines = false) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == 0x7F || (c < 0x20 && c != '\t' && !(lines && c == '\n'))) return false;
    if (c < 0x80) continue;
    const int extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    if (extra < 0 || i + extra >= out.size()) return false;
    if (c == 0xC2 && static_cast<unsigned char>(out[i + 1]) < 0xA0) return false;  // C1
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(out[i + k]) & 0xC0) != 0x80) return false;
    i += static_cast<std::size_t>(extra);
  }
  return true;
}

}  // namespace glidebar::testing

#endif  // GLIDEBAR_PLAYER_TEXT_TEST_HOSTILE_H_
