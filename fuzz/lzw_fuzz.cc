// SPDX-License-Identifier: GPL-3.0-or-later
// Any picture through the LZW coder, as runs of colours long enough to
// fill its table many times over, given to it in pieces: giflib decodes
// exactly the picture; a difference or a GIF giflib refuses aborts. Two
// images go through one coder, as a GIF's frames do, the second with the
// other end of the bit widths.
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/picture/lzw.h"

using glidebar::player::LzwEncoder;

namespace {

constexpr int kWidth = 256;

// `lzw` as the one image, kWidth pixels wide, of the smallest GIF there is.
std::vector<std::uint8_t> Gif(const std::vector<std::uint8_t>& lzw, int bits, int height) {
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  const auto put16 = [&](int v) {
    gif.insert(gif.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
  };
  put16(kWidth);
  put16(height);
  gif.insert(gif.end(), {static_cast<std::uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1)), 0, 0});
  gif.insert(gif.end(), std::size_t{3} << bits, 0);
  gif.push_back(0x2C);
  put16(0), put16(0), put16(kWidth), put16(height);
  gif.push_back(0);
  gif.insert(gif.end(), lzw.begin(), lzw.end());
  gif.push_back(0x3B);
  return gif;
}

// The pixels of the one image of `gif`; aborts when giflib refuses it.
std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& gif) {
  struct Source {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
  } source{&gif};
  const auto read = [](GifFileType* f, GifByteType* to, int n) {
    auto* s = static_cast<Source*>(f->UserData);
    const std::size_t k = std::min(static_cast<std::size_t>(n), s->bytes->size() - s->at);
    std::memcpy(to, s->bytes->data() + s->at, k);
    s->at += k;
    return static_cast<int>(k);
  };
  int error = 0;
  GifFileType* file = DGifOpen(&source, read, &error);
  if (file == nullptr || DGifSlurp(file) != GIF_OK || file->ImageCount != 1) std::abort();
  const SavedImage& image = file->SavedImages[0];
  std::vector<std::uint8_t> pixels(image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
  DGifCloseFile(file, &error);
  return pixels;
}

// Codes `pixels` (a whole number of rows) in pieces of `piece` and checks
// that giflib reads them back.
void RoundTrip(LzwEncoder& lzw, int bits, const std::vector<std::uint8_t>& pixels, std::size_t piece) {
  std::vector<std::uint8_t> out;
  lzw.Begin(bits, &out);
  for (std::size_t at = 0; at < pixels.size(); at += piece)
    lzw.Add(pixels.data() + at, std::min(piece, pixels.size() - at));
  lzw.End();
  if (Decode(Gif(out, bits, static_cast<int>(pixels.size() / kWidth))) != pixels) std::abort();
}

}  // namespace

// The input: the bit width, the piece size, then pairs of a colour and a
// run length.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int bits = 2 + data[0] % 7;
  const std::size_t piece = data[1] == 0 ? SIZE_MAX : data[1];
  std::vector<std::uint8_t> pixels;
  for (std::size_t i = 2; i + 1 < size; i += 2)
    pixels.insert(pixels.end(), std::size_t{1} + data[i + 1] * (data[i + 1] >> 4), data[i]);
  pixels.resize((pixels.size() / kWidth + 1) * kWidth, 0);
  LzwEncoder lzw;
  std::vector<std::uint8_t> first(pixels), second(pixels.rbegin(), pixels.rend());
  for (std::uint8_t& p : first) p &= static_cast<std::uint8_t>((1 << bits) - 1);
  const int other = 10 - bits;
  for (std::uint8_t& p : second) p &= static_cast<std::uint8_t>((1 << other) - 1);
  RoundTrip(lzw, bits, first, piece);
  RoundTrip(lzw, other, second, piece);
  return 0;
}
