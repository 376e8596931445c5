// SPDX-License-Identifier: GPL-3.0-or-later
// What keys and host commands put on the line to a board.
#include "player/view/host_keys.h"

#include <gtest/gtest.h>

#include "player/view/display.h"

namespace glidebar::player {
namespace {

// The keys sit on either side of the points where KeyBytes changes form. F1 + 3 is the last sent
// as ESC O and a letter ('P' + 3 = 'S'), F1 + 4 is entry 0 of the number table, F1 + 5 jumps to
// "17" as 16 is left out, and F1 + 12 is past the table.
TEST(HostKeysTest, KeysAsAnAnsiBbsTerminalSendsThem) {
  const struct {
    int key;
    // A std::string carries its length, so key 0 can be expected as one NUL byte; a C string would
    // compare as empty.
    std::string bytes;
  } kCases[] = {
      {'a', "a"},
      {'\r', "\r"},
      {8, "\b"},
      {27, "\x1b"},
      {0x7f, "\b"},
      {0x82, "\x82"},
      {0, std::string(1, '\0')},
      {kKeyUp, "\x1b[A"},
      {kKeyDown, "\x1b[B"},
      {kKeyRight, "\x1b[C"},
      {kKeyLeft, "\x1b[D"},
      {kKeyHome, "\x1b[H"},
      {kKeyEnd, "\x1b[K"},
      {kKeyInsert, "\x1b[@"},
      {kKeyDelete, "\x7f"},
      {kKeyPageUp, "\x1b[V"},
      {kKeyPageDown, "\x1b[U"},
      {kKeyF1, "\x1bOP"},
      {kKeyF1 + 3, "\x1bOS"},
      {kKeyF1 + 4, "\x1b[15~"},
      {kKeyF1 + 5, "\x1b[17~"},
      {kKeyF1 + 9, "\x1b[21~"},
      {kKeyF1 + 10, "\x1b[23~"},
      {kKeyF1 + 11, "\x1b[24~"},
      {kKeyF1 + 12, ""},
      {0x10020, ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(KeyBytes(c.key), c.bytes) << "key " << c.key;
}

// The modes a board turns on: characters as ever, the other keys as the
// mode sends them, and those the mode has no form for as in ANSI.
TEST(HostKeysTest, Vt102AndDoorwayModes) {
  // Doorway F10 is 0x3B + 9 = 0x44, while F12 comes from the second range, 0x85 + 1 = 0x86. VT-102
  // F10 is 'M' + 9 = 'V'; F11 and Delete have no letter there and fall through to the ANSI forms.
  const struct {
    KeyMode mode;
    int key;
    std::string bytes;
  } kCases[] = {
      {KeyMode::kVt102, 'a', "a"},
      {KeyMode::kVt102, kKeyF1, "\x1b[M"},
      {KeyMode::kVt102, kKeyF1 + 9, "\x1b[V"},
      {KeyMode::kVt102, kKeyF1 + 10, "\x1b[23~"},
      {KeyMode::kVt102, kKeyPageUp, "\x1b[I"},
      {KeyMode::kVt102, kKeyPageDown, "\x1b[G"},
      {KeyMode::kVt102, kKeyHome, "\x1b[H"},
      {KeyMode::kVt102, kKeyEnd, "\x1b[F"},
      {KeyMode::kVt102, kKeyInsert, "\x1b[L"},
      {KeyMode::kVt102, kKeyUp, "\x1b[A"},
      {KeyMode::kVt102, kKeyLeft, "\x1b[D"},
      {KeyMode::kVt102, kKeyDelete, "\x7f"},
      {KeyMode::kDoorway, 'a', "a"},
      {KeyMode::kDoorway, '\r', "\r"},
      {KeyMode::kDoorway, kKeyF1, std::string("\0\x3b", 2)},
      {KeyMode::kDoorway, kKeyF1 + 9, std::string("\0\x44", 2)},
      {KeyMode::kDoorway, kKeyF1 + 11, std::string("\0\x86", 2)},
      {KeyMode::kDoorway, kKeyUp, std::string("\0\x48", 2)},
      {KeyMode::kDoorway, kKeyLeft, std::string("\0\x4b", 2)},
      {KeyMode::kDoorway, kKeyDelete, std::string("\0\x53", 2)},
  };
  for (const auto& c : kCases) EXPECT_EQ(KeyBytes(c.key, c.mode), c.bytes) << "key " << c.key;
}

// "^m" is upper-cased to 0x4D and masked with 0x1F to give 0x0D. In "^1" and "`~" the second
// character lies outside '@' to '_', so both stay as written.
TEST(HostKeysTest, ControlsInHostCommands) {
  const struct {
    const char* command;
    std::string bytes;
  } kCases[] = {
      {"host command^M", "host command\r"}, {"^m`m^G`c", "\r\r\a\x03"}, {"^[[A", "\x1b[A"},
      {"^@x", std::string("\0x", 2)},       {"a^^b``c", "a^b`c"},       {"5^", "5^"},
      {"^1 `~ plain", "^1 `~ plain"},
  };
  for (const auto& c : kCases) EXPECT_EQ(HostCommandBytes(c.command), c.bytes) << c.command;
}

}  // namespace
}  // namespace glidebar::player
