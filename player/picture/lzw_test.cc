// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/picture/lzw.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace glidebar::player {
namespace {

// One image of `width` x `height` indices of `bits` bits, its data `lzw`,
// in the smallest GIF there is, decoded by giflib; empty if giflib refuses it.
std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& lzw, int bits, int width, int height) {
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  auto put16 = [&](int v) { gif.insert(gif.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}); };
  put16(width);
  put16(height);
  gif.insert(gif.end(), {static_cast<std::uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1)), 0, 0});
  gif.insert(gif.end(), static_cast<std::size_t>(3) << bits, 0);
  gif.push_back(0x2C);
  put16(0), put16(0), put16(width), put16(height);
  gif.push_back(0);
  gif.insert(gif.end(), lzw.begin(), lzw.end());
  gif.push_back(0x3B);
  struct Source {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
  } source{&gif};
  auto read = [](GifFileType* f, GifByteType* to, int n) {
    auto* s = static_cast<Source*>(f->UserData);
    const std::size_t k = std::min(static_cast<std::size_t>(n), s->bytes->size() - s->at);
    std::memcpy(to, s->bytes->data() + s->at, k);
    s->at += k;
    return static_cast<int>(k);
  };
  int error = 0;
  GifFileType* file = DGifOpen(&source, read, &error);
  if (file == nullptr) return {};
  std::vector<std::uint8_t> pixels;
  if (DGifSlurp(file) == GIF_OK && file->ImageCount == 1)
    pixels.assign(file->SavedImages[0].RasterBits, file->SavedImages[0].RasterBits + width * height);
  DGifCloseFile(file, &error);
  return pixels;
}

// The data of `pixels` given to the encoder `piece` pixels at a time.
std::vector<std::uint8_t> Encode(LzwEncoder& lzw, int bits, const std::vector<std::uint8_t>& pixels,
                                 std::size_t piece) {
  std::vector<std::uint8_t> out;
  lzw.Begin(bits, &out);
  for (std::size_t at = 0; at < pixels.size(); at += piece)
    lzw.Add(pixels.data() + at, std::min(piece, pixels.size() - at));
  lzw.End();
  return out;
}

std::vector<std::uint8_t> Noise(std::size_t n, int bits) {
  std::vector<std::uint8_t> p(n);
  std::uint32_t x = 12345;
  for (auto& v : p) v = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 16) & ((1 << bits) - 1);
  return p;
}

// Runs of every length up to 3,000, each colour after the one before, and
// a stretch of two colours in turn; rows of 1,000.
std::vector<std::uint8_t> Runs(int bits) {
  std::vector<std::uint8_t> p;
  for (int k = 0; k < 400; ++k) p.insert(p.end(), static_cast<std::size_t>(k * 37 % 3000 + 1), k % (1 << bits));
  for (int k = 0; k < 5000; ++k) p.push_back(static_cast<std::uint8_t>(k & 1));
  p.resize((p.size() + 999) / 1000 * 1000, 0);
  return p;
}

struct Case {
  const char* name;
  int bits;
  int width;  // the pixels as rows of this width
  std::vector<std::uint8_t> pixels;
};

// Whatever the pixels, the data decodes to them, and it is the same
// however they are handed over: a pixel at a time, when no run is taken
// as a whole, gives the codes of the plain walk through the table. One
// encoder for all, as a GIF's frames share one, with widths that change.
TEST(LzwTest, DecodesToThePixelsWhateverThePieces) {
  const std::vector<Case> cases = {
      {"one pixel", 4, 1, {7}},
      {"noise: every code width, the table full again and again", 4, 500, Noise(200000, 4)},
      {"noise of 8 bits", 8, 400, Noise(100000, 8)},
      {"noise of 2 bits", 2, 1000, Noise(100000, 2)},
      {"runs of every length, 5 bits", 5, 1000, Runs(5)},
      {"runs of every length, 4 bits", 4, 1000, Runs(4)},
      {"one colour, longer than any string", 4, 1000, std::vector<std::uint8_t>(1000000, 3)},
      {"the highest colour alone", 5, 1, {31}},
  };
  LzwEncoder lzw;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = c.width;
    ASSERT_EQ(c.pixels.size() % static_cast<std::size_t>(width), 0u);
    const std::vector<std::uint8_t> whole = Encode(lzw, c.bits, c.pixels, c.pixels.size());
    EXPECT_EQ(Decode(whole, c.bits, width, static_cast<int>(c.pixels.size()) / width), c.pixels);
    for (std::size_t piece : {std::size_t{1}, std::size_t{640}, std::size_t{4093}})
      EXPECT_EQ(Encode(lzw, c.bits, c.pixels, piece), whole) << piece << " at a time";
  }
}

// A run costs codes, not pixels: a million pixels of one colour are a few
// kilobytes, as the run's strings grow by a pixel a code.
TEST(LzwTest, ARunCostsAboutTheSquareRootOfItsLength) {
  LzwEncoder lzw;
  const std::vector<std::uint8_t> run(1000000, 9);
  const std::size_t bytes = Encode(lzw, 4, run, run.size()).size();
  EXPECT_LT(bytes, 3000u);
}

}  // namespace
}  // namespace glidebar::player
