// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes from the terminal (over SSH they come from the other end): the
// display's input decoder takes them whole or in pieces alike, gives only
// keys it knows, mouse reports it can place and replies whole, and holds
// no more than a bounded sequence; the replies read as answers, and the
// mouse maps onto the screen or off it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "player/term/input.h"
#include "player/term/layout.h"
#include "player/term/probe.h"

using namespace glidebar::player;

namespace {

std::vector<TermInput> Drain(InputDecoder& d) {
  std::vector<TermInput> out;
  TermInput in;
  while (d.Next(&in)) out.push_back(in);
  return out;
}

bool Same(const TermInput& a, const TermInput& b) {
  return a.kind == b.kind && a.key == b.key && a.x == b.x && a.y == b.y && a.reply == b.reply;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  InputDecoder whole, pieces;
  whole.Feed(bytes);
  whole.Expire();
  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 13;
  for (std::size_t i = 0; i < size; i += piece) pieces.Feed(bytes.substr(i, piece));
  pieces.Expire();
  const std::vector<TermInput> a = Drain(whole), b = Drain(pieces);
  if (a.size() != b.size()) std::abort();
  const Layout layout = FitPicture({1 + (size > 1 ? data[1] : 79), 1 + (size > 2 ? data[2] % 80 : 23),
                                    size > 3 ? data[3] % 32 : 0, size > 3 ? data[3] % 48 : 0},
                                   size > 4 && data[4] % 2, size > 4 && data[4] % 4 > 1);
  TermAnswers answers;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!Same(a[i], b[i])) std::abort();
    const TermInput& in = a[i];
    switch (in.kind) {
      case TermInput::Kind::kKey:
        if (in.key < 0 || (in.key > 255 && (in.key < kTermKeyHome || in.key > kTermKeyF1 + 11))) std::abort();
        break;
      case TermInput::Kind::kReply:
        if (in.reply.empty() || in.reply[0] != '\x1b' || in.reply.size() > 300) std::abort();
        TakeReply(in.reply, &answers);
        break;
      default: {
        int x = -1, y = -1;
        if (layout.CellToScreen(in.x, in.y, &x, &y) && (x < 0 || x >= 640 || y < 0 || y >= 350)) std::abort();
        if (layout.PixelToScreen(in.x, in.y, &x, &y) && (x < 0 || x >= 640 || y < 0 || y >= 350)) std::abort();
      }
    }
  }
  if (answers.cell_width < 0 || answers.cell_height < 0 || answers.window_width < 0) std::abort();
  return 0;
}
