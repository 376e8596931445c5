// SPDX-License-Identifier: GPL-3.0-or-later
#include <gif_lib.h>
#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "player/gif_writer.h"
#include "player/player.h"
#include "player/terminal.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using testing::At;
using testing::Collect;
using testing::Play;
using glidebar::testing::ReadFile;
using glidebar::testing::RunGlidebar;
using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;

// The tool's script for a text at row 20.
std::string ToolScript(const std::string& text, const std::string& speed) {
  TempDir dir;
  WriteFile(dir / "in.txt", text);
  glidebar::testing::ToolResult r = RunGlidebar({"in.txt", "out.rip", "20", speed, "true"}, {dir.path()});
  EXPECT_EQ(r.status, 0);
  // The tool was given out.rip, but the file it leaves is named in upper case.
  return ReadFile(dir / "OUT.RIP");
}

// Checks the last picture pixel by pixel: colour 0 outside the band, 15 inside it, and a mix of
// the two only in the rows of the text.
TEST(CrawlPlayTest, LastFrameHoldsTheBandAndNothingElse) {
  auto played = Play(ToolScript("HELLO\r\nWORLD\r\n", "3"));
  const Screen& s = played->screen;
  int text_pixels = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The band takes rows 190 to 210 from column 20 to the right edge; its text is eight rows
      // high, 200 to 207.
      bool in_band = y >= 190 && y <= 210 && x >= 20;
      bool in_text_rows = y >= 200 && y <= 207;
      std::uint8_t p = s.At(x, y);
      if (!in_band) {
        ASSERT_EQ(p, 0) << x << "," << y;
      } else if (!in_text_rows) {
        ASSERT_EQ(p, 15) << x << "," << y;
      } else {
        ASSERT_TRUE(p == 15 || p == 0) << x << "," << y;
        // Text is colour 0 on the band's 15, so the dark pixels of these rows are the letters.
        text_pixels += p == 0;
      }
    }
  }
  // A band with no text at all would pass the checks in the loop; this count rules it out.
  EXPECT_GT(text_pixels, 100);
  // The 66 groups are 54 plus 12: five letters and one for the line end, for each of the two
  // lines.
  EXPECT_EQ(played->frames.frames.size(), 1u + 66u);  // the band's end, then a frame a group
  EXPECT_EQ(played->frames.frames.back(), s.pixels());
}

TEST(CrawlPlayTest, BandGrowsTenPixelsACharacter) {
  for (const char* text : {"", "AB\r\n", "\r\n"}) {
    std::string script = ToolScript(text, "1");
    auto played = Play(script);
    // A CR LF pair counts as one character, hence the minus 1: "AB\r\n" gives 54 + 4 - 1 = 57, and
    // a lone line end gives 55.
    int n = std::string(text).empty() ? 0 : 54 + static_cast<int>(std::string(text).size()) - 1;
    // For n = 57 the left edge is 620 - 570 = 50, and for 55 it is 70, both still right of column
    // 20, where a longer text's band stops. The empty text needs its own value: the formula would
    // give 620, yet the band's end is drawn from 610.
    int left = n == 0 ? 610 : 620 - 10 * n;
    EXPECT_EQ(played->screen.At(left, 195), 15) << n;
    // The neighbours just outside the left edge, the top row and the bottom row must be 0, so a
    // band one pixel too large fails.
    EXPECT_EQ(played->screen.At(left - 1, 195), 0) << n;
    EXPECT_EQ(played->screen.At(639, 190), 15) << n;
    EXPECT_EQ(played->screen.At(639, 189), 0) << n;
    EXPECT_EQ(played->screen.At(639, 211), 0) << n;
  }
}

TEST(CrawlPlayTest, FramesMoveTheTextTenPixelsLeft) {
  auto played = Play(ToolScript("ABCDEFGHIJ\r\n", "2"));
  const auto& frames = played->frames.frames;
  // One frame for the band's end, 54 groups, then ten letters and the line end.
  ASSERT_EQ(frames.size(), 1u + 54u + 11u);
  // Frame 0 shows the band's end alone, before the text starts to move, so the first pair compared
  // is frames 1 and 2.
  for (std::size_t k = 1; k + 1 < frames.size(); ++k) {
    for (int y = 190; y <= 210; ++y) {
      // The shift brings new pixels in at the right, so the comparison stops at column 609, which
      // must match column 619 of the frame before.
      for (int x = 20; x < 610; ++x) {
        ASSERT_EQ(At(frames[k + 1], x, y), At(frames[k], x + 10, y)) << "frame " << k << " " << x << "," << y;
      }
    }
  }
}

TEST(CrawlPlayTest, LargerSpeedGivesLongerDelaysNotOtherPictures) {
  auto slow = Play(ToolScript("HELLO\r\n", "3"));
  auto fast = Play(ToolScript("HELLO\r\n", "1"));
  ASSERT_EQ(slow->frames.frames, fast->frames.frames);
  // Starting at 2 makes the first gap the one between frames 1 and 2, which leaves out the band's
  // end in frame 0.
  for (std::size_t k = 2; k < slow->frames.times.size(); ++k) {
    double slow_gap = slow->frames.times[k] - slow->frames.times[k - 1];
    double fast_gap = fast->frames.times[k] - fast->frames.times[k - 1];
    EXPECT_GT(slow_gap, fast_gap * 1.4) << k;
  }
}

// Small hand-made scenes and the pixels they must set.
TEST(DrawingTest, CommandsLandOnTheirPixels) {
  struct Pixel {
    int x, y;
    std::uint8_t color;
  };
  struct Case {
    const char* name;
    const char* script;
    std::vector<Pixel> pixels;
  };
  // Coordinates are pairs of base-36 digits: 0A is 10, 0K is 20 and 1E is 50, so |R0A0A0K0K runs
  // from 10,10 to 20,20. Many cases also name a pixel just outside the shape, which must stay 0.
  // The circle of radius 10 reaches ten columns but only seven rows from its centre, so its top is
  // row 43. In the viewport case the line would run to 35, but it starts at the viewport's corner
  // 10,10 and is cut after column 20. ZZ is 1295, far off the screen.
  const Case kCases[] = {
      {"line", "!|c0E|L00000A00\r\n", {{0, 0, 14}, {10, 0, 14}, {11, 0, 0}, {5, 1, 0}}},
      {"diagonal line", "!|L00000505\r\n", {{3, 3, 15}, {3, 4, 0}, {5, 5, 15}}},
      {"dotted line", "!|=01000001|L00000F00\r\n", {{0, 0, 0}, {2, 0, 15}, {3, 0, 15}, {4, 0, 0}}},
      {"thick line", "!|=00000003|L0A0A1E0A\r\n", {{15, 9, 15}, {15, 10, 15}, {15, 11, 15}, {15, 12, 0}}},
      {"rectangle", "!|R0A0A0K0K\r\n",
       {{10, 10, 15}, {20, 15, 15}, {15, 20, 15}, {15, 15, 0}, {21, 21, 0}}},
      {"bar", "!|S0104|B0A0A0K0K\r\n", {{10, 10, 4}, {20, 20, 4}, {15, 15, 4}, {21, 15, 0}}},
      {"circle", "!|C1E1E0A\r\n", {{60, 50, 15}, {40, 50, 15}, {50, 43, 15}, {50, 57, 15}, {50, 50, 0}, {50, 42, 0}}},
      {"filled triangle", "!|S010E|p0300000K00000K\r\n",
       {{5, 5, 14}, {10, 0, 15}, {0, 10, 15}, {15, 15, 0}}},
      {"flood fill", "!|R0A0A0K0K|S0104|F0F0F0F\r\n",
       {{15, 15, 4}, {11, 19, 4}, {10, 10, 15}, {25, 25, 0}, {9, 15, 0}}},
      {"fill stops at the border only", "!|c02|R0A0A0K0K|c0F|S0104|F0F0F02\r\n",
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
      {"paste off the right edge is ignored", "!|S010F|B00000909|1C000009090|1PHZ00000\r\n",
       {{635, 5, 0}}},
      {"paste at a place", "!|S010F|B00000909|1C000009090|1P0K0K000\r\n", {{20, 20, 15}, {29, 29, 15}, {30, 30, 0}}},
      {"pie slice", "!|S0102|I1E1E002I0K\r\n", {{57, 45, 2}, {45, 55, 0}, {50, 50, 15}, {60, 50, 15}}},
      {"filled oval", "!|S0103|o1E1E0K0A\r\n", {{50, 50, 3}, {70, 50, 15}, {50, 60, 15}, {72, 50, 0}}},
      {"raw text goes to the text window", "HI\r\n", {{1, 0, 15}}},
      {"reset clears", "!|S010F|B00000909|*\r\n", {{5, 5, 0}}},
  };
  for (const Case& c : kCases) {
    auto played = Play(c.script);
    for (const Pixel& p : c.pixels)
      EXPECT_EQ(played->screen.At(p.x, p.y), p.color) << c.name << " at " << p.x << "," << p.y;
  }
}

TEST(DrawingTest, PaletteChangesEveryPixelOfThatColour) {
  auto played = Play("!|S0101|B00000909|a0104\r\n");
  // The pixel keeps its number 1; what changes is the palette entry behind it, so no pixel is
  // drawn again.
  EXPECT_EQ(played->screen.At(5, 5), 1);
  EXPECT_EQ(played->screen.palette()[1], 4);
  Rgb c = MasterColor(played->screen.palette()[1]);
  EXPECT_EQ(c.r, 0xAA);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(MasterColor(kDefaultPalette[6]).g, 0x55);  // brown
}

TEST(MegaNumTest, Digits) {
  EXPECT_EQ(MegaNum("00"), 0);
  // H is 17 and S is 28, so the value is 17 * 36 + 28 = 640.
  EXPECT_EQ(MegaNum("HS"), 640);
  // Lower-case digits count like upper-case ones: 5 * 36 + 10 = 190.
  EXPECT_EQ(MegaNum("5a"), 190);
  EXPECT_EQ(MegaNum("ZZ"), 1295);
  // Empty text and a character that is no digit both give -1, which two valid digits cannot, so
  // the result is distinct from a real 0.
  EXPECT_EQ(MegaNum(""), -1);
  EXPECT_EQ(MegaNum("1-"), -1);
  // Digits before the letter are the level, so |15Xab is level 15, type X, arguments ab. In the
  // last command the bar behind a backslash is text and starts no new command, which keeps the
  // count at five; each escape loses its backslash.
  std::vector<RipCommand> cmds = SplitCommands("|1K|*|c00|15Xab|@00\\|\\!\\\\x");
  ASSERT_EQ(cmds.size(), 5u);
  EXPECT_EQ(cmds[0].level, "1");
  EXPECT_EQ(cmds[0].type, 'K');
  EXPECT_EQ(cmds[3].level, "15");
  EXPECT_EQ(cmds[3].args, "ab");
  EXPECT_EQ(cmds[4].args, "00|!\\x");
}

TEST(PlayerTest, HostileInputNeverCrashes) {
  std::string junk;
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  unsigned seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245 + 12345;
    junk += static_cast<char>(seed >> 16);
    // A new line opening with the command prefix every 97 bytes lets the junk reach the commands
    // as well as the raw text.
    if (i % 97 == 0) junk += "\n!|";
  }
  auto played = Play(junk);
  EXPECT_TRUE(played->frames.finished);
  // More than three million backslashes (3 * 1048576) without a line end: the whole input is one
  // unfinished line, which Finish has to deal with.
  auto long_line = Play(std::string(3 << 20, '\\'));
  EXPECT_TRUE(long_line->frames.finished);
}

// Both frame sinks at once.
struct Tee : FrameSink {
  // Held by reference, so both sinks must outlive the Tee. Player clears the screen's dirty area
  // only after Frame returns, so the second sink still sees the same changes as the first.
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

// Each GIF frame, drawn over the ones before, shows exactly the screen the
// play showed at that frame, palette changes included.
TEST(GifTest, FramesComposeToThePlayedScreens) {
  TempDir dir;
  // After the crawl, colour 15 is given master colour 4 and a bar of colour 2 is drawn across the
  // top, so the last frame is shown in a palette other than the default.
  const std::string script = ToolScript("AB|\r\n", "2") + "!|a0F04\r\n!|1K\r\n!|S0102|B0000HS0A\r\n";
  Terminal terminal;
  const Screen& screen = terminal.screen();
  Collect collect;
  {
    // The writer lives in a block of its own, so it is destroyed before the file is read back.
    GifWriter gif(dir / "t.gif", 1);
    Tee tee(collect, gif);
    Player player(terminal, tee);
    player.Feed(script);
    player.Finish();
    ASSERT_EQ(gif.error(), "");
  }
  int error = 0;
  GifFileType* gif = DGifOpenFileName((dir / "t.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  ASSERT_EQ(static_cast<std::size_t>(gif->ImageCount), collect.frames.size());
  // Carried from frame to frame: each image covers just its own rectangle, and the rest must keep
  // what earlier frames painted.
  std::vector<Rgb> canvas(static_cast<std::size_t>(kWidth) * kHeight, Rgb{0, 0, 0});
  for (int k = 0; k < gif->ImageCount; ++k) {
    const SavedImage& img = gif->SavedImages[k];
    // A frame without a colour map of its own uses the GIF's global one.
    const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
    for (int y = 0; y < img.ImageDesc.Height; ++y) {
      for (int x = 0; x < img.ImageDesc.Width; ++x) {
        GifColorType c = map->Colors[img.RasterBits[y * img.ImageDesc.Width + x]];
        canvas[static_cast<std::size_t>(img.ImageDesc.Top + y) * kWidth + img.ImageDesc.Left + x] =
            Rgb{c.Red, c.Green, c.Blue};
      }
    }
    // The palette of frame k is the one in force when it was taken; the
    // last frame's is the screen's.
    if (k + 1 < gif->ImageCount) continue;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // Compared as RGB, since the screen holds colour numbers and the canvas holds colours
        // already looked up.
        Rgb want = MasterColor(screen.palette()[collect.frames[k][static_cast<std::size_t>(y) * kWidth + x]]);
        Rgb got = canvas[static_cast<std::size_t>(y) * kWidth + x];
        ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b) << "frame " << k << " at " << x << "," << y;
      }
    }
  }
  // A middle frame, in the default palette, matches its screen too.
  std::vector<Rgb> mid(static_cast<std::size_t>(kWidth) * kHeight, Rgb{0, 0, 0});
  // The crawl makes up nearly all the frames and the palette changes after it, so the frames up to
  // the middle can be read with the global map and checked against the default palette.
  const int k_mid = gif->ImageCount / 2;
  for (int k = 0; k <= k_mid; ++k) {
    const SavedImage& img = gif->SavedImages[k];
    for (int y = 0; y < img.ImageDesc.Height; ++y)
      for (int x = 0; x < img.ImageDesc.Width; ++x) {
        GifColorType c = gif->SColorMap->Colors[img.RasterBits[y * img.ImageDesc.Width + x]];
        mid[static_cast<std::size_t>(img.ImageDesc.Top + y) * kWidth + img.ImageDesc.Left + x] = Rgb{c.Red, c.Green, c.Blue};
      }
  }
  for (std::size_t i = 0; i < mid.size(); ++i) {
    Rgb want = MasterColor(kDefaultPalette[collect.frames[static_cast<std::size_t>(k_mid)][i]]);
    ASSERT_TRUE(mid[i].r == want.r && mid[i].g == want.g && mid[i].b == want.b) << "pixel " << i;
  }
  DGifCloseFile(gif, &error);
}

// The program itself.
struct Ran {
  int status;
  std::string out, err;
};
Ran Ripplay(const std::string& args) {
  TempDir dir;
  // The arguments go to the shell as they are, so callers put quotes round their paths. Both
  // streams go to files, which are read back before the directory object goes out of scope.
  std::string cmd = std::string("'") + RIPPLAY_BINARY + "' " + args + " >'" + (dir / "o") + "' 2>'" +
                    (dir / "e") + "'";
  int rc = std::system(cmd.c_str());
  // A run that did not exit by itself gives -1, which matches no status the tests expect.
  return Ran{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(dir / "o"), ReadFile(dir / "e")};
}

TEST(RipplayTest, WritesGifAndPngBesideTheScript) {
  TempDir dir;
  WriteFile(dir / "OUT.RIP", ToolScript("HI\r\n", "2"));
  Ran r = Ripplay("'" + dir.path() + "/OUT.RIP'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The new extension follows the case of the script's: OUT.RIP gives OUT.GIF, while art.rip gives
  // art.png in the test of the options.
  EXPECT_NE(r.out.find(dir / "OUT.GIF"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(dir / "OUT.PNG"), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);

  int error = 0;
  GifFileType* gif = DGifOpenFileName((dir / "OUT.GIF").c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->SWidth, 640);
  EXPECT_EQ(gif->SHeight, 350);
  EXPECT_EQ(gif->ImageCount, 1 + 54 + 3);
  GraphicsControlBlock first{}, second{};
  DGifSavedExtensionToGCB(gif, 1, &first);
  DGifSavedExtensionToGCB(gif, gif->ImageCount - 1, &second);
  EXPECT_GT(first.DelayTime, 0);
  // No later frame tells how long the last one shows, so it gets the fixed delay.
  EXPECT_EQ(second.DelayTime, kFinalDelayCs);
  DGifCloseFile(gif, &error);

  FILE* f = std::fopen((dir / "OUT.PNG").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  EXPECT_EQ(png_get_image_width(png, info), 640u);
  EXPECT_EQ(png_get_image_height(png, info), 350u);
  png_bytepp rows = png_get_rows(png, info);
  // Three bytes a pixel, so 639 * 3 is the red byte of the last column. Row 195 lies in the band
  // and row 100 above it.
  EXPECT_EQ(rows[195][639 * 3], 0xFF);  // the band's white
  EXPECT_EQ(rows[100][639 * 3], 0x00);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
}

TEST(RipplayTest, Options) {
  TempDir dir;
  WriteFile(dir / "art.rip", "!|L00000A0A\r\n");
  Ran r = Ripplay("--no-gif --scale 2 --png '" + (dir / "big.png") + "' '" + (dir / "art.rip") + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(glidebar::testing::FileExists(dir / "art.gif"));
  EXPECT_TRUE(glidebar::testing::FileExists(dir / "big.png"));
  // This form joins the name to the option with an equals sign. The PNG, not named here, still
  // goes beside the script.
  r = Ripplay("--gif='" + (dir / "x.gif") + "' '" + (dir / "art.rip") + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(glidebar::testing::FileExists(dir / "x.gif"));
  EXPECT_TRUE(glidebar::testing::FileExists(dir / "art.png"));
  r = Ripplay("--help");
  EXPECT_EQ(r.status, 0);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(r.out.rfind("Usage: ripplay", 0), 0u);
  EXPECT_EQ(Ripplay("--scale 9 x").status, 1);
  EXPECT_EQ(Ripplay("").status, 1);
}

TEST(RipplayTest, MissingOrUnreadableScriptIsOneLineAndStatusOne) {
  TempDir dir;
  // The second argument is a directory: it exists, but must be refused like a missing file.
  for (const std::string& arg : {dir / "nothere.rip", dir.path()}) {
    Ran r = Ripplay("'" + arg + "'");
    EXPECT_EQ(r.status, 1) << arg;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("ripplay: cannot read ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// The README's example: the upper-cased viewer word finds ripplay on PATH.
TEST(RipplayTest, TheToolRunsItAsItsViewer) {
  TempDir dir;
  WriteFile(dir / "story.txt", "HELLO\r\n");
  std::string bin = RIPPLAY_BINARY;
  // The directory of the built program comes first, so the bare word ripplay is looked up there
  // before the system's directories.
  std::string path = "PATH=" + bin.substr(0, bin.find_last_of('/')) + ":/usr/bin:/bin";
  glidebar::testing::ToolResult r = RunGlidebar({"story.txt", "out.rip", "20", "3", "ripplay"}, {dir.path(), {path}});
  EXPECT_EQ(r.status, 0) << r.err;
  // OUT.RIP is the tool's own output; the GIF and the PNG show that the viewer ran on it.
  for (const char* name : {"OUT.RIP", "OUT.GIF", "OUT.PNG"})
    EXPECT_TRUE(glidebar::testing::FileExists(dir / name)) << name;
}

}  // namespace
}  // namespace glidebar::player
