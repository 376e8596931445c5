// SPDX-License-Identifier: GPL-3.0-or-later
// Plays the real RIP art beside the project (when it is there) and compares
// each last frame with the reference renders: a RIP terminal's (SyncTERM)
// and an independent viewer's for every file, the original terminal's
// screenshots for some. Two folders: the corpus, and the art packs of the
// 1990s art groups. Each fails when a median share of identical pixels
// drops below what ripplay has reached, fewer files match the terminal to
// the pixel, or a file falls below 95 % that is not known to be the
// reference's fault (docs/accuracy.md says why for each).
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
constexpr double kViewerMedianFloor = 99.95;
constexpr double kPeerMedianFloor = 99.995;
constexpr int kPeerExactFloor = 59;
constexpr double kTerminalMedianFloor = 99.995;
constexpr int kTerminalExactFloor = 11;
// Every terminal screenshot is matched but for a few pixels.
constexpr double kTerminalFloor = 99.99;

// The packs have no screenshots of the terminal.
constexpr double kPacksMedianFloor = 99.05;
constexpr double kPacksPeerMedianFloor = 99.995;
constexpr int kPacksPeerExactFloor = 35;

// The files below 95 % against a reference, and why: where the reference
// is wrong, and where ripplay still is.
struct Explained {
  const char* file;       // SET/NAME
  const char* reference;  // "viewer" or "peer"
  const char* why;
};
constexpr Explained kExplained[] = {
    {"set1/FIERO", "viewer", "floods the black fill of the wheel arch out over the whole car"},
    {"set1/BAKER", "peer", "SyncTERM shows one colour over the whole screen: a fill that escapes"},
    {"set3/CHAPLIN", "peer", "SyncTERM shows one colour over the whole screen: a fill that escapes"},
    {"set3/MAINMENU", "viewer",
     "puts the labels beside icon buttons 2 pixels into the recess ring and their sub-lines' underlines through the "
     "letters"},
    {"set3/US-SUCCO", "viewer",
     "fills through the pixels already of the fill's colour at command 1262 and floods the white lettering"},
    {"packs/KRL-SLS1", "viewer", "fills pie slices by a flood that leaks out of them"},
    {"packs/LD-TF2", "viewer", "fills leak through its polygon edges, a pixel off the terminal's"},
};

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
// colour; -1 when there is no reference. With `has_cursor` the cell where
// SyncTERM shows its text cursor counts as agreeing.
double Agreement(const Screen& screen, const std::string& reference, bool has_cursor = false) {
  unsigned w = 0, h = 0;
  std::vector<std::uint8_t> ref = ReadPngRgb(reference, &w, &h);
  if (ref.empty()) return -1;
  if (w != kWidth || h != kHeight) return 0;
  long same = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Rgb c = MasterColor(screen.palette()[screen.At(x, y)]);
      const std::uint8_t* r = &ref[(static_cast<std::size_t>(y) * kWidth + x) * 3];
      // SyncTERM's grab shows its blinking text cursor, an underline in the
      // home cell's last row, in most of its renders: not the picture's.
      const bool cursor = has_cursor && y == 7 && x < 8;
      same += cursor || (c.r == r[0] && c.g == r[1] && c.b == r[2]);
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

// Each file's agreement with the viewer, with SyncTERM and, where there is
// a screenshot, with the terminal (-1 where there is none), and a table of
// them all for a failure's message. The fonts and icons are the folder's own, else the
// corpus's, which the packs share.
struct Scores {
  std::vector<double> viewer, peer, terminal;
  // The files below 95 % against a reference that no entry of kExplained
  // accounts for, with their figure.
  std::vector<std::string> unexplained;
  std::string table;
};

bool IsExplained(const std::string& file, const std::string& reference) {
  for (const Explained& e : kExplained)
    if (file == e.file && reference == e.reference) return true;
  return false;
}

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
      const std::string id = set + "/" + name;
      const double v = Agreement(term.screen(), dir + "/viewer/" + id + ".png");
      const double p = Agreement(term.screen(), dir + "/peer/" + id + ".png", true);
      const double t = Agreement(term.screen(), dir + "/terminal/" + name + ".png");
      if (v >= 0) scores.viewer.push_back(v);
      if (p >= 0) scores.peer.push_back(p);
      if (t >= 0) scores.terminal.push_back(t);
      for (const auto& [reference, value] : {std::pair{"viewer", v}, std::pair{"peer", p}})
        if (value >= 0 && value < 95 && !IsExplained(id, reference))
          scores.unexplained.push_back(id + " against the " + reference + ": " + std::to_string(value));
      table << id << " viewer " << v << " peer " << p;
      if (t >= 0) table << " terminal " << t;
      table << "\n";
    }
  }
  scores.table = table.str();
  return scores;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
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
  EXPECT_TRUE(s.unexplained.empty()) << Lines(s.unexplained) << s.table;
  if (!s.peer.empty()) {
    EXPECT_GE(Median(s.peer), kPeerMedianFloor) << s.table;
    EXPECT_GE(static_cast<long>(s.peer.size()) - Below(s.peer, 100), kPeerExactFloor) << s.table;
  }
  if (!s.terminal.empty()) {
    EXPECT_GE(Median(s.terminal), kTerminalMedianFloor) << s.table;
    EXPECT_EQ(Below(s.terminal, kTerminalFloor), 0) << s.table;
    EXPECT_GE(static_cast<long>(s.terminal.size()) - Below(s.terminal, 100), kTerminalExactFloor) << s.table;
  }
}

TEST(CorpusTest, TheArtPacksLookAsTheReferencesShowThem) {
  const std::string packs = testing::PacksDir();
  if (packs.empty()) GTEST_SKIP() << "no art packs beside the project";
  const Scores s = Score(packs, testing::CorpusDir());
  ASSERT_FALSE(s.viewer.empty());
  EXPECT_GE(Median(s.viewer), kPacksMedianFloor) << s.table;
  EXPECT_TRUE(s.unexplained.empty()) << Lines(s.unexplained) << s.table;
  if (!s.peer.empty()) {
    EXPECT_GE(Median(s.peer), kPacksPeerMedianFloor) << s.table;
    EXPECT_GE(static_cast<long>(s.peer.size()) - Below(s.peer, 100), kPacksPeerExactFloor) << s.table;
  }
}

}  // namespace
}  // namespace glidebar::player
