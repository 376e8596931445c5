// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/text/safe_text.h"

namespace glidebar::player {
namespace {

// Walks UTF-8 one character at a time: NextCharacter moves the index, and TerminalSafe then
// copies, doubles or hex-escapes exactly the bytes it passed.
void AppendHex(unsigned char byte, std::string& out) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

}  // namespace

char32_t NextCharacter(std::string_view s, std::size_t& i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned lead = b(i);
  const int extra = lead < 0x80                   ? 0
                    : lead >= 0xC2 && lead < 0xE0 ? 1
                    : lead >= 0xE0 && lead < 0xF0 ? 2
                    : lead >= 0xF0 && lead < 0xF5 ? 3
                                                  : -1;
  // Stepping before the checks leaves `i` one past the lead on failure, so the caller's loop still
  // advances and the next byte is decoded afresh.
  ++i;
  if (extra == 0) return lead;
  if (extra < 0 || i + extra > s.size()) return kNotUtf8;
  // Keeps the lead's payload bits: masks 0x1F, 0x0F and 0x07 for 1, 2 and 3 extra bytes.
  char32_t c = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return kNotUtf8;
    c = c << 6 | (b(i + k) & 0x3F);
  }
  constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  // The lead alone cannot rule these out: E0 80 AF decodes to 0x2F, below 0x800.
  if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return kNotUtf8;
  i += extra;
  return c;
}

std::string TerminalSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = NextCharacter(text, i);
    const bool control = (c < 0x20 && c != '\t') || (c >= 0x7F && c < 0xA0) || c == kNotUtf8;
    if (control) {
      // Works from the source bytes, not `c`, which for kNotUtf8 no longer holds the byte.
      for (std::size_t k = start; k < i; ++k) AppendHex(static_cast<unsigned char>(text[k]), out);
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out.append(text, start, i - start);
    }
  }
  return out;
}

}  // namespace glidebar::player
