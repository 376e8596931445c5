// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for bench/player: the pixel work of a script done as plainly as
// it can be, in a buffer the size of the terminal's screen. Each command's
// work is a list of runs of pixels (the rows of a bar, the spans of a fill,
// the rows of a glyph), each one memset, or one memmove where the work
// reads what it writes (a scroll, a flood fill).
//
//     ripplay_floor COUNT KIND:PIXELS:RUNS...
//
// does, COUNT times, RUNS runs of PIXELS pixels for each KIND (memset or
// memmove) given, run after run down the screen's rows, and prints the
// seconds that took.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kWidth = 640, kHeight = 350;
// A move copies from eight rows below, as a text window's scroll.
constexpr std::size_t kShift = kWidth * 8;

struct Op {
  bool move;
  std::size_t pixels, runs;
};

bool Parse(const char* arg, Op* op) {
  const std::string s = arg;
  const std::size_t a = s.find(':'), b = s.find(':', a + 1);
  if (a == std::string::npos || b == std::string::npos) return false;
  const std::string kind = s.substr(0, a);
  op->move = kind == "memmove";
  op->pixels = std::strtoull(s.substr(a + 1, b - a - 1).c_str(), nullptr, 10);
  op->runs = std::strtoull(s.substr(b + 1).c_str(), nullptr, 10);
  return (op->move || kind == "memset") && op->pixels > 0 && op->pixels <= kWidth * kHeight;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Op> ops;
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : -1;
  for (int i = 2; i < argc; ++i) {
    Op op;
    if (!Parse(argv[i], &op)) {
      std::fprintf(stderr, "ripplay_floor: bad work '%s'\n", argv[i]);
      return 2;
    }
    ops.push_back(op);
  }
  if (count < 0 || ops.empty()) {
    std::fprintf(stderr, "usage: ripplay_floor COUNT memset|memmove:PIXELS:RUNS...\n");
    return 2;
  }
  std::vector<unsigned char> screen(kWidth * kHeight + kShift, 1);
  unsigned char* const base = screen.data();
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    for (const Op& op : ops) {
      // Runs of a row or less go one to a row; longer ones one after another.
      const std::size_t stride = op.pixels <= kWidth ? kWidth : op.pixels;
      std::size_t at = 0;
      for (std::size_t r = 0; r < op.runs; ++r) {
        if (at + op.pixels > kWidth * kHeight) at = 0;
        if (op.move) std::memmove(base + at, base + at + kShift, op.pixels);
        else std::memset(base + at, static_cast<int>((i + r) & 15), op.pixels);
        at += stride;
      }
    }
    // Keeps the compiler from dropping stores that nothing reads.
    asm volatile("" : : "r"(base) : "memory");
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f\n", seconds);
  return screen[kWidth] == 255;  // read, so the buffer is live
}
