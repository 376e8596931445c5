// SPDX-License-Identifier: GPL-3.0-or-later
// Plays the real RIP art beside the project (when it is there) and compares
// each last frame with the reference renders: an independent viewer's for
// every file, the original terminal's screenshots for some. Fails when the
// median share of identical pixels drops below what ripplay has reached.
#include <dirent.h>
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "player/rip/player.h"
#include "player/rip/terminal.h"
#include "tests/play.h"

namespace glidebar::player {
namespace {

// What ripplay reaches today, less a little room for rounding.
constexpr double kViewerMedianFloor = 99.8;
constexpr double kTerminalMedianFloor = 99.9;
// Files below 95 % against the viewer: only STEREO2, whose every pixel is
// built from 8 x 8 text, whose glyphs no packaged font draws as the
// terminal did.
constexpr int kMostFilesBelow95 = 1;

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return names;
  while (dirent* e = ::readdir(d.get()))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  std::sort(names.begin(), names.end());
  return names;
}

// The RGB bytes of a PNG, or empty when it cannot be read.
std::vector<std::uint8_t> ReadPngRgb(const std::string& path, unsigned* width, unsigned* height) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return {};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  png_init_io(png, f.get());
  png_read_png(png, info,
               PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_ALPHA |
                   PNG_TRANSFORM_GRAY_TO_RGB,
               nullptr);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  png_bytepp rows = png_get_rows(png, info);
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(*width) * *height * 3);
  for (unsigned y = 0; y < *height; ++y) rgb.insert(rgb.end(), rows[y], rows[y] + *width * 3);
  png_destroy_read_struct(&png, &info, nullptr);
  return rgb;
}

// The share of pixels of the screen, in percent, that have the reference's
// colour; -1 when there is no reference.
double Agreement(const Screen& screen, const std::string& reference) {
  unsigned w = 0, h = 0;
  std::vector<std::uint8_t> ref = ReadPngRgb(reference, &w, &h);
  if (ref.empty()) return -1;
  if (w != kWidth || h != kHeight) return 0;
  long same = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Rgb c = MasterColor(screen.palette()[screen.At(x, y)]);
      const std::uint8_t* r = &ref[(static_cast<std::size_t>(y) * kWidth + x) * 3];
      same += c.r == r[0] && c.g == r[1] && c.b == r[2];
    }
  }
  return 100.0 * static_cast<double>(same) / (kWidth * kHeight);
}

struct Discard : FrameSink {
  void Frame(const Screen&, double) override {}
  void Finish(double) override {}
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

TEST(CorpusTest, RealArtLooksAsTheReferencesShowIt) {
  const std::string corpus = testing::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus of real RIP art beside the project";
  std::vector<double> viewer, terminal;
  std::ostringstream table;
  for (const std::string& set : Entries(corpus + "/rips")) {
    for (const std::string& file : Entries(corpus + "/rips/" + set)) {
      const std::string name = file.substr(0, file.find_last_of('.'));
      std::ifstream in(corpus + "/rips/" + set + "/" + file, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      TerminalOptions options;
      options.fonts_dir = corpus + "/fonts";
      options.icons_dir = corpus + "/icons";
      Terminal term(options);
      Discard sink;
      Player player(term, sink);
      player.Feed(bytes.str());
      player.Finish();
      const double v = Agreement(term.screen(), corpus + "/viewer/" + set + "/" + name + ".png");
      const double t = Agreement(term.screen(), corpus + "/terminal/" + name + ".png");
      if (v >= 0) viewer.push_back(v);
      if (t >= 0) terminal.push_back(t);
      table << set << "/" << name << " " << v;
      if (t >= 0) table << " " << std::to_string(t);
      table << "\n";
    }
  }
  ASSERT_FALSE(viewer.empty());
  EXPECT_GE(Median(viewer), kViewerMedianFloor) << table.str();
  EXPECT_LE(std::count_if(viewer.begin(), viewer.end(), [](double v) { return v < 95; }), kMostFilesBelow95)
      << table.str();
  if (!terminal.empty()) {
    EXPECT_GE(Median(terminal), kTerminalMedianFloor) << table.str();
  }
}

}  // namespace
}  // namespace glidebar::player
