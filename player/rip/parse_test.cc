// SPDX-License-Identifier: GPL-3.0-or-later
// Commands whose arguments run short: a short last argument is read with
// the digits that are there, a command missing more than that is dropped.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/play.h"

namespace glidebar::player {
namespace {

using testing::Play;

TEST(ShortArgumentTest, LastArgumentTakesTheDigitsThereAre) {
  const testing::PixelCase kCases[] = {
      {"one-digit colour", "!|cA|L00000A00\r\n", {{5, 0, 10}}},
      {"one-digit colour F", "!|cF|c0E|cF|L00000A00\r\n", {{5, 0, 15}}},
      {"one-digit fill colour", "!|S017|B00000505\r\n", {{3, 3, 7}}},
      {"one-digit fill colour, then more commands", "!|S014|B00000505|c02|L0A0A0K0A\r\n",
       {{3, 3, 4}, {15, 10, 2}}},
      {"one-digit last coordinate", "!|L00000A5\r\n", {{0, 0, 15}, {10, 5, 15}, {10, 0, 0}}},
      {"one-digit thickness", "!|=0000003|L0A0A1E0A\r\n", {{15, 11, 15}, {15, 12, 0}}},
      {"one-digit last point", "!|c0C|l0200000A5\r\n", {{10, 5, 12}, {0, 0, 12}}},
      // Whole arguments missing: the command does nothing.
      {"colour with no digits", "!|c0E|c|L00000A00\r\n", {{5, 0, 14}}},
      {"line missing a coordinate", "!|L00000A|X0505\r\n", {{10, 0, 0}, {5, 5, 15}}},
      {"fill style missing its colour", "!|S0104|S01|B00000505\r\n", {{3, 3, 4}}},
      {"bar short in two places", "!|S0104|B00001\r\n", {{0, 0, 0}, {1, 1, 0}}},
      {"bad digit in a short argument", "!|c0E|c-|L00000A00\r\n", {{5, 0, 14}}},
  };
  for (const testing::PixelCase& c : kCases) testing::ExpectPixels(Play(c.script)->screen, c);
}

}  // namespace
}  // namespace glidebar::player
