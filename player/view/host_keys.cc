// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/host_keys.h"

#include "player/view/display.h"

namespace glidebar::player {

std::string KeyBytes(int key) {
  // DEL as a key is a terminal's Backspace (its Delete key comes as a
  // sequence of its own): a board takes BS.
  if (key == 0x7F) return "\b";
  if (key >= 0 && key < 256) return std::string(1, static_cast<char>(key));
  if (key >= kKeyF1 && key < kKeyF1 + 4) return std::string("\x1bO") + static_cast<char>('P' + key - kKeyF1);
  // F5 to F12 as the VT220 numbers them, with the gaps it has.
  static constexpr const char* kFunction[] = {"15", "17", "18", "19", "20", "21", "23", "24"};
  if (key >= kKeyF1 + 4 && key < kKeyF1 + 12) return std::string("\x1b[") + kFunction[key - kKeyF1 - 4] + "~";
  switch (key) {
    case kKeyUp: return "\x1b[A";
    case kKeyDown: return "\x1b[B";
    case kKeyRight: return "\x1b[C";
    case kKeyLeft: return "\x1b[D";
    case kKeyHome: return "\x1b[H";
    case kKeyEnd: return "\x1b[K";
    case kKeyInsert: return "\x1b[@";
    case kKeyDelete: return "\x7f";
    case kKeyPageUp: return "\x1b[V";
    case kKeyPageDown: return "\x1b[U";
    default: return "";
  }
}

std::string HostCommandBytes(std::string_view command) {
  std::string out;
  out.reserve(command.size());
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if ((c != '^' && c != '`') || i + 1 == command.size()) {
      out += c;
      continue;
    }
    const char next = command[i + 1];
    const char upper = next >= 'a' && next <= 'z' ? static_cast<char>(next - 32) : next;
    if (next == c) {
      out += c;
    } else if (upper >= '@' && upper <= '_') {
      out += static_cast<char>(upper & 0x1F);
    } else {
      out += c;
      continue;
    }
    ++i;
  }
  return out;
}

}  // namespace glidebar::player
