// SPDX-License-Identifier: GPL-3.0-or-later
// Sixel in a real terminal: xterm as a VT340 under Xvfb with its default
// resources, the display choosing sixel from xterm's own answers, and a
// screenshot of xterm's window holding the picture's pixels, after a
// picture drawn at once, after a crawl sent change by change, and in a
// window larger than the largest graphic xterm shows. Skipped where Xvfb, xterm or xwd
// is missing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "player/term/grid.h"
#include "player/term/layout.h"
#include "tests/play.h"
#include "tests/shell.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::FileExists;
using glidebar::testing::Quote;
using glidebar::testing::ReadFile;
using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;

bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A process of the test's own, ended (by its id) with the test.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    pid_ = ::fork();
    if (pid_ == 0) {
      for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
  }
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_;
};

// The root window of display `display`, from xwd, as red, green and blue.
bool Screenshot(const std::string& display, int* width, int* height, std::vector<std::uint8_t>* rgb) {
  FILE* p = ::popen(("xwd -root -silent -display " + display + " 2>/dev/null").c_str(), "r");
  if (!p) return false;
  std::string xwd;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) xwd.append(buf, n);
  ::pclose(p);
  if (xwd.size() < 100) return false;
  auto field = [&](int i) {
    const auto* b = reinterpret_cast<const unsigned char*>(xwd.data() + 4 * i);
    return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | b[3];
  };
  const std::uint32_t header = field(0), w = field(4), h = field(5), byte_order = field(7), bpp = field(11),
                      line = field(12), ncolors = field(19);
  if (bpp != 32) return false;
  const std::size_t at = header + ncolors * 12;
  if (xwd.size() < at + static_cast<std::size_t>(line) * h) return false;
  rgb->resize(static_cast<std::size_t>(w) * h * 3);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const auto* q = reinterpret_cast<const unsigned char*>(xwd.data() + at + y * line + x * 4);
      // A 24-bit TrueColor visual: red, green and blue in the pixel's
      // three low bytes, in the file's byte order.
      const std::uint32_t v = byte_order == 0 ? (q[0] | q[1] << 8 | q[2] << 16) : (q[3] | q[2] << 8 | q[1] << 16);
      std::uint8_t* o = &(*rgb)[(static_cast<std::size_t>(y) * w + x) * 3];
      o[0] = static_cast<std::uint8_t>(v >> 16), o[1] = static_cast<std::uint8_t>(v >> 8),
      o[2] = static_cast<std::uint8_t>(v);
    }
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// The layout term_show logged: "protocol P cells COL0 ROW0 COLS ROWS cell
// W H picture W H".
bool ParseLayout(const std::string& log, std::string* protocol, Layout* l) {
  const std::size_t at = log.find("protocol ");
  if (at == std::string::npos) return false;
  std::istringstream in(log.substr(at));
  std::string word;
  in >> word >> *protocol >> word >> l->col0 >> l->row0 >> l->cols >> l->rows >> word >> l->cell_w >> l->cell_h >>
      word >> l->pic_w >> l->pic_h;
  return static_cast<bool>(in);
}

TEST(InXterm, SixelShowsThePictureAtOnceAndChangeByChange) {
  for (const char* tool : {"Xvfb", "xterm", "xwd"}) {
    if (!Have(tool)) GTEST_SKIP() << tool << " is missing";
  }
  struct Case {
    std::string name, script;
    int baud;
    std::string geometry = "120x40";  // cells of 6 x 13 pixels
  };
  const std::string picture = "!|S0101|B0000HR9P|S0104|B0K0K8C4G|S010E|B9G0KH84G|c0F|R0505HM9K|C8W4V1O\r\n";
  std::vector<Case> cases = {
      {"a picture at once", picture, 0},
      {"a crawl, change by change", testing::CrawlScript("Crawling across a terminal that shows sixel.", "1"), 115200},
      // 1320 x 780 pixels: room for the picture at scale 2, 1280 x 700, but
      // xterm shows no image wider than its maxGraphicSize, 1000.
      {"a window larger than xterm's largest graphic", picture, 0, "220x60"},
  };
  const std::string corpus = testing::CorpusDir();
  if (!corpus.empty() && FileExists(corpus + "/rips/set1/GARFIELD.RIP"))
    cases.push_back({"GARFIELD", ReadFile(corpus + "/rips/set1/GARFIELD.RIP"), 0});

  // A display number of its own: Xvfb picks a free one and says which.
  TempDir dir;
  const std::string display_file = dir / "display";
  Child xvfb({"sh", "-c",
              "exec Xvfb -displayfd 1 -screen 0 1600x900x24 -nolisten tcp >" + Quote(display_file) + " 2>/dev/null"});
  for (int i = 0; i < 100 && ReadFile(display_file).find('\n') == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string number = ReadFile(display_file);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string display = ":" + number.substr(0, number.find('\n'));

  for (const Case& c : cases) {
    WriteFile(dir / "a.rip", c.script);
    const std::string log = dir / (c.name + ".log");
    // No borders: the text area starts at the window's corner, at the
    // screen's. Otherwise xterm's own resources, as a user has them.
    Child xterm({"xterm",
                 "-display",
                 display,
                 "-ti",
                 "vt340",
                 "-fn",
                 "fixed",
                 "-geometry",
                 c.geometry + "+0+0",
                 "-b",
                 "0",
                 "-bw",
                 "0",
                 "-e",
                 TERM_SHOW_BINARY,
                 "--baud",
                 std::to_string(c.baud),
                 "--log",
                 log,
                 dir / "a.rip"});
    std::string protocol;
    Layout l;
    for (int i = 0; i < 200 && !ParseLayout(FileExists(log) ? ReadFile(log) : "", &protocol, &l); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(protocol, "sixel") << c.name << ": xterm -ti vt340 answers that it shows sixel";

    // The play's last frame, as the grid of this layout holds it.
    auto played = testing::Play(c.script, PlayClock{0});
    Picture picture;
    picture.Take(played->screen, Rect{});
    l.aspect = false;
    PixelGrid grid(l);
    grid.Draw(picture, grid.All());

    // Screenshots until the picture is all there (the play takes a while).
    int worst = 256;
    for (int tries = 0; tries < 100 && worst > 2; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      int w, h;
      std::vector<std::uint8_t> shot;
      if (!Screenshot(display, &w, &h, &shot)) continue;
      const int x0 = l.col0 * l.cell_w, y0 = l.row0 * l.cell_h;
      if (x0 + l.pic_w > w || y0 + l.pic_h > h) break;
      worst = 0;
      for (int y = 0; y < l.pic_h; ++y)
        for (int x = 0; x < l.pic_w; ++x)
          for (int k = 0; k < 3; ++k) {
            const int a = shot[(static_cast<std::size_t>(y0 + y) * w + x0 + x) * 3 + k];
            const int b = grid.rgb()[static_cast<std::size_t>(y) * grid.stride() + x * 3 + k];
            worst = std::max(worst, std::abs(a - b));
          }
    }
    // Sixel colours are percentages: a channel may be off by 2.
    EXPECT_LE(worst, 2) << c.name << ": the screenshot is not the picture";
  }
}

}  // namespace
}  // namespace glidebar::player
