// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile scripts, played in-process as ripplay plays them: each costs what
// its pixels cost, so each finishes in seconds. The bounds are many times
// what a play takes (a fraction of a second to a few seconds), so a load on
// the machine does not fail them, and a return to a cost that grows with
// the screen's size for every command (minutes for these scripts) does.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "player/files/output_file.h"
#include "player/files/output_target.h"
#include "player/picture/gif_writer.h"
#include "player/rip/player.h"
#include "player/rip/terminal.h"

namespace glidebar::player {
namespace {

// Under the sanitizers, which make drawing several times slower, an eighth
// of each script is played against the same bound.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kShare = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kShare = 8;
#else
constexpr std::size_t kShare = 1;
#endif
#else
constexpr std::size_t kShare = 1;
#endif

constexpr std::size_t kMegabyte = (1 << 20) / kShare;

std::string Num(int v) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return {kDigits[(v / 36) % 36], kDigits[v % 36]};
}

// `head`, then lines made by `line(i)` until the script is about `size`.
std::string Script(const std::string& head, std::size_t size, const std::function<std::string(int)>& line) {
  std::string s = head;
  for (int i = 0; s.size() < size; ++i) s += line(i);
  return s;
}

// A fill pattern (1 to 11) and colour (1 to 14) that change line by line.
std::string Fill(int i) { return "|S" + Num(1 + i % 11) + Num(1 + i % 14); }

struct Discard : FrameSink {
  void Frame(const Screen&, double) override {}
  void Finish(double) override {}
};

struct Case {
  const char* name;
  std::string script;
  bool gif;  // played into a GIF (to /dev/null), as the GIF is what such a script costs
  // Seconds it may take: a cost a pixel at a time, rather than a row at a
  // time, is seconds, not minutes.
  double bound = 20;
};

// Walls of one pixel down the screen, open at the top and the bottom in
// turn, so that a fill from the corner winds through every row again and
// again; a frame below them, where a pixel changes before each fill.
std::string Serpentine() {
  std::string s = "!|c0F";
  for (int x = 1; x < 638; x += 2)
    s += "|L" + Num(x) + (x / 2 % 2 ? "00" + Num(x) + Num(337) : "01" + Num(x) + Num(338));
  return s + "|L00" + Num(339) + Num(639) + Num(339) + "\r\n";
}

std::vector<Case> Cases() {
  // A white frame with a line down its middle: two regions, filled in turn,
  // so that each fill finds its region anew.
  const std::string halves = "!|S0B09|B0000HR9P|c0F|R0000HR9P|L8W008W9P\r\n";
  return {
      {"1 MB of blank lines in a scrolling window", Script("!|w0000271610\r\n", kMegabyte, [](int) { return "\r\n"; }),
       false},
      {"5,000 palette changes in 45 KB over a busy picture",
       Script("!|S0B05|B0000HR9P|Y00000400|@0A0AHELLO WORLD\r\n", 45000 / kShare,
              [](int i) { return "!|a" + Num(i % 16) + Num((i * 7) % 64) + "\r\n"; }),
       true},
      {"1 MB of flood fills, a new region each time",
       Script(halves, kMegabyte, [](int i) { return "!" + Fill(i) + (i % 2 ? "|F05050F" : "|FHM050F") + "\r\n"; }),
       false},
      {"1 MB of flood fills in a maze of dots, a new region each time",
       Script("!|S0B0F|B0000HR9P|c0F|L8W008W9P\r\n", kMegabyte,
              [](int i) { return "!" + Fill(i) + (i % 2 ? "|F01010F" : "|FHM010F") + "\r\n"; }),
       false},
      {"1 MB of large pie slices and ovals",
       Script("", kMegabyte, [](int i) { return "!" + Fill(i) + (i % 2 ? "|I8W4V008C69" : "|o8W4V8V4U") + "\r\n"; }),
       false},
      {"1 MB of flood fills along a serpentine, a pixel changed before each",
       Script(Serpentine(), kMegabyte,
              [](int i) { return "!|c0" + std::to_string(1 + i % 2) + "|X0A" + Num(345) + Fill(i) + "|F00000F\r\n"; }),
       false},
      {"1 MB of pastes of the whole screen in XOR, OR, AND and NOT modes",
       Script("!|S0B09|B0000HR9P|c0F|R0000HR9P|1C0000HR9P0\r\n", kMegabyte,
              [](int i) { return "!|1P00000" + std::to_string(1 + i % 4) + "0\r\n"; }),
       false, 4},
  };
}

TEST(HostileScriptTest, EachPlaysInSeconds) {
  for (const Case& c : Cases()) {
    Terminal terminal;
    Discard discard;
    std::unique_ptr<OutputFile> out;
    std::unique_ptr<GifWriter> gif;
    if (c.gif) {
      std::string error;
      std::optional<OutputTarget> target = ResolveOutput("/dev/null", &error);
      ASSERT_TRUE(target) << error;
      out = OutputFile::Open(*target, &error);
      ASSERT_TRUE(out) << error;
      gif = std::make_unique<GifWriter>(*out, Geometry{});
    }
    FrameSink& sink = gif ? static_cast<FrameSink&>(*gif) : discard;
    const auto start = std::chrono::steady_clock::now();
    Player player(terminal, sink);
    player.Feed(c.script);
    player.Finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, c.bound) << c.name;
    if (gif) {
      EXPECT_EQ(gif->error(), "") << c.name;
    }
    std::printf("%s%s: %.2f s\n", c.name, kShare > 1 ? " (an eighth of it)" : "", seconds);
  }
}

}  // namespace
}  // namespace glidebar::player
