// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/picture/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glidebar::player {
namespace {

// Encodes a screen as an RGB PNG through libpng, which hands its bytes to an OutputFile by way of
// callbacks. A failed write raises a libpng error, and the error handler jumps back to the setjmp
// in WritePng, which frees libpng's structs and returns false. Rows are built one screen line at a
// time and written as often as the geometry repeats them.
void ToOutput(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<OutputFile*>(png_get_io_ptr(png));
  if (!out->Write(data, size)) png_error(png, "write failed");
}

// Given explicitly because libpng's default flush would treat the io pointer as a stdio FILE.
void NoFlush(png_structp) {}

// libpng would print its own messages; the caller reports the failure.
void Quietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void NoWarnings(png_structp, png_const_charp) {}

// `utf8` in Latin-1, when every character of it is there.
std::optional<std::string> Latin1(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      // The lead byte's low two bits go above the next byte's low six: C3 A9 gives 3 << 6 | 0x29,
      // which is E9.
      out += static_cast<char>((c & 0x03) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// The chunks' texts, kept alive for libpng until the header is written.
struct TextChunks {
  std::vector<std::string> texts;
  std::vector<png_text> chunks;

  explicit TextChunks(const std::vector<PictureText>& all) {
    // The chunks point into these strings, so the vector must not reallocate: a short string's
    // characters can lie inside the string object and would move with it.
    texts.reserve(all.size());
    for (const PictureText& t : all) {
      png_text chunk{};
      // The key is borrowed from the caller's list, which must outlive the chunks.
      chunk.key = const_cast<char*>(t.keyword.c_str());
      if (std::optional<std::string> latin1 = Latin1(t.text)) {
        texts.push_back(std::move(*latin1));
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        chunk.text_length = texts.back().size();
      } else {
        texts.push_back(t.text);
        chunk.compression = PNG_ITXT_COMPRESSION_NONE;
        chunk.itxt_length = texts.back().size();
      }
      chunk.text = texts.back().data();
      chunks.push_back(chunk);
    }
  }
};

// Screen row `pixels` at `scale`, one colour number a byte, each repeated
// `scale` times into `row` (kWidth * scale bytes).
void WidenRow(const std::uint8_t* pixels, int scale, png_byte* row) {
  for (int x = 0; x < kWidth; ++x)
    for (int k = 0; k < scale; ++k) row[x * scale + k] = pixels[x];
}

// The 16 colours of the screen's palette, in its order.
std::array<png_color, 16> Colours(const Screen& screen) {
  std::array<png_color, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb c = MasterColor(screen.palette()[i]);
    colours[i] = {c.r, c.g, c.b};
  }
  return colours;
}

// The chunks before the pixels: the picture's size and kind, the palette,
// the texts; and how the pixels are to be compressed.
void WriteHead(png_structp png, png_infop info, const Screen& screen, Geometry geometry, TextChunks& text) {
  png_set_IHDR(png, info, static_cast<png_uint_32>(geometry.width()), static_cast<png_uint_32>(geometry.height()), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const std::array<png_color, 16> colours = Colours(screen);
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kPngCompression.filters);
  png_set_compression_level(png, kPngCompression.level);
  png_set_compression_strategy(png, kPngCompression.strategy);
  if (!text.chunks.empty()) png_set_text(png, info, text.chunks.data(), static_cast<int>(text.chunks.size()));
  png_write_info(png, info);
}

}  // namespace

const PngCompression kPngCompression{PNG_FILTER_NONE, 4, Z_DEFAULT_STRATEGY};

bool WritePng(OutputFile& out, const Screen& screen, Geometry geometry, const std::vector<PictureText>& texts,
              std::string* error) {
  TextChunks text(texts);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Quietly, NoWarnings);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    *error = "PNG: out of memory";
    return false;
  }
  const int s = geometry.scale;
  // At scale 1 the screen's own rows are the picture's.
  std::vector<png_byte> wide(s > 1 ? static_cast<std::size_t>(geometry.width()) : 0);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = out.error().empty() ? "cannot write the PNG" : out.error();
    return false;
  }
  png_set_write_fn(png, &out, ToOutput, NoFlush);
  WriteHead(png, info, screen, geometry, text);
  for (int y = 0; y < kHeight; ++y) {
    const png_byte* row = screen.Row(y);
    if (s > 1) {
      WidenRow(row, s, wide.data());
      row = wide.data();
    }
    const int repeats = geometry.FirstRow(y + 1) - geometry.FirstRow(y);
    for (int k = 0; k < repeats; ++k) png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace glidebar::player
