// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/term/images.h"

#include <png.h>
#include <zlib.h>

#include <cstring>

namespace glidebar::player {
namespace {

// Kitty takes base64 in chunks of at most this many bytes, each a
// multiple of four.
constexpr std::size_t kChunk = 4096;

// The pixels, row after row with no gap between rows.
std::string Packed(const std::uint8_t* rgb, int width, int height, int stride) {
  // Only the picture's own bytes are copied from a row, so whatever `stride` spans beyond `width`
  // × 3 is left out.
  std::string packed;
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  packed.resize(row * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(&packed[row * static_cast<std::size_t>(y)], rgb + static_cast<std::ptrdiff_t>(y) * stride, row);
  return packed;
}

}  // namespace

// Each group of three bytes makes 24 bits, read out as four digits of six bits from the top down.
std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The exact final length: 4 bytes give (4 + 2) / 3 * 4 = 8 digits.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Without the casts to unsigned char, a byte past 127 could be negative and its sign bits
    // would spoil the digits before it.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[v >> 12 & 63];
    out += kDigits[v >> 6 & 63];
    out += kDigits[v & 63];
  }
  // One or two bytes are left over, with zeros for the missing ones. The single byte 77 gives
  // digits 19 and 16, so "TQ==".
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned v =
        static_cast<unsigned char>(bytes[i]) << 16 | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
    out += kDigits[v >> 18];
    out += kDigits[v >> 12 & 63];
    out += two ? kDigits[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

void EncodeKitty(const std::uint8_t* rgb, int width, int height, int stride, int cols, int rows, unsigned id,
                 std::string* out) {
  // The command gives a width and height but no stride, so the rows must touch before they are
  // compressed.
  const std::string packed = Packed(rgb, width, height, stride);
  // The worst case for zlib, so the buffer cannot run short. `size` goes in as the room there is
  // and comes back as the bytes written.
  uLongf size = compressBound(static_cast<uLong>(packed.size()));
  std::string deflated(size, '\0');
  // The fastest level: the runs of a picture compress well at any level,
  // and a frame must not wait on the compressor.
  compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
            static_cast<uLong>(packed.size()), Z_BEST_SPEED);
  deflated.resize(size);
  const std::string data = Base64(deflated);
  // 10000 digits go as 4096, 4096 and 1808, with m=1, m=1 and m=0. The test for 0 sends one
  // command even without data.
  for (std::size_t at = 0; at < data.size() || at == 0; at += kChunk) {
    const bool more = at + kChunk < data.size();
    *out += "\x1b_G";
    // Only the first chunk describes the image; later ones carry just m and their data.
    if (at == 0) {
      *out += "a=T,f=24,o=z,q=2,C=1,i=" + std::to_string(id) + ",s=" + std::to_string(width) +
              ",v=" + std::to_string(height) + ",c=" + std::to_string(cols) + ",r=" + std::to_string(rows) + ",";
    }
    *out += more ? "m=1;" : "m=0;";
    out->append(data, at, kChunk);
    *out += "\x1b\\";
  }
}

void EncodeIterm(const std::uint8_t* rgb, int width, int height, int stride, int cols, int rows, std::string* out) {
  // Zeroed because libpng needs its `opaque` pointer null at the start.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Speed over size, as for kitty's zlib data.
  image.flags = PNG_IMAGE_FLAG_FAST;
  // The first call, with no buffer, only measures the PNG; the second writes it. libpng takes the
  // stride itself, so no packed copy is made.
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb, stride, nullptr);
  std::string png(size, '\0');
  // A failure here returns before anything is appended, so `out` never holds half a sequence.
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb, stride, nullptr)) return;
  png.resize(size);
  *out += "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) + ";width=" + std::to_string(cols) +
          ";height=" + std::to_string(rows) + ";preserveAspectRatio=0:";
  *out += Base64(png);
  *out += '\x07';
}

}  // namespace glidebar::player
