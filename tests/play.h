// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers for the player: a script played on a terminal of its own,
// with every frame it showed kept.
#ifndef GLIDEBAR_TESTS_PLAY_H_
#define GLIDEBAR_TESTS_PLAY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "player/player.h"
#include "player/terminal.h"

namespace glidebar::player::testing {

// Every frame of a play, as shown, with its time.
struct Collect : FrameSink {
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<double> times;
  bool finished = false;
  void Frame(const Screen& screen, double time) override {
    frames.push_back(screen.pixels());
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
inline std::unique_ptr<Played> Play(std::string_view script) {
  auto played = std::make_unique<Played>();
  Player player(played->terminal, played->frames);
  for (std::size_t i = 0; i < script.size(); i += 7) player.Feed(script.substr(i, 7));
  player.Finish();
  return played;
}

// The colour of pixel (x, y) of a frame.
inline std::uint8_t At(const std::vector<std::uint8_t>& frame, int x, int y) {
  return frame[static_cast<std::size_t>(y) * kWidth + x];
}

// The folder of real RIP art beside the project, or "" when it is absent.
std::string CorpusDir();

}  // namespace glidebar::player::testing

#endif  // GLIDEBAR_TESTS_PLAY_H_
