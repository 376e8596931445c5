// SPDX-License-Identifier: GPL-3.0-or-later
// What keys and host commands put on the line to a board.
#include "player/view/host_keys.h"

#include <gtest/gtest.h>

#include "player/view/display.h"

namespace glidebar::player {
namespace {

TEST(HostKeysTest, KeysAsAnAnsiBbsTerminalSendsThem) {
  const struct {
    int key;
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
