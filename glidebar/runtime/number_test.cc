// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/fake_run.h"

namespace glidebar::runtime {
namespace {

using testing::ErrorOf;

TEST(ReadNumberTest, Words) {
  struct Case {
    std::string word;
    double value;
  };
  const Case kCases[] = {
      {"20", 20},
      {"-3", -3},
      {"+7", 7},
      {"4.5", 4.5},
      {".5", 0.5},
      {"5.", 5},
      {"2.55", 2.55},
      {"1E1", 10},
      {"2D1", 20},
      {"25E-1", 2.5},
      {"1E", 1},
      {"1E+", 1},
      {"12ABC", 12},
      {"7-2", 7},
      {"1,5", 1},
      {"1.2.3", 1.2},
      {"--5", 0},
      {"-0", 0},
      {"", 0},
      {"ABC", 0},
      {"2\t0", 20},
      {" - 5 . 5", -5.5},
      {"1 E 2", 100},
      {"123456789012345678901", 123456789012345678000.0},
      {"0.000123456789012345678901", 0.000123456789012345678},
      {"&H14", 20},
      {"&O24", 20},
      {"&24", 20},
      {"&8", 0},
      {"&H1G", 1},
      {"&H-14", -20},
      {"&HFFFF", -1},
      {"&HFFFF&", 65535},
      {"&HFFFF%", -1},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&H80000000&", 0},
      {"&H", 0},
      {"&O", 0},
      {"&", 0},
      {"&h1f", 31},
      {"&H 1", 0},
      {"20%", 20},
      {"20!", 20},
      {"20#", 20},
      {"20&", 20},
      {"20 %", 20},
      {"32767%", 32767},
      {"-32768%", -32768},
      {"2147483647&", 2147483647},
      {"1E-400", 0},
      {"3.4E38", 3.4e38},
      {"1E308", 1e308},
      {"4.9E-324", 4.9e-324},
  };
  for (const Case& c : kCases) {
    NumberResult r = ReadNumber(c.word);
    if (c.word == "&H80000000&") {
      EXPECT_EQ(r.error, 13) << c.word;  // 2^31 without a minus is real
      continue;
    }
    EXPECT_EQ(r.error, 0) << '"' << c.word << '"';
    EXPECT_EQ(r.value, c.value) << '"' << c.word << '"';
  }
  EXPECT_FALSE(std::signbit(ReadNumber("-0").value));
  EXPECT_FALSE(std::signbit(ReadNumber("-").value));
}

TEST(ReadNumberTest, Refused) {
  struct Case {
    const char* word;
    std::uint16_t error;
  };
  const Case kCases[] = {
      {"32768%", 13},
      {"-32769%", 13},
      {"2.5%", 13},
      {"2.5&", 13},
      {"1E2%", 13},
      {"%", 13},
      {"&", 0},
      {"&%", 13},
      {"&H%", 13},
      {"2147483648&", 13},
      {"&HFFFFFFFFF&", 13},
      {"&H10000%", 13},
      {"1E400", 6},
      {"-1E400", 6},
      {"1.7976931348623159E308", 6},
      {"1D32767", 6},
  };
  for (const Case& c : kCases) EXPECT_EQ(ReadNumber(c.word).error, c.error) << c.word;
}

TEST(StoreSingleTest, RoundsToNearestAndOverflowsAtTheEdge) {
  FakeOs os;
  RunState run(os, {}, {});
  START(run);
  struct Case {
    double value;
    float stored;
  };
  const Case kCases[] = {
      {2.55, 2.5499999523f},
      {1.2, 1.2000000477f},
      {3.4e38, 3.3999999521e38f},
      {1e-50, 0.0f},
      {std::nextafter(340282356779733661637539395458142568448.0, 0.0), std::numeric_limits<float>::max()},
      {-3.4e38, -3.3999999521e38f},
  };
  for (const Case& c : kCases) {
    float stored = 0;
    EXPECT_EQ(ErrorOf(run, [&] { stored = StoreSingle(run, c.value); }), 0) << c.value;
    EXPECT_EQ(stored, c.stored) << c.value;
  }
  for (double too_big : {3.5e38, 1e39, -3.5e38, 340282356779733661637539395458142568448.0}) {
    FakeOs host;
    RunState r(host, {}, {});
    START(r);
    EXPECT_EQ(ErrorOf(r, [&] { StoreSingle(r, too_big); }), 6) << too_big;
  }
}

TEST(WordValueTest, ErrorsReachTheReport) {
  FakeOs os;
  RunState run(os, {}, {});
  START(run);
  EXPECT_EQ(ErrorOf(run, [&] { WORDVALUE(run, "32768%"); }), 13);
  EXPECT_EQ(os.stdout_bytes.find("\r\nType mismatch in module GLIDEBA2 at address "), 0u);
}

}  // namespace
}  // namespace glidebar::runtime
