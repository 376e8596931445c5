// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace glidebar::player {

// Encodes the screen row by row through libpng, holding just one enlarged RGB row in memory.
// `error` is written only on failure, and opening the file empties one already at `path`.
bool WritePng(const std::string& path, const Screen& screen, int scale, std::string* error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    *error = "PNG: out of memory";
    return false;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(kWidth) * scale * 3);
  // An error in a libpng call below jumps back here with a nonzero value. `row` is built before
  // this point, so the return still frees it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = path + ": cannot write the PNG";
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, kWidth * scale, kHeight * scale, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Rgb c = MasterColor(screen.palette()[screen.At(x, y)]);
      for (int k = 0; k < scale; ++k) {
        // With scale 2, copy k = 1 of pixel x = 3 starts at byte (3 * 2 + 1) * 3 = 21.
        std::size_t at = (static_cast<std::size_t>(x) * scale + k) * 3;
        row[at] = c.r, row[at + 1] = c.g, row[at + 2] = c.b;
      }
    }
    for (int k = 0; k < scale; ++k) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Bytes still in stdio's buffer may fail to reach the disk only now; the deleter's fclose has
  // its result dropped.
  if (std::fflush(file.get()) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace glidebar::player
