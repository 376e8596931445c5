// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes from the terminal (over SSH they come from the other end): the
// display's input decoder takes them whole or in pieces alike, gives only
// keys it knows, mouse reports it can place and replies whole, and holds
// no more than a bounded sequence; the replies read as answers; the picture
// is laid out for the size the kernel's numbers and the answers give, its
// grid within bounds whatever they say; and the mouse maps onto the screen
// or off it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "player/raster/screen.h"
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
  TermAnswers answers;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!Same(a[i], b[i])) std::abort();
    const TermInput& in = a[i];
    if (in.kind == TermInput::Kind::kKey &&
        (in.key < 0 || (in.key > 255 && (in.key < kTermKeyHome || in.key > kTermKeyF1 + 11))))
      std::abort();
    if (in.kind == TermInput::Kind::kReply) {
      if (in.reply.empty() || in.reply[0] != '\x1b' || in.reply.size() > 300) std::abort();
      TakeReply(in.reply, &answers);
    }
  }
  if (answers.cell_width < 0 || answers.cell_height < 0 || answers.window_width < 0) std::abort();
  // The kernel's window size, as wide as its 16-bit numbers go: cells,
  // and pixels of the whole window.
  auto word = [&](std::size_t at, int otherwise) { return size > at + 1 ? data[at] << 8 | data[at + 1] : otherwise; };
  const int cols = word(1, 80), rows = word(3, 24), xpixel = word(5, 0), ypixel = word(7, 0);
  TermSize kernel;  // 80 x 24 where the kernel says 0
  if (cols > 0 && rows > 0) kernel = {cols, rows, 0, 0};
  if (cols > 0 && rows > 0 && xpixel >= cols && ypixel >= rows) kernel = {cols, rows, xpixel / cols, ypixel / rows};
  const bool graphics = size > 9 && data[9] % 2, aspect = size > 9 && data[9] % 4 > 1;
  const Layout layout = FitPicture(SizeWithAnswers(kernel, answers), graphics, aspect, size > 9 ? data[9] >> 4 : 0);
  // The grid such a layout needs, bounded (made, it would cost this fuzzer
  // most of its time).
  if (layout.grid_w() > kWidth * kMaxScale + kMaxCellPixels || layout.grid_h() > 480 * kMaxScale + kMaxCellPixels)
    std::abort();
  for (const TermInput& in : a) {
    if (in.kind == TermInput::Kind::kKey || in.kind == TermInput::Kind::kReply) continue;
    int x = -1, y = -1;
    if (layout.CellToScreen(in.x, in.y, &x, &y) && (x < 0 || x >= 640 || y < 0 || y >= 350)) std::abort();
    if (layout.PixelToScreen(in.x, in.y, &x, &y) && (x < 0 || x >= 640 || y < 0 || y >= 350)) std::abort();
  }
  return 0;
}
