// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a RIPscrip script: the player never crashes, hangs or draws
// out of bounds, whatever commands and coordinates it meets; nor do the
// mouse regions it leaves, each pressed, released and clicked as a live
// player does.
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
  TerminalOptions options;
  options.live_buttons = true;
  Terminal terminal(options);
  Discard sink;
  Player player(terminal, sink);
  player.Feed(std::string_view(reinterpret_cast<const char*>(data), size));
  player.Finish();
  ButtonCanvas canvas{terminal.raster(), terminal.graphics_text(), terminal.clipboard(), terminal.icons()};
  Buttons& buttons = terminal.buttons();
  for (std::size_t i = 0; i < buttons.mouse_regions().size(); ++i) {
    buttons.DrawAgain(canvas, i, true);
    buttons.DrawAgain(canvas, i, buttons.mouse_regions()[i].selected);
    buttons.Click(canvas, i);
  }
  return 0;
}
