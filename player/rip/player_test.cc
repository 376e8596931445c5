// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "player/rip/player.h"
#include "player/rip/terminal.h"
#include "tests/play.h"

namespace glidebar::player {
namespace {

using testing::At;
using testing::Collect;
using testing::CrawlScript;
using testing::Play;

// Plays short scripts with the Play helper and checks both the screen left at the end and the
// frames collected on the way. The crawl tests follow a white band and the text moving in it, the
// frame clock tests look at when frames fall under different PlayClock settings, and the drawing
// tests look at single pixels. A pixel's value is a palette index, 0 being the black background.
TEST(CrawlPlayTest, LastFrameHoldsTheBandAndNothingElse) {
  auto played = Play(CrawlScript("HELLO\r\nWORLD\r\n", "3"));
  const Screen& s = played->screen;
  int text_pixels = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      bool in_band = y >= 190 && y <= 210 && x >= 20;
      bool in_text_rows = y >= 200 && y <= 207;
      std::uint8_t p = s.At(x, y);
      if (!in_band) {
        ASSERT_EQ(p, 0) << x << "," << y;
      } else if (!in_text_rows) {
        ASSERT_EQ(p, 15) << x << "," << y;
      } else {
        ASSERT_TRUE(p == 15 || p == 0) << x << "," << y;
        text_pixels += p == 0;
      }
    }
  }
  // A band left entirely white would pass the loop above, so some black has to be counted.
  EXPECT_GT(text_pixels, 100);
  // A line end counts as one character: HELLO, its end, WORLD and its end make 5 + 1 + 5 + 1 = 12
  // groups on top of 54.
  EXPECT_EQ(played->frames.frames.size(), 1u + 66u);  // the band's end, then a frame a group
  EXPECT_EQ(played->frames.frames.back(), s.pixels());
}

TEST(CrawlPlayTest, BandGrowsTenPixelsACharacter) {
  for (const char* text : {"", "AB\r\n", "\r\n"}) {
    std::string script = CrawlScript(text, "1");
    auto played = Play(script);
    // A line end is two bytes but one step, hence the - 1: "AB\r\n" gives 54 + 4 - 1 = 57 steps
    // and a left edge at 620 - 570 = 50, and "\r\n" gives 55 and 70. This holds for texts with a
    // single line end.
    int n = std::string(text).empty() ? 0 : 54 + static_cast<int>(std::string(text).size()) - 1;
    int left = n == 0 ? 610 : 620 - 10 * n;
    // Row 195 lies above the text rows, so no letter can blacken the pixels looked at here.
    EXPECT_EQ(played->screen.At(left, 195), 15) << n;
    EXPECT_EQ(played->screen.At(left - 1, 195), 0) << n;
    EXPECT_EQ(played->screen.At(639, 190), 15) << n;
    EXPECT_EQ(played->screen.At(639, 189), 0) << n;
    EXPECT_EQ(played->screen.At(639, 211), 0) << n;
  }
}

TEST(CrawlPlayTest, FramesMoveTheTextTenPixelsLeft) {
  auto played = Play(CrawlScript("ABCDEFGHIJ\r\n", "2"));
  const auto& frames = played->frames.frames;
  ASSERT_EQ(frames.size(), 1u + 54u + 11u);
  for (std::size_t k = 1; k + 1 < frames.size(); ++k) {
    for (int y = 190; y <= 210; ++y) {
      // Stopping at 610 keeps x + 10 below 620; the newest ten columns have no counterpart in the
      // frame before.
      for (int x = 20; x < 610; ++x) {
        ASSERT_EQ(At(frames[k + 1], x, y), At(frames[k], x + 10, y)) << "frame " << k << " " << x << "," << y;
      }
    }
  }
}

TEST(CrawlPlayTest, LargerSpeedGivesLongerDelaysNotOtherPictures) {
  auto slow = Play(CrawlScript("HELLO\r\n", "3"));
  auto fast = Play(CrawlScript("HELLO\r\n", "1"));
  ASSERT_EQ(slow->frames.frames, fast->frames.frames);
  for (std::size_t k = 2; k < slow->frames.times.size(); ++k) {
    double slow_gap = slow->frames.times[k] - slow->frames.times[k - 1];
    double fast_gap = fast->frames.times[k] - fast->frames.times[k - 1];
    EXPECT_GT(slow_gap, fast_gap * 1.4) << k;
  }
}

// A crawl played faster than the frame clock can follow (a group every
// 13 ms against a frame every 40 ms) still shows whole steps: each frame
// moves the text on by one or more characters, never by a part of one.
TEST(FrameClockTest, FastCrawlMergesWholeSteps) {
  PlayClock fast;
  fast.seconds_per_byte = kSecondsPerByte / 4;
  auto played = Play(CrawlScript("ABCDEFGHIJ\r\n", "1"), fast);
  const auto& frames = played->frames.frames;
  const auto& times = played->frames.times;
  ASSERT_GT(frames.size(), 10u);
  EXPECT_LT(frames.size(), 1u + 54u + 11u);
  EXPECT_EQ(frames.back(), played->screen.pixels());
  for (std::size_t k = 1; k + 1 < frames.size(); ++k) {
    EXPECT_GE(times[k + 1] - times[k], fast.frame_interval - 1e-9) << k;
    bool whole_steps = false;
    // Tries shifts of one to six characters. At 13 ms a group, a 40 ms interval holds about three,
    // or 30 pixels, so six leaves room. A shift of 0 is not accepted.
    for (int step = 10; step <= 60 && !whole_steps; step += 10) {
      whole_steps = true;
      for (int y = 190; y <= 210 && whole_steps; ++y)
        for (int x = 20; x + step < 620 && whole_steps; ++x)
          whole_steps = At(frames[k + 1], x, y) == At(frames[k], x + step, y);
    }
    EXPECT_TRUE(whole_steps) << "frame " << k;
  }
}

// Many small changes, each after a pause: a frame shows exactly the lines
// that had arrived by its time, frames are an interval apart, and the last
// shows the end.
TEST(FrameClockTest, AFrameShowsWhatHadArrivedByItsTime) {
  std::string script = "!|w0000000000\r\n";  // no text window: the pauses' line ends do not scroll
  std::vector<double> arrived;               // when each pixel's line has arrived
  for (int i = 0; i < 300; ++i) {
    const std::string line =
        std::string("!|X0") + "0123456789ABCDEFGHIJ"[i % 20] + "0" + "0123456789ABCDEFGHIJ"[i / 20] + "\r\n";
    script += line + "\r\n";
    arrived.push_back(static_cast<double>(script.size() - 2) * kSecondsPerByte);
  }
  auto played = Play(script);
  const Collect& c = played->frames;
  ASSERT_GT(c.frames.size(), 20u);
  const double play = static_cast<double>(script.size()) * kSecondsPerByte;
  EXPECT_LE(static_cast<double>(c.frames.size()), play * kDefaultFps + 1);
  EXPECT_GE(c.times[0], 1.0 / kDefaultFps);
  for (std::size_t k = 0; k < c.frames.size(); ++k) {
    if (k > 0) {
      EXPECT_GE(c.times[k] - c.times[k - 1], 1.0 / kDefaultFps - 1e-9) << k;
    }
    for (int i = 0; i < 300; ++i) {
      if (std::abs(arrived[i] - c.times[k]) < 1e-9) continue;  // at the very moment: either
      const bool shown = At(c.frames[k], i % 20, i / 20) == 15;
      ASSERT_EQ(shown, arrived[i] < c.times[k]) << "frame " << k << " pixel " << i;
    }
  }
  EXPECT_EQ(c.frames.back(), played->screen.pixels());
}

// One line of 300 pixels continued with backslashes, as art draws long
// lines: each pixel is drawn when the physical line that completes its
// command has arrived, so frames follow the line as they do for pixels on
// lines of their own, rather than one frame at its end.
TEST(FrameClockTest, AContinuedLineIsDrawnAsItArrives) {
  const char* const kDigits = "0123456789ABCDEFGHIJ";
  auto x = [&](int i) { return std::string("0") + kDigits[i % 20]; };
  auto y = [&](int i) { return std::string("0") + kDigits[i / 20]; };
  // Pixel i at (i % 20, i / 20); `split` cuts each command between its x
  // and its y, so that the next physical line completes it.
  for (const bool split : {false, true}) {
    std::string script;
    std::vector<double> arrived;  // when the line completing each pixel has arrived
    for (int i = 0; i < 300 + split; ++i) {
      std::string line = split && i > 0 ? y(i - 1) : "";
      if (i < 300) line += (i == 0 ? "!|X" : "|X") + x(i) + (split ? "" : y(i));
      script += line + (i + 1 < 300 + split ? "\\\r\n" : "\r\n");
      if (!split || i > 0) arrived.push_back(static_cast<double>(script.size()) * kSecondsPerByte);
    }
    auto played = Play(script);
    const Collect& c = played->frames;
    const double play = static_cast<double>(script.size()) * kSecondsPerByte;
    ASSERT_GT(c.frames.size(), 20u) << split;
    EXPECT_LE(c.times[0], kMaxFrameGap) << split;
    for (std::size_t k = 0; k < c.frames.size(); ++k) {
      // Drawing that goes on shows every kMaxFrameGap, a line or two late.
      const double gap = c.times[k] - (k == 0 ? 0 : c.times[k - 1]);
      EXPECT_LE(gap, kMaxFrameGap + 0.03) << split << " frame " << k;
      for (int i = 0; i < 300; ++i) {
        if (std::abs(arrived[i] - c.times[k]) < 1e-9) continue;  // at the very moment: either
        const bool shown = At(c.frames[k], i % 20, i / 20) == 15;
        ASSERT_EQ(shown, arrived[i] < c.times[k]) << split << " frame " << k << " pixel " << i;
      }
    }
    EXPECT_LE(c.times.back(), play + 1.0 / kDefaultFps) << split;
    EXPECT_EQ(c.frames.back(), played->screen.pixels()) << split;
  }
}

TEST(FrameClockTest, WhatFollowsTheCtrlZTakesNoTime) {
  const std::string script = "!|L00000A00\r\n!|L00050A05\r\n";
  auto plain = Play(script);
  // Were the tail played, its 5000 bytes would add over 5 seconds and its last line would draw,
  // changing both times and pictures.
  auto tailed = Play(script + "\x1A" + std::string(5000, 'x') + "\r\n!|L000A0A0A\r\n");
  EXPECT_EQ(tailed->frames.times, plain->frames.times);
  EXPECT_EQ(tailed->frames.frames, plain->frames.frames);
}

TEST(FrameClockTest, NoBaudIsOneFrameOfTheEnd) {
  PlayClock at_once;
  // The clock stays at 0, short of the first frame interval, so a wanted frame is put off until
  // the end of the play shows the only one.
  at_once.seconds_per_byte = 0;
  auto played = Play(CrawlScript("HELLO\r\n", "2"), at_once);
  ASSERT_EQ(played->frames.frames.size(), 1u);
  EXPECT_EQ(played->frames.frames[0], played->screen.pixels());
  EXPECT_TRUE(played->frames.finished);
}

// The frames stop at the duration; the play itself goes on to the end.
TEST(FrameClockTest, DurationEndsTheFramesNotThePlay) {
  const std::string script = CrawlScript("ABCDEFGHIJ\r\n", "2");
  auto whole = Play(script);
  PlayClock cut;
  cut.duration = 1.5;
  auto part = Play(script, cut);
  EXPECT_EQ(part->screen.pixels(), whole->screen.pixels());
  ASSERT_LT(part->frames.frames.size(), whole->frames.frames.size());
  ASSERT_GT(part->frames.frames.size(), 5u);
  EXPECT_LT(part->frames.times.back(), 1.5);
  for (std::size_t k = 0; k < part->frames.frames.size(); ++k) {
    EXPECT_EQ(part->frames.frames[k], whole->frames.frames[k]) << k;
    EXPECT_EQ(part->frames.times[k], whole->frames.times[k]) << k;
  }
  // The first frame the cut play lacks; ASSERT_LT above keeps the index in range. Were it earlier
  // than 1.5 s, the frames would have stopped too soon.
  EXPECT_GE(whole->frames.times[part->frames.frames.size()], 1.5);
}

// Small hand-made scenes and the pixels they must set.
TEST(DrawingTest, CommandsLandOnTheirPixels) {
  const testing::PixelCase kCases[] = {
      {"line", "!|c0E|L00000A00\r\n", {{0, 0, 14}, {10, 0, 14}, {11, 0, 0}, {5, 1, 0}}},
      {"diagonal line", "!|L00000505\r\n", {{3, 3, 15}, {3, 4, 0}, {5, 5, 15}}},
      {"dotted line", "!|=01000001|L00000F00\r\n", {{0, 0, 0}, {2, 0, 15}, {3, 0, 15}, {4, 0, 0}}},
      {"thick line", "!|=00000003|L0A0A1E0A\r\n", {{15, 9, 15}, {15, 10, 15}, {15, 11, 15}, {15, 12, 0}}},
      {"rectangle", "!|R0A0A0K0K\r\n", {{10, 10, 15}, {20, 15, 15}, {15, 20, 15}, {15, 15, 0}, {21, 21, 0}}},
      {"bar", "!|S0104|B0A0A0K0K\r\n", {{10, 10, 4}, {20, 20, 4}, {15, 15, 4}, {21, 15, 0}}},
      {"circle", "!|C1E1E0A\r\n", {{60, 50, 15}, {40, 50, 15}, {50, 43, 15}, {50, 57, 15}, {50, 50, 0}, {50, 42, 0}}},
      {"filled triangle", "!|S010E|p0300000K00000K\r\n", {{5, 5, 14}, {10, 0, 15}, {0, 10, 15}, {15, 15, 0}}},
      {"flood fill",
       "!|R0A0A0K0K|S0104|F0F0F0F\r\n",
       {{15, 15, 4}, {11, 19, 4}, {10, 10, 15}, {25, 25, 0}, {9, 15, 0}}},
      {"fill stops at the border only",
       "!|c02|R0A0A0K0K|c0F|S0104|F0F0F02\r\n",
       {{15, 15, 4}, {10, 15, 2}, {25, 25, 0}}},
      {"xor twice clears", "!|W01|L00000A00|L00000A00\r\n", {{0, 0, 0}, {5, 0, 0}}},
      {"text", "!|c0E|@0000A\r\n", {{2, 0, 14}, {0, 0, 0}, {0, 3, 14}, {0, 7, 0}}},
      {"text size 2", "!|Y00000200|@0000A\r\n", {{4, 0, 15}, {5, 1, 15}, {1, 0, 0}}},
      {"escaped bar in text", "!|@0000\\|\r\n", {{3, 0, 15}, {3, 4, 15}}},
      {"continued line", "!|L0000\\\r\n0A00\r\n", {{10, 0, 15}}},
      {"unknown commands are skipped", "!|9Qxyz|1Mfoo|L00000A00\r\n", {{10, 0, 15}}},
      {"short arguments are skipped", "!|L0000|X0101\r\n", {{0, 0, 0}, {1, 1, 15}}},
      {"clipped far coordinates", "!|LZZ0000ZZ|BZZZZ0000\r\n", {{0, 349, 15}, {639, 349, 15}}},
      {"viewport clips and offsets", "!|v0A0A0K0K|L00000Z00\r\n", {{10, 10, 15}, {20, 10, 15}, {21, 10, 0}}},
      {"paste off the right edge is ignored", "!|S010F|B00000909|1C000009090|1PHZ00000\r\n", {{635, 5, 0}}},
      {"paste at a place", "!|S010F|B00000909|1C000009090|1P0K0K000\r\n", {{20, 20, 15}, {29, 29, 15}, {30, 30, 0}}},
      {"pie slice", "!|S0102|I1E1E002I0K\r\n", {{57, 45, 2}, {45, 55, 0}, {50, 50, 15}, {60, 50, 15}}},
      {"filled oval", "!|S0103|o1E1E0K0A\r\n", {{50, 50, 3}, {70, 50, 15}, {50, 60, 15}, {72, 50, 0}}},
      {"raw text goes to the text window", "HI\r\n", {{1, 0, 15}}},
      {"reset clears", "!|S010F|B00000909|*\r\n", {{5, 5, 0}}},
      {"a Ctrl-Z ends the script",
       "!|L00000A00\r\n\x1A"
       "!|L00050A05\r\n",
       {{10, 0, 15}, {5, 5, 0}}},
      {"a Ctrl-Z ends a line half-way",
       "!|L00000A00|L0005\x1A"
       "0A05\r\n",
       {{10, 0, 15}, {5, 5, 0}}},
      {"a form feed after the Ctrl-Z clears nothing",
       "!|S010F|B00000909\r\n\x1A\x0C"
       "SAUCE00\r\n",
       {{5, 5, 15}}},
  };
  for (const testing::PixelCase& c : kCases) testing::ExpectPixels(Play(c.script)->screen, c);
}

// |1C takes its rectangle's corners in either order, as the terminal does:
// a copy given lower corner first is the same copy, not one ignored (which
// would leave the clipboard's older contents to be pasted).
TEST(DrawingTest, ACopysCornersMayComeInEitherOrder) {
  // Four quadrants of a 10 x 10 block, then a copy of black elsewhere that
  // a copy ignored would leave on the clipboard.
  const std::string scene = "!|S010E|B00000404|S0102|B05000904|S0104|B00050409|S0101|B05050909|1C0A0A0B0B0";
  const struct {
    const char* name;
    const char* corners;
  } kOrders[] = {
      {"upper left first", "00000909"},
      {"lower left first", "00090900"},
      {"upper right first", "09000009"},
      {"lower right first", "09090000"},
  };
  for (const auto& order : kOrders) {
    const testing::PixelCase c{order.name,
                               scene + "|1C" + order.corners + "0|1P0K0K000\r\n",
                               {{20, 20, 14}, {29, 20, 2}, {20, 29, 4}, {29, 29, 1}, {30, 30, 0}, {19, 19, 0}}};
    testing::ExpectPixels(Play(c.script)->screen, c);
  }
}

TEST(DrawingTest, PaletteChangesEveryPixelOfThatColour) {
  auto played = Play("!|S0101|B00000909|a0104\r\n");
  EXPECT_EQ(played->screen.At(5, 5), 1);
  EXPECT_EQ(played->screen.palette()[1], 4);
  Rgb c = MasterColor(played->screen.palette()[1]);
  EXPECT_EQ(c.r, 0xAA);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(MasterColor(kDefaultPalette[6]).g, 0x55);  // brown
}

TEST(MegaNumTest, Digits) {
  EXPECT_EQ(MegaNum("00"), 0);
  // H is 17 and S is 28, so 17 * 36 + 28 = 640. Lower case counts the same: 5 * 36 + 10 = 190.
  EXPECT_EQ(MegaNum("HS"), 640);
  EXPECT_EQ(MegaNum("5a"), 190);
  EXPECT_EQ(MegaNum("ZZ"), 1295);
  EXPECT_EQ(MegaNum(""), -1);
  EXPECT_EQ(MegaNum("1-"), -1);
  CommandSplitter splitter;
  // Once C++ has undone its own escapes, the last command reads @00\|\!\\x. Its escaped bar is
  // text and starts no sixth command.
  const std::vector<RipCommand>& cmds = splitter.Split("|1K|*|c00|15Xab|@00\\|\\!\\\\x");
  ASSERT_EQ(cmds.size(), 5u);
  EXPECT_EQ(cmds[0].level, "1");
  EXPECT_EQ(cmds[0].type, 'K');
  EXPECT_EQ(cmds[3].level, "15");
  EXPECT_EQ(cmds[3].args, "ab");
  EXPECT_EQ(cmds[4].args, "00|!\\x");
}

// Lines in parts draw what they draw whole: random scripts of commands,
// escapes, joins and text, fed in random pieces, end on the screen that
// the same logical lines give to the terminal whole.
TEST(PlayerTest, PartsDrawWhatWholeLinesDraw) {
  const char* const kTokens[] = {"|X", "|L", "|c0",   "|@0A0A",  "|W01",   "|S01",         "|B",   "0",  "5",
                                 "A",  "Z",  "\\",    "\\|",     "\\\r\n", "\\\r\n|@0505", "\r\n", "\n", "!",
                                 "!|", "|",  "\x01|", "\x1B[1!", "x"};
  unsigned seed = 2027;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 200; ++round) {
    std::string script = "!|";
    for (int i = 0; i < 300; ++i) script += kTokens[next(std::size(kTokens))];
    Terminal whole;
    LineSplitter lines([&whole](std::string_view line, std::size_t) { whole.Line(line); });
    lines.Feed(script);
    lines.Finish();
    testing::Played parts;
    Player player(parts.terminal, parts.frames);
    for (std::size_t i = 0; i < script.size();) {
      const std::size_t n = 1 + next(40);
      player.Feed(std::string_view(script).substr(i, n));
      i += n;
    }
    player.Finish();
    ASSERT_EQ(parts.screen.pixels(), whole.screen().pixels()) << "round " << round;
  }
}

TEST(PlayerTest, HostileInputNeverCrashes) {
  std::string junk;
  unsigned seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245 + 12345;
    // Takes bits 16 to 23, as the lowest bits of such a generator repeat after short cycles.
    junk += static_cast<char>(seed >> 16);
    if (i % 97 == 0) junk += "\n!|";
  }
  auto played = Play(junk);
  EXPECT_TRUE(played->frames.finished);
  // One line of 3 * 2^20 = 3,145,728 backslashes, with no line end to break it up.
  auto long_line = Play(std::string(3 << 20, '\\'));
  EXPECT_TRUE(long_line->frames.finished);
}

}  // namespace
}  // namespace glidebar::player
