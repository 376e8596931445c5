// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/host_keys.h"

#include "player/view/display.h"

namespace glidebar::player {

namespace {

// The keys the VT-102 keyboard mode sends: "ESC [" and a letter.
char Vt102Letter(int key) {
  if (key >= kKeyF1 && key < kKeyF1 + 10) return static_cast<char>('M' + key - kKeyF1);
  switch (key) {
    case kKeyUp: return 'A';
    case kKeyDown: return 'B';
    case kKeyRight: return 'C';
    case kKeyLeft: return 'D';
    case kKeyHome: return 'H';
    case kKeyEnd: return 'F';
    case kKeyInsert: return 'L';
    case kKeyPageUp: return 'I';
    case kKeyPageDown: return 'G';
    default: return 0;
  }
}

// The PC's scan code of a key; 0 for none.
int ScanCode(int key) {
  if (key >= kKeyF1 && key < kKeyF1 + 10) return 0x3B + key - kKeyF1;
  if (key == kKeyF1 + 10 || key == kKeyF1 + 11) return 0x85 + key - kKeyF1 - 10;
  switch (key) {
    case kKeyHome: return 0x47;
    case kKeyUp: return 0x48;
    case kKeyPageUp: return 0x49;
    case kKeyLeft: return 0x4B;
    case kKeyRight: return 0x4D;
    case kKeyEnd: return 0x4F;
    case kKeyDown: return 0x50;
    case kKeyPageDown: return 0x51;
    case kKeyInsert: return 0x52;
    case kKeyDelete: return 0x53;
    default: return 0;
  }
}

}  // namespace

std::string KeyBytes(int key, KeyMode mode) {
  if (mode == KeyMode::kDoorway && ScanCode(key) != 0) return std::string(1, '\0') + static_cast<char>(ScanCode(key));
  if (mode == KeyMode::kVt102 && Vt102Letter(key) != 0) return std::string("\x1b[") + Vt102Letter(key);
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
