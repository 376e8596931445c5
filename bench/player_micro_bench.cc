// SPDX-License-Identifier: GPL-3.0-or-later
// Micro-benchmarks of the player: every kind of RIP command, and text,
// played line by line on a terminal of its own (parsing included). Each
// benchmark cycles through a few lines that differ, so that it measures
// work done rather than work merged away; the "again" ones repeat one line,
// to show what merging saves. "pixels" is about how many pixels each line
// sets, so time / pixels tells the cost of a pixel.
//
//     cmake -DGLIDEBAR_BENCH=ON ..., then build/bench/player_micro_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "player/rip/terminal.h"

namespace {

using glidebar::player::Terminal;

// One benchmark: main registers it under `name`, and Play runs it. `lines` must hold at least one
// entry, since Play reads lines[0] without asking.
struct Kind {
  const char* name;
  std::string setup;               // lines played once first
  std::vector<std::string> lines;  // played in turn
  // Only the ns/pixel counter uses this; 0 marks work that is not measured in pixels, and Play
  // then leaves the counter out.
  double pixels;                   // set by each line, about
};

// n lines made by `make(i)`.
template <typename Make>
std::vector<std::string> Lines(int n, Make make) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(make(i));
  return out;
}

// v in base 36, as RIP commands take their numbers, filled from the last digit back and padded
// with zeros: Num(40) is "14", as 40 = 1 * 36 + 4. Digits beyond `width` are dropped, so two
// digits reach 1295 and Num(1296) gives "00". v must not be negative, or the remainder would index
// before kDigits.
std::string Num(int v, int width = 2) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string s(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i, v /= 36) s[static_cast<std::size_t>(i)] = kDigits[v % 36];
  return s;
}

// "!|S" with fill pattern 1 to 11 and colour 1 to 14: a new fill each line.
std::string Fill(int i) { return "!|S" + Num(1 + i % 11) + Num(1 + i % 14); }

std::vector<Kind> Kinds() {
  // The picture for the patterned flood fill: a patterned ground, a frame in colour 15 round the
  // screen, then 8 by 4 solid bars in colour 15. The ground comes first because it would cover the
  // rest. Each bar is 40 by 30 pixels, so the fill has 640 * 350 - 32 * 1200 - 1976 (the frame) =
  // 183624 pixels to set, the figure given in the table; a change to the grid changes it too.
  const std::string grid = [] {
    std::string s = "!|S0B09|B0000HR9P|c0F|R0000HR9P|S010F";
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 4; ++j) s += "|B" + Num(40 + 75 * i) + Num(40 + 75 * j) + Num(79 + 75 * i) + Num(69 + 75 * j);
    return s;
  }();
  const double kScreen = 640 * 350;
  // Coordinates in the literals are base 36: HR9P is 639, 349, the screen's last pixel. The window
  // 0000271610 ends at column 79 and row 42, so it has 43 rows of 8 pixels, the 344 in the
  // scrolling sums. Fill's cycles of 11 patterns and 14 colours meet again only after 154 lines,
  // so 64 lines hold 64 different fills. Its colours stop at 14 because the flood fills name 0F,
  // colour 15, as their border; a fill in that colour would become border itself and leave the
  // next line nothing to do.
  return {
      {"text line", "", Lines(8, [](int i) { return std::string(79, static_cast<char>('A' + i)); }), 79 * 64},
      {"text line, scrolling", "!|w0000271610",
       Lines(8, [](int i) { return std::string(79, static_cast<char>('A' + i)); }), 79 * 64 + 640 * 344},
      {"blank line, scrolling", "!|w0000271610", {""}, 640 * 344},
      {"|w window", "", Lines(8, [](int i) { return "!|w0000" + Num(20 + i) + "1010"; }), 0},
      {"|v viewport", "", Lines(8, [](int i) { return "!|v0000" + Num(100 + i) + "50"; }), 0},
      {"|* reset, again", "", {"!|*"}, kScreen},
      {"|* reset after a bar", "", {"!|B0000HR9P|*"}, 2 * kScreen},
      {"|e erase window after a pixel", "", Lines(8, [](int i) { return "!|X" + Num(i) + "00|e"; }), 640 * 344},
      {"|E erase viewport after a pixel", "", Lines(8, [](int i) { return "!|X" + Num(i) + "00|E"; }), kScreen},
      {"|E erase, again", "", {"!|E"}, kScreen},
      {"|H |> |g text cursor", "", {"!|H|g0505|>"}, 80},
      {"|c |W |m |= |Y settings", "", {"!|c05|W00|m0505|=00000001|Y00000100"}, 0},
      {"|Q palette", "", Lines(4, [](int i) { return "!|Q" + std::string(32, static_cast<char>('1' + i)); }), 0},
      {"|a palette slot", "", Lines(16, [](int i) { return "!|a" + Num(i) + Num(i * 3 + 1); }), 0},
      {"|S |s fill style", "", {"!|S0B05|s01020408102040800F"}, 0},
      {"|T text, font 0 size 4", "!|Y00000400", Lines(8, [](int i) { return "!|m0505|THELLO " + Num(i); }),
       8 * 8 * 16 * 20},
      {"|@ text, stroked font size 4", "!|Y01000400", Lines(8, [](int i) { return "!|@0505HELLO " + Num(i); }), 2000},
      {"|X pixel", "", Lines(64, [](int i) { return "!|X" + Num(i * 9) + Num(i * 5); }), 1},
      {"|L line, long", "", Lines(8, [](int i) { return "!|c" + Num(1 + i) + "|L0000HR9P"; }), 640},
      {"|R rectangle, screen", "", Lines(8, [](int i) { return "!|c" + Num(1 + i) + "|R0000HR9P"; }), 2 * (640 + 350)},
      {"|B bar, screen", "", Lines(64, [](int i) { return Fill(i) + "|B0000HR9P"; }), kScreen},
      {"|B bar, small", "", Lines(64, [](int i) { return Fill(i) + "|B0A0A1E1E"; }), 21 * 21},
      {"|C circle, large", "", Lines(8, [](int i) { return "!|c" + Num(1 + i) + "|C8W4V69"; }), 1300},
      {"|A arc, large", "", Lines(8, [](int i) { return "!|c" + Num(1 + i) + "|A8W4V008C69"; }), 1100},
      {"|O oval arc, large", "", Lines(8, [](int i) { return "!|c" + Num(1 + i) + "|O8W4V008C8V4U"; }), 1300},
      {"|o filled oval, screen", "", Lines(64, [](int i) { return Fill(i) + "|o8W4V8V4U"; }), 174000},
      {"|o filled oval, small", "", Lines(64, [](int i) { return Fill(i) + "|o8W4V0A08"; }), 250},
      {"|I pie slice, large", "", Lines(64, [](int i) { return Fill(i) + "|I8W4V008C69"; }), 102000},
      {"|i oval pie slice, large", "", Lines(64, [](int i) { return Fill(i) + "|i8W4V008C8V4U"; }), 145000},
      {"|Z Bezier curve", "", Lines(8, [](int i) { return "!|c" + Num(1 + i) + "|Z0000HR009P00HR9P00"; }), 900},
      {"|P polygon", "", Lines(8, [](int i) { return "!|c" + Num(1 + i) + "|P040000HR00HR9P009P"; }), 1300},
      {"|p filled polygon, screen", "", Lines(64, [](int i) { return Fill(i) + "|p030000HR008W9P"; }), 112000},
      {"|l polyline", "", Lines(8, [](int i) { return "!|c" + Num(1 + i) + "|l040000HR00HR9P009P"; }), 1300},
      {"|F flood fill, screen", "", Lines(64, [](int i) { return Fill(i) + "|F05050F"; }), kScreen},
      {"|F flood fill, small", "!|c0F|R0A0A1E1E", Lines(64, [](int i) { return Fill(i) + "|F0F0F0F"; }), 19 * 19},
      {"|F flood fill, patterned picture", grid, Lines(64, [](int i) { return Fill(i) + "|F05050F"; }), 183624},
      {"|F flood fill, two regions in turn", "!|c0F|L8W008W9P",
       Lines(64, [](int i) { return Fill(i) + (i % 2 ? "|F05050F" : "|FHM050F"); }), kScreen / 2},
      {"|F flood fill, maze of dots", "!|S0B0F|B0000HR9P", Lines(64, [](int i) { return Fill(i) + "|F01010F"; }),
       kScreen * 7 / 8},
      {"|1C |1P copy and paste", "", Lines(8, [](int i) { return "!|X" + Num(i) + "00|1C00008V4U|1P8W4V00"; }),
       320 * 176},
      {"|1G copy rows", "", Lines(8, [](int i) { return "!|X" + Num(i) + "00|1G00008W4U004V"; }), 320 * 176},
      {"|1T |1t |1E text block", "", Lines(8, [](int i) { return "!|1T00008W4V|1t1HELLO WORLD " + Num(i) + "|1E"; }),
       100},
      {"|1M |1K mouse regions", "", {"!|1M0000008W4V|1K"}, 0},
      {"|1B |1U button", "!|1B1E1E0001000F070F08071900000F07",
       Lines(8, [](int i) { return "!|1U0A0A5A320000<>BUTTON " + Num(i); }), 80 * 40},
  };
}

// The terminal is new for each call, but within a call it lives on from line to line, so every
// line after the first works on what the earlier ones left on the screen.
void Play(benchmark::State& state, const Kind& kind) {
  Terminal terminal;
  // Outside the timed loop. An empty setup is skipped, not played, because an empty line is work
  // of its own, as the blank line benchmark shows.
  if (!kind.setup.empty()) terminal.Line(kind.setup);
  std::size_t i = 0;
  for (auto _ : state) {
    terminal.Line(kind.lines[i]);
    // Wraps by comparing, which keeps a division out of the timed loop; with a single line i stays
    // 0.
    if (++i == kind.lines.size()) i = 0;
  }
  benchmark::DoNotOptimize(terminal.screen().pixels().data());
  // kIsRate divides the pixels of all iterations by the time, and kInvert turns that over into
  // time for one pixel, held in seconds: 224000 pixels in 22.4 microseconds give 1e-10, or 0.1 ns.
  // With 0 pixels there would be nothing to divide by.
  if (kind.pixels > 0)
    state.counters["ns/pixel"] = benchmark::Counter(kind.pixels * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// Written out in place of BENCHMARK_MAIN because the benchmarks come from a table built at run
// time. They must be registered before RunSpecifiedBenchmarks, which picks from those registered
// by the filter that Initialize read from the command line.
int main(int argc, char** argv) {
  static const std::vector<Kind> kinds = Kinds();
  for (const Kind& kind : kinds) benchmark::RegisterBenchmark(kind.name, Play, kind);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
