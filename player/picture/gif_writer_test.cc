// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/picture/gif_writer.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>

#include "player/rip/player.h"
#include "player/rip/terminal.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::TempDir;
using testing::Collect;

// Both frame sinks at once.
struct Tee : FrameSink {
  FrameSink& a;
  FrameSink& b;
  Tee(FrameSink& x, FrameSink& y) : a(x), b(y) {}
  void Frame(const Screen& s, double t) override {
    a.Frame(s, t);
    b.Frame(s, t);
  }
  void Finish(double t) override {
    a.Finish(t);
    b.Finish(t);
  }
};

// Plays `script` into a GIF at `path`, keeping every frame in `collect`.
void PlayToGif(const std::string& path, const std::string& script, Geometry geometry, PlayClock clock,
               Collect* collect) {
  std::string error;
  std::optional<OutputTarget> target = ResolveOutput(path, &error);
  ASSERT_TRUE(target) << error;
  std::unique_ptr<OutputFile> out = OutputFile::Open(*target, &error);
  ASSERT_TRUE(out) << error;
  Terminal terminal;
  GifWriter gif(*out, geometry);
  Tee tee(*collect, gif);
  Player player(terminal, tee, clock);
  player.Feed(script);
  player.Finish();
  ASSERT_EQ(gif.error(), "");
  ASSERT_TRUE(out->Commit()) << out->error();
}

bool operator==(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Decodes a GIF and calls `check` with the picture it shows after each
// frame (transparent pixels keep what was there) and that frame's delay.
void EachPicture(const std::string& path,
                 const std::function<void(int, const std::vector<Rgb>&, int w, int delay)>& check) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  std::vector<Rgb> canvas(static_cast<std::size_t>(gif->SWidth) * gif->SHeight, Rgb{1, 2, 3});
  for (int k = 0; k < gif->ImageCount; ++k) {
    const SavedImage& img = gif->SavedImages[k];
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(gif, k, &gcb);
    const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
    for (int y = 0; y < img.ImageDesc.Height; ++y) {
      for (int x = 0; x < img.ImageDesc.Width; ++x) {
        const int index = img.RasterBits[y * img.ImageDesc.Width + x];
        if (index == gcb.TransparentColor) continue;
        GifColorType c = map->Colors[index];
        canvas[static_cast<std::size_t>(img.ImageDesc.Top + y) * gif->SWidth + img.ImageDesc.Left + x] =
            Rgb{c.Red, c.Green, c.Blue};
      }
    }
    check(k, canvas, gif->SWidth, gcb.DelayTime);
  }
  DGifCloseFile(gif, &error);
}

// Every frame, drawn over the ones before, shows exactly the screen the
// play showed when it was taken, in the palette then in force.
void ExpectFramesShowThePlay(const std::string& path, const Collect& collect, Geometry geometry) {
  int count = 0;
  EachPicture(path, [&](int k, const std::vector<Rgb>& canvas, int w, int) {
    ++count;
    ASSERT_LT(static_cast<std::size_t>(k), collect.frames.size());
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgb want = MasterColor(collect.palettes[k][collect.frames[k][static_cast<std::size_t>(y) * kWidth + x]]);
        for (int py = geometry.FirstRow(y); py < geometry.FirstRow(y + 1); ++py)
          for (int px = x * geometry.scale; px < (x + 1) * geometry.scale; ++px)
            ASSERT_TRUE(canvas[static_cast<std::size_t>(py) * w + px] == want)
                << "frame " << k << " at " << x << "," << y << " (picture " << px << "," << py << ")";
      }
    }
  });
  EXPECT_EQ(static_cast<std::size_t>(count), collect.frames.size());
}

TEST(GifTest, FramesComposeToThePlayedScreens) {
  TempDir dir;
  const std::string script = testing::CrawlScript("AB|\r\n", "2") + "!|a0F04\r\n!|1K\r\n!|S0102|B0000HS0A\r\n";
  Collect collect;
  PlayToGif(dir / "t.gif", script, Geometry{}, PlayClock{}, &collect);
  ASSERT_GT(collect.frames.size(), 50u);
  ExpectFramesShowThePlay(dir / "t.gif", collect, Geometry{});
}

// Frames with a colour map of their own and frames in the default one, in
// turn (the case where giflib's copies of the maps were lost): each shows
// its own colours, and only the pixels of the colour that changed are
// painted again.
TEST(GifTest, AlternatingPalettesShowTheirOwnColours) {
  TempDir dir;
  std::string script = "!|S0101|B00000Z9Q|c0E|L00009Q9Q|S010C|o5K5K3K2K\r\n";
  for (int i = 0; i < 6; ++i) script += "!|a0104\r\n\r\n!|a0101\r\n\r\n";
  PlayClock slow;
  slow.seconds_per_byte = 0.1;  // a frame for each change
  Collect collect;
  PlayToGif(dir / "p.gif", script, Geometry{}, slow, &collect);
  ASSERT_EQ(collect.frames.size(), 13u);
  ExpectFramesShowThePlay(dir / "p.gif", collect, Geometry{});
  int error = 0;
  GifFileType* gif = DGifOpenFileName((dir / "p.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  for (int k = 1; k < gif->ImageCount; ++k) {
    // Colour 1 fills the left bar: the frame holds it and little else.
    const GifImageDesc& d = gif->SavedImages[k].ImageDesc;
    EXPECT_EQ(d.Left, 0) << k;
    EXPECT_LE(d.Width, 36 * 2) << k;
    EXPECT_EQ(d.ColorMap != nullptr, k % 2 == 1) << k;
  }
  DGifCloseFile(gif, &error);
}

// A palette change over a busy picture repaints the pixels of that colour
// alone, the others left transparent, and still shows the right picture.
TEST(GifTest, PaletteChangeOverABusyPictureKeepsTheRestTransparent) {
  TempDir dir;
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  auto mn = [&](int v) { return std::string{digits[v / 36], digits[v % 36]}; };
  std::string script = "!";
  for (int i = 0; i < 300; ++i)
    script += "|c" + mn(i % 16) + "|L" + mn(i * 37 % 640) + mn(i * 91 % 350) + mn(i * 53 % 640) + mn(i * 29 % 350);
  script += "\r\n\r\n!|a0104\r\n\r\n!|a0E3F\r\n\r\n!|a0101\r\n\r\n";
  PlayClock slow;
  slow.seconds_per_byte = 0.01;
  Collect collect;
  PlayToGif(dir / "b.gif", script, Geometry{}, slow, &collect);
  ExpectFramesShowThePlay(dir / "b.gif", collect, Geometry{});
  ASSERT_EQ(collect.frames.size(), 4u);
  int error = 0;
  GifFileType* gif = DGifOpenFileName((dir / "b.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  for (int k = gif->ImageCount - 3; k < gif->ImageCount; ++k) {
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(gif, k, &gcb);
    EXPECT_NE(gcb.TransparentColor, NO_TRANSPARENT_COLOR) << k;
  }
  DGifCloseFile(gif, &error);
}

// A step of a play drawn straight onto a screen: what it draws, when it
// is shown, and how long the GIF must then show it.
struct Step {
  std::function<void(Screen&)> draw;
  int centiseconds;
  int delay;
};

// Draws the steps one by one into a GIF at `path`, as the player hands
// screens over, and keeps each screen as shown in `collect`.
void WriteSteps(const std::string& path, const std::vector<Step>& steps, Collect* collect) {
  std::string error;
  std::optional<OutputTarget> target = ResolveOutput(path, &error);
  ASSERT_TRUE(target) << error;
  std::unique_ptr<OutputFile> out = OutputFile::Open(*target, &error);
  ASSERT_TRUE(out) << error;
  GifWriter gif(*out, Geometry{});
  Screen screen;
  for (const Step& step : steps) {
    step.draw(screen);
    gif.Frame(screen, step.centiseconds / 100.0);
    collect->Frame(screen, step.centiseconds / 100.0);
    screen.ClearDirty();
  }
  gif.Finish(steps.back().centiseconds / 100.0);
  ASSERT_EQ(gif.error(), "");
  ASSERT_TRUE(out->Commit()) << out->error();
}

void Noise(Screen& s, int x0, int y0, int x1, int y1, int every) {
  std::uint32_t r = 99;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if ((r = r * 1103515245 + 12345) % every == 0) s.Set(x, y, static_cast<std::uint8_t>(r >> 16) & 15);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The edges of the coding, each a frame: a screen of noise (the code table
// full and cleared again and again), a frame that changes nothing (one
// pixel keeps the time), one pixel in the far corner, a palette change
// over the noise, half the screen one colour, sparse noise that leaves
// most pixels transparent, the default palette again; delays from one
// hundredth to the longest a GIF holds. giflib and ImageMagick both see
// every screen and delay.
TEST(GifTest, EdgesOfTheCodingDecodeInGiflibAndImageMagick) {
  const std::vector<Step> steps = {
      {[](Screen& s) { Noise(s, 0, 0, kWidth - 1, kHeight - 1, 1); }, 0, 5},
      {[](Screen&) {}, 5, 1},
      {[](Screen& s) { s.Set(kWidth - 1, kHeight - 1, 15); }, 6, 100},
      {[](Screen& s) { s.SetPalette(3, 63); }, 106, 65535},
      {[](Screen& s) {
         for (int y = 0; y < kHeight / 2; ++y) s.FillRow(y, 0, kWidth - 1, 5);
       },
       100000, 2},
      {[](Screen& s) { Noise(s, 300, 200, 399, 249, 7); }, 100002, 1},
      {[](Screen& s) { s.ResetPalette(); }, 100003, kFinalDelayCs},
  };
  TempDir dir;
  Collect collect;
  WriteSteps(dir / "e.gif", steps, &collect);
  ExpectFramesShowThePlay(dir / "e.gif", collect, Geometry{});
  std::vector<int> delays, want;
  for (const Step& step : steps) want.push_back(step.delay);
  EachPicture(dir / "e.gif", [&](int, const std::vector<Rgb>&, int, int delay) { delays.push_back(delay); });
  EXPECT_EQ(delays, want);

  for (const char* tool : {"/usr/bin/convert", "/usr/bin/identify"})
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed";
  glidebar::testing::ToolOptions o;
  ASSERT_EQ(
      glidebar::testing::RunProgram("/usr/bin/convert", {dir / "e.gif", "-coalesce", "rgb:" + dir / "e.rgb"}, o).status,
      0);
  const std::string rgb = ReadAll(dir / "e.rgb");
  const std::size_t screen = static_cast<std::size_t>(kWidth) * kHeight;
  ASSERT_EQ(rgb.size(), steps.size() * screen * 3);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    for (std::size_t i = 0; i < screen; ++i) {
      const Rgb c = MasterColor(collect.palettes[k][collect.frames[k][i]]);
      const char* got = &rgb[(k * screen + i) * 3];
      ASSERT_TRUE(got[0] == static_cast<char>(c.r) && got[1] == static_cast<char>(c.g) &&
                  got[2] == static_cast<char>(c.b))
          << "frame " << k << " pixel " << i;
    }
  }
  glidebar::testing::ToolResult r =
      glidebar::testing::RunProgram("/usr/bin/identify", {"-format", "%T ", dir / "e.gif"}, o);
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream in(r.out);
  delays.assign(std::istream_iterator<int>(in), {});
  EXPECT_EQ(delays, want);
}

// Thousands of frames of a pixel each: every one there, in order, with its
// delay.
TEST(GifTest, ThousandsOfFramesKeepTheirDelays) {
  std::vector<Step> steps;
  for (int k = 0; k < 4000; ++k)
    steps.push_back({[k](Screen& s) { s.Set(k % kWidth, k / kWidth, static_cast<std::uint8_t>(k % 15 + 1)); },
                     k * 4 + k / 1000, k == 3999 ? kFinalDelayCs : 4 + (k % 1000 == 999)});
  TempDir dir;
  Collect collect;
  WriteSteps(dir / "t.gif", steps, &collect);
  int count = 0;
  EachPicture(dir / "t.gif", [&](int k, const std::vector<Rgb>& canvas, int w, int delay) {
    ++count;
    const Rgb want = MasterColor(kDefaultPalette[k % 15 + 1]);
    EXPECT_TRUE(canvas[static_cast<std::size_t>(k / kWidth) * w + k % kWidth] == want) << k;
    EXPECT_EQ(delay, steps[static_cast<std::size_t>(k)].delay) << k;
  });
  EXPECT_EQ(count, 4000);
}

TEST(GifTest, ScaleAndAspectStretchEveryFrame) {
  TempDir dir;
  const std::string script = "!|S0102|B0A0A1E1E\r\n!|c0E|L00000Z9Q\r\n\r\n!|S0104|o5K5K1E1E\r\n";
  Collect collect;
  const Geometry geometry{2, true};
  PlayToGif(dir / "a.gif", script, geometry, PlayClock{}, &collect);
  int width = 0;
  EachPicture(dir / "a.gif", [&](int, const std::vector<Rgb>& canvas, int w, int) {
    width = w;
    EXPECT_EQ(canvas.size(), 1280u * 960u);
  });
  EXPECT_EQ(width, 1280);
  ExpectFramesShowThePlay(dir / "a.gif", collect, geometry);
}

// 350 rows to 480 (times the scale): each row as often as the next, or once
// more, the longer ones spread evenly.
TEST(GeometryTest, AspectRepeatsRowsEvenly) {
  for (int scale : {1, 3}) {
    const Geometry g{scale, true};
    EXPECT_EQ(g.FirstRow(0), 0);
    EXPECT_EQ(g.FirstRow(kHeight), 480 * scale);
    for (int y = 0; y < kHeight; ++y) {
      const int rows = g.FirstRow(y + 1) - g.FirstRow(y);
      const int fewest = 480 * scale / kHeight;
      EXPECT_TRUE(rows == fewest || rows == fewest + 1) << scale << " row " << y;
      // Never more than one picture row off the exact stretch.
      EXPECT_NEAR(g.FirstRow(y), y * 480.0 * scale / kHeight, 1.0) << y;
    }
  }
  EXPECT_EQ((Geometry{2, false}).FirstRow(100), 200);
}

}  // namespace
}  // namespace glidebar::player
