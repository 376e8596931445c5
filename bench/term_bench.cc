// SPDX-License-Identifier: GPL-3.0-or-later
// What ripview's terminal display costs, protocol by protocol: the time
// and the bytes of a full-screen change (a picture's last frame sent whole)
// and of one step of a crawl (one frame's change), as the display makes
// them (the grid's pixels worked out, then encoded); and the processor
// time a display waiting for the user takes, on a pseudo-terminal.
//
//     term_bench CRAWL.RIP PICTURE.RIP
//
// CRAWL.RIP is a crawl glidebar wrote; PICTURE.RIP any script, whose last
// frame is the full-screen change. Prints a Markdown table: medians of the
// runs, milliseconds and bytes.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "player/rip/player.h"
#include "player/rip/terminal.h"
#include "player/term/encoder.h"
#include "player/term/term_session.h"
#include "player/term/test_pty.h"

namespace glidebar::player {
namespace {

struct Shot {
  Picture picture;
  Rect changed;
};

// Every frame of a play, with what changed since the one before.
struct Frames : FrameSink {
  std::vector<Shot> frames;
  void Frame(const Screen& screen, double) override {
    Shot f;
    f.picture.Take(screen, Rect{});
    f.changed = frames.empty() ? Rect{} : screen.dirty();
    frames.push_back(std::move(f));
  }
  void Finish(double) override {}
};

std::vector<Shot> Play(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Terminal terminal;
  Frames sink;
  Player player(terminal, sink);
  player.Feed(script);
  player.Finish();
  return std::move(sink.frames);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Cost {
  double ms = 0;
  double bytes = 0;
};

// A change sent as the display sends it: the grid's cells worked out, then
// encoded.
Cost Send(PixelGrid& grid, Encoder& encoder, const Picture& picture, const Rect& changed) {
  const auto start = std::chrono::steady_clock::now();
  const CellRect cells = grid.CellsOf(changed);
  grid.Draw(picture, cells);
  std::string out;
  encoder.Encode(grid, cells, &out);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return {ms, static_cast<double>(out.size())};
}

struct Setup {
  const char* name;
  TermProtocol protocol;
  std::vector<std::string> env;
  TermSize size;
};

void Measure(const Setup& s, const std::vector<Shot>& crawl, const Shot& picture) {
  const TermDescription term(s.env);
  const Layout layout = FitPicture(s.size, s.protocol != TermProtocol::kSymbols, false, RowsBelowCells(s.protocol));
  // A full-screen change: the picture sent whole to a terminal showing
  // nothing yet.
  std::vector<double> full_ms;
  double full_bytes = 0;
  for (int run = 0; run < 9; ++run) {
    PixelGrid grid(layout);
    auto encoder = Encoder::Make(s.protocol, term, layout);
    const Cost c = Send(grid, *encoder, picture.picture, Rect{});
    full_ms.push_back(c.ms);
    full_bytes = c.bytes;
  }
  // The crawl, frame after frame, each sending its change.
  PixelGrid grid(layout);
  auto encoder = Encoder::Make(s.protocol, term, layout);
  std::vector<double> step_ms, step_bytes;
  for (std::size_t i = 0; i < crawl.size(); ++i) {
    const Cost c = Send(grid, *encoder, crawl[i].picture, crawl[i].changed);
    if (i > 0 && c.bytes > 0) {
      step_ms.push_back(c.ms);
      step_bytes.push_back(c.bytes);
    }
  }
  std::printf("| %s | %dx%d | %dx%d | %.2f | %.0f | %.3f | %.0f |\n", s.name, layout.term_cols, layout.term_rows,
              layout.pic_w, layout.pic_h, Median(full_ms), full_bytes, Median(step_ms), Median(step_bytes));
}

double CpuMs() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The processor time of a display that waits two seconds for a key, its
// picture shown, on a terminal that reads all it is sent.
void Waiting() {
  testing::Pty pty(200, 60, 0, 0, [] {
    const std::vector<std::string> env = {"TERM=xterm-256color", "COLORTERM=truecolor"};
    TermDisplayOptions options;
    options.protocol = TermProtocol::kSymbols;
    std::string error;
    auto session = TermSession::Open(options, &error, "/dev/tty", &env);
    if (!session) {
      testing::Report(error);
      return 1;
    }
    Screen screen;
    session->Show(screen, Rect{});
    session->Wait(0.5);  // the picture goes out
    const double before = CpuMs();
    const auto start = std::chrono::steady_clock::now();
    session->Wait(2.0);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    testing::Report(std::to_string(CpuMs() - before) + " ms of processor time in " + std::to_string(wall) +
                    " s waiting");
    return 0;
  });
  const int status = pty.Wait(10000);
  std::printf("Waiting for a key: %s", status == 0 ? pty.Reports().c_str() : "failed\n");
}

}  // namespace
}  // namespace glidebar::player

int main(int argc, char** argv) {
  using namespace glidebar::player;
  if (argc != 3) {
    std::fprintf(stderr, "usage: term_bench CRAWL.RIP PICTURE.RIP\n");
    return 2;
  }
  const std::vector<Shot> crawl = Play(argv[1]);
  const std::vector<Shot> picture = Play(argv[2]);
  if (crawl.size() < 2 || picture.empty()) {
    std::fprintf(stderr, "term_bench: the scripts show too few frames\n");
    return 1;
  }
  const std::vector<std::string> xterm = {"TERM=xterm-256color", "COLORTERM=truecolor"};
  const Setup kSetups[] = {
      {"symbols, direct colour", TermProtocol::kSymbols, xterm, {80, 24, 0, 0}},
      {"symbols, direct colour", TermProtocol::kSymbols, xterm, {200, 60, 0, 0}},
      {"symbols, 256 colours", TermProtocol::kSymbols, {"TERM=xterm"}, {200, 60, 0, 0}},
      {"sixel, scale 1", TermProtocol::kSixel, xterm, {80, 25, 10, 20}},
      {"sixel, scale 2", TermProtocol::kSixel, xterm, {136, 40, 10, 20}},
      {"kitty, scale 2", TermProtocol::kKitty, xterm, {136, 40, 10, 20}},
      {"iTerm2, scale 2", TermProtocol::kIterm, xterm, {136, 40, 10, 20}},
  };
  // First, while no thread of libchafa's runs yet: the wait is measured in
  // a process of its own, forked from this one.
  Waiting();
  std::printf("\nCrawl: %zu frames. Full screen: the last frame of %s.\n\n", crawl.size(), argv[2]);
  std::printf(
      "| protocol | terminal (cells) | picture (pixels) | full screen (ms) | full screen (bytes) | crawl "
      "step (ms) | crawl step (bytes) |\n|---|---|---|---:|---:|---:|---:|\n");
  for (const Setup& s : kSetups) Measure(s, crawl, picture.back());
  return 0;
}
