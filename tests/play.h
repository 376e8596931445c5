// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers for the player: a script played on a terminal of its own,
// with every frame it showed kept.
#ifndef GLIDEBAR_TESTS_PLAY_H_
#define GLIDEBAR_TESTS_PLAY_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "player/rip/player.h"
#include "player/rip/terminal.h"
#include "tests/tool_runner.h"

namespace glidebar::player::testing {

// Every frame of a play, as shown, with its palette and its time.
struct Collect : FrameSink {
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<std::array<std::uint8_t, 16>> palettes;
  std::vector<double> times;
  bool finished = false;
  void Frame(const Screen& screen, double time) override {
    frames.push_back(screen.pixels());
    palettes.push_back(screen.palette());
    times.push_back(time);
  }
  void Finish(double) override { finished = true; }
};

struct Played {
  Terminal terminal;
  const Screen& screen = terminal.screen();
  Collect frames;
};

// Plays `script`, fed in small pieces as a modem delivers it.
inline std::unique_ptr<Played> Play(std::string_view script, PlayClock clock = {}) {
  auto played = std::make_unique<Played>();
  Player player(played->terminal, played->frames, clock);
  for (std::size_t i = 0; i < script.size(); i += 7) player.Feed(script.substr(i, 7));
  player.Finish();
  return played;
}

// The colour of pixel (x, y) of a frame.
inline std::uint8_t At(const std::vector<std::uint8_t>& frame, int x, int y) {
  return frame[static_cast<std::size_t>(y) * kWidth + x];
}

// A pixel a scene must leave, and a scene: a name for failures, the
// script that draws it and pixels it must leave.
struct Pixel {
  int x, y;
  std::uint8_t color;
};
struct PixelCase {
  const char* name;
  std::string script;
  std::vector<Pixel> pixels;
};

// Checks every pixel of `c` on `screen`, naming the case and the pixel.
inline void ExpectPixels(const Screen& screen, const PixelCase& c) {
  for (const Pixel& p : c.pixels) EXPECT_EQ(screen.At(p.x, p.y), p.color) << c.name << " at " << p.x << "," << p.y;
}

// The crawl script the tool writes for `text` at row 20 and this SPEED.
std::string CrawlScript(const std::string& text, const std::string& speed);

// Runs the ripplay binary with these words.
glidebar::testing::ToolResult RunRipplay(const std::vector<std::string>& args,
                                         const glidebar::testing::ToolOptions& options = {});

// What a GIF file holds; frames < 0 when it is not a whole GIF.
struct GifInfo {
  int frames = -1;
  int width = 0, height = 0;
  std::vector<int> delays;  // hundredths of a second, frame by frame
};
GifInfo ReadGif(const std::string& path);

// The width and height of a PNG file; {-1, -1} when it is not a whole PNG.
std::pair<int, int> PngSize(const std::string& path);

// A picture's pixels as R, G, B bytes, row after row.
struct RgbPicture {
  int width = -1, height = -1;  // -1 when the file is not a whole PNG
  std::vector<std::uint8_t> rgb;
  bool operator==(const RgbPicture&) const = default;
};
// The pixels of a PNG file, in 8-bit RGB whatever its colour type.
RgbPicture ReadPng(const std::string& path);

// The folder of real RIP art beside the project, or "" when it is absent.
std::string CorpusDir();

// The names in folder `dir` that do not start with a dot, sorted (so that
// tables of files do not depend on the order of the listing); none when
// it cannot be read.
std::vector<std::string> FolderNames(const std::string& dir);
// The folder of the art packs' RIP art beside the project, or "".
std::string PacksDir();

// A SAUCE record's fields, for building one.
struct SauceFields {
  std::string title, author, group;  // code page 437 bytes, padded with `pad` to their widths
  std::string date;                  // its 8 bytes as they are, padded with `pad`
  std::uint32_t file_size = 0;
  int comments = 0;  // the count, whatever block there is
  char pad = ' ';
};
// The 128 bytes of a record of these fields, of a RIPscrip file (data type
// 1, file type 3, 640 x 350 in 16 colours).
std::string SauceRecord(const SauceFields& fields);
// A "COMNT" block of these lines, each padded with spaces to 64 bytes.
std::string CommentBlock(const std::vector<std::string>& lines);

}  // namespace glidebar::player::testing

#endif  // GLIDEBAR_TESTS_PLAY_H_
