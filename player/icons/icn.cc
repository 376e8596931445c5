// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/icons/icn.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace glidebar::player {
namespace {

// Turns the bytes of an icon file into an image holding one colour number a pixel. ReadIcn checks
// the header's presence, then the size against the screen, then the length against IcnSize; the
// pixel loops rely on those checks and do none of their own. Each plane's bytes go through
// kSpread, are shifted to their plane's bit and gathered in a row buffer, which is copied into the
// image line by line.
constexpr std::size_t kHeader = 4;
constexpr int kPlanes = 4;

// For each byte of a plane, its eight pixels as eight bytes of 0 or 1, the
// byte's top bit (the leftmost pixel) first in memory.
constexpr std::array<std::uint64_t, 256> Spread() {
  std::array<std::uint64_t, 256> t{};
  for (int v = 0; v < 256; ++v)
    for (int k = 0; k < 8; ++k)
      if (v & (0x80 >> k)) t[static_cast<std::size_t>(v)] |= std::uint64_t{1} << (8 * k);
  // 0x81 becomes 0x0100000000000001: the leftmost pixel sits in the lowest byte, which comes first
  // in memory on a little-endian machine.
  return t;
}
constexpr std::array<std::uint64_t, 256> kSpread = Spread();

int Word(std::string_view bytes, std::size_t at) {
  // Without the casts a byte of 0x80 or more could turn negative where char is signed.
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

}  // namespace

std::size_t IcnSize(int width, int height) {
  const std::size_t row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  return kHeader + static_cast<std::size_t>(height) * kPlanes * row_bytes;
}

std::optional<Image> ReadIcn(std::string_view bytes, std::string* why) {
  if (bytes.size() < kHeader) {
    *why = "too short for an icon header (" + std::to_string(bytes.size()) + " bytes)";
    return std::nullopt;
  }
  // With one added no size is 0, and 0xFFFF gives 65536, which int holds.
  const int width = Word(bytes, 0) + 1, height = Word(bytes, 2) + 1;
  if (width > kWidth || height > kHeight) {
    *why = std::to_string(width) + " x " + std::to_string(height) + " pixels is larger than the screen";
    return std::nullopt;
  }
  const std::size_t need = IcnSize(width, height);
  if (bytes.size() < need) {
    *why = "cut short: " + std::to_string(width) + " x " + std::to_string(height) + " pixels take " +
           std::to_string(need) + " bytes, the file has " + std::to_string(bytes.size());
    return std::nullopt;
  }
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  const std::size_t row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + kHeader;
  // Eight pixels a byte of each plane, in a row padded to whole bytes.
  std::array<std::uint8_t, (kWidth + 7) / 8 * 8> row;
  for (int y = 0; y < height; ++y) {
    row.fill(0);
    for (int p = 0; p < kPlanes; ++p) {
      const unsigned char* plane = data + (static_cast<std::size_t>(y) * kPlanes + p) * row_bytes;
      const int bit = kPlanes - 1 - p;  // plane 3 comes first
      for (std::size_t b = 0; b < row_bytes; ++b) {
        std::uint64_t eight;
        std::memcpy(&eight, &row[8 * b], sizeof eight);
        // The shift is at most 3, so a pixel's 1 becomes at most 8 and never reaches its
        // neighbour's byte.
        eight |= kSpread[plane[b]] << bit;
        std::memcpy(&row[8 * b], &eight, sizeof eight);
      }
    }
    // Copying only `width` bytes drops the padding pixels.
    std::memcpy(&image.pixels[static_cast<std::size_t>(y) * width], row.data(), static_cast<std::size_t>(width));
  }
  return image;
}

}  // namespace glidebar::player
