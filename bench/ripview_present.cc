// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of showing a picture in ripview's window: Window::Show for a
// change of the whole screen and for one step of the crawl, at scale 1 and
// 2, on the display SDL opens (an X server, or SDL's offscreen driver).
// Prints one line a case: the median and the 90th percentile in ms.
//
//   ripview_present CRAWL.RIP [ROUNDS]
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <SDL.h>

#include "player/rip/player.h"
#include "player/rip/terminal.h"
#include "player/view/pace.h"
#include "player/window/window.h"

namespace {

using namespace glidebar::player;

// The screens of a play and what changed from each to the next.
struct Step : FrameSink {
  std::vector<Screen> screens;
  std::vector<Rect> changed;
  void Frame(const Screen& screen, double) override {
    screens.push_back(screen);
    changed.push_back(screen.dirty());
  }
  void Finish(double) override {}
};

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void Report(const char* driver, int scale, const char* what, const std::vector<double>& ms, const Rect& r) {
  std::printf("%s\tscale %d\t%s\t%dx%d\tmedian %.3f ms\tp90 %.3f ms\n", driver, scale, what, r.x1 - r.x0 + 1,
              r.y1 - r.y0 + 1, Percentile(ms, 0.5), Percentile(ms, 0.9));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ripview_present CRAWL.RIP [ROUNDS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;

  // The crawl's frames: its steps are the frames that change the band.
  Terminal terminal;
  Step steps;
  Player player(terminal, steps);
  player.Feed(script);
  player.Finish();
  if (steps.screens.size() < 3) {
    std::fprintf(stderr, "ripview_present: %s has fewer than 3 frames\n", argv[1]);
    return 1;
  }
  // A whole screen of other pixels: every pixel's colour turned over.
  Screen other = steps.screens.back();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) other.Set(x, y, static_cast<std::uint8_t>(other.At(x, y) ^ 15));

  for (int scale : {1, 2}) {
    std::string error;
    std::unique_ptr<Window> window = Window::Open({scale, false}, &error);
    if (!window) {
      std::fprintf(stderr, "ripview_present: %s\n", error.c_str());
      return 1;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    Clock& clock = SteadyClock();
    window->Show(steps.screens.back(), Rect{});
    std::vector<double> full, step;
    for (int i = 0; i < rounds; ++i) {
      const double t0 = clock.Now();
      window->Show(i % 2 ? steps.screens.back() : other, Rect{});
      full.push_back((clock.Now() - t0) * 1000);
    }
    // The steps in turn, each showing the change from the one before.
    const std::size_t first = steps.screens.size() / 2;
    window->Show(steps.screens[first - 1], Rect{});
    Rect typical = steps.changed[first];
    for (int i = 0; i < rounds; ++i) {
      const std::size_t k = first + static_cast<std::size_t>(i) % (steps.screens.size() - first);
      if (k == first && i > 0) window->Show(steps.screens[first - 1], Rect{});
      const double t0 = clock.Now();
      if (!steps.changed[k].Empty()) window->Show(steps.screens[k], steps.changed[k]);
      step.push_back((clock.Now() - t0) * 1000);
      if (i == 0) typical = steps.changed[k];
    }
    while (window->Wait(0).kind != ViewEvent::Kind::kNone) {
    }
    Report(driver, scale, "whole screen", full, Rect{});
    Report(driver, scale, "crawl step", step, typical);
  }
  return 0;
}
