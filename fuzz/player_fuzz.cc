// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a RIPscrip script: the player never crashes, hangs or draws
// out of bounds, whatever commands and coordinates it meets.
#include <cstdint>
#include <string_view>

#include "player/rip/player.h"
#include "player/rip/terminal.h"

using namespace glidebar::player;

namespace {
struct Discard : FrameSink {
  void Frame(const Screen&, double) override {}
  void Finish(double) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Terminal terminal;
  Discard sink;
  Player player(terminal, sink);
  player.Feed(std::string_view(reinterpret_cast<const char*>(data), size));
  player.Finish();
  return 0;
}
