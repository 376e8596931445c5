// SPDX-License-Identifier: GPL-3.0-or-later
// Plays the real RIP art beside the project (when it is there) and compares
// each last frame with the reference renders: an independent viewer's for
// every file, the original terminal's screenshots for some. Two folders:
// the corpus, and the art packs of the 1990s art groups. Each fails when
// its median share of identical pixels drops below what ripplay has
// reached, or more files fall below 95 %.
#include <png.h>
#include <sys/stat.h>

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
constexpr double kViewerMedianFloor = 99.88;
constexpr double kTerminalMedianFloor = 99.98;
// Every terminal screenshot is matched but for a few dozen pixels.
constexpr double kTerminalFloor = 99.9;
// No corpus file falls below 95 % against the viewer.
constexpr int kMostFilesBelow95 = 0;

// The packs have no screenshots of the terminal. Below 95 % against the
// viewer: KRL-SLS1 (pie slices the viewer fills by a flood that leaks out of
// them) and LD-TF2 (fills that leak through the viewer's polygon edges),
// where the viewer is wrong.
constexpr double kPacksMedianFloor = 99.0;
constexpr int kPacksMostFilesBelow95 = 2;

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

bool IsDir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Each file's agreement with the viewer and, where there is a screenshot,
// with the terminal (-1 where there is none), and a table of them all for
// a failure's message. The fonts and icons are the folder's own, else the
// corpus's, which the packs share.
struct Scores {
  std::vector<double> viewer, terminal;
  std::string table;
};

Scores Score(const std::string& dir, const std::string& corpus) {
  Scores scores;
  std::ostringstream table;
  const std::string fonts = IsDir(dir + "/fonts") ? dir + "/fonts" : corpus + "/fonts";
  const std::string icons = IsDir(dir + "/icons") ? dir + "/icons" : corpus + "/icons";
  for (const std::string& set : testing::FolderNames(dir + "/rips")) {
    for (const std::string& file : testing::FolderNames(dir + "/rips/" + set)) {
      const std::string name = file.substr(0, file.find_last_of('.'));
      std::ifstream in(dir + "/rips/" + set + "/" + file, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      TerminalOptions options;
      options.fonts_dir = fonts;
      options.icons_dir = icons;
      Terminal term(options);
      Discard sink;
      Player player(term, sink);
      player.Feed(bytes.str());
      player.Finish();
      const double v = Agreement(term.screen(), dir + "/viewer/" + set + "/" + name + ".png");
      const double t = Agreement(term.screen(), dir + "/terminal/" + name + ".png");
      if (v >= 0) scores.viewer.push_back(v);
      if (t >= 0) scores.terminal.push_back(t);
      table << set << "/" << name << " " << v;
      if (t >= 0) table << " " << t;
      table << "\n";
    }
  }
  scores.table = table.str();
  return scores;
}

long Below(const std::vector<double>& v, double floor) {
  return std::count_if(v.begin(), v.end(), [floor](double x) { return x < floor; });
}

TEST(CorpusTest, RealArtLooksAsTheReferencesShowIt) {
  const std::string corpus = testing::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus of real RIP art beside the project";
  const Scores s = Score(corpus, corpus);
  ASSERT_FALSE(s.viewer.empty());
  EXPECT_GE(Median(s.viewer), kViewerMedianFloor) << s.table;
  EXPECT_LE(Below(s.viewer, 95), kMostFilesBelow95) << s.table;
  if (!s.terminal.empty()) {
    EXPECT_GE(Median(s.terminal), kTerminalMedianFloor) << s.table;
    EXPECT_EQ(Below(s.terminal, kTerminalFloor), 0) << s.table;
  }
}

TEST(CorpusTest, TheArtPacksLookAsTheViewerShowsThem) {
  const std::string packs = testing::PacksDir();
  if (packs.empty()) GTEST_SKIP() << "no art packs beside the project";
  const Scores s = Score(packs, testing::CorpusDir());
  ASSERT_FALSE(s.viewer.empty());
  EXPECT_GE(Median(s.viewer), kPacksMedianFloor) << s.table;
  EXPECT_LE(Below(s.viewer, 95), kPacksMostFilesBelow95) << s.table;
}

}  // namespace
}  // namespace glidebar::player
