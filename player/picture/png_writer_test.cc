// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/picture/png_writer.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "player/rip/player.h"
#include "player/rip/sauce.h"
#include "player/rip/terminal.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::RunProgram;
using glidebar::testing::TempDir;

// The picture as an RGB picture of every pixel's colour shows it: each
// screen pixel `scale` times wide, its row repeated over the picture rows
// that show it.
std::vector<std::uint8_t> ExpectedRgb(const Screen& screen, Geometry g) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(g.width()) * g.height() * 3);
  for (int y = 0; y < kHeight; ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < g.width(); ++x) {
      const Rgb c = MasterColor(screen.palette()[screen.At(x / g.scale, y)]);
      row.insert(row.end(), {c.r, c.g, c.b});
    }
    for (int k = g.FirstRow(y); k < g.FirstRow(y + 1); ++k) rgb.insert(rgb.end(), row.begin(), row.end());
  }
  return rgb;
}

void Write(const std::string& path, const Screen& screen, Geometry g, const std::vector<PictureText>& texts) {
  std::string error;
  std::optional<OutputTarget> target = ResolveOutput(path, &error);
  ASSERT_TRUE(target) << error;
  std::unique_ptr<OutputFile> out = OutputFile::Open(*target, &error);
  ASSERT_TRUE(out) << error;
  ASSERT_TRUE(WritePng(*out, screen, g, texts, &error)) << error;
  ASSERT_TRUE(out->Commit()) << out->error();
}

// What a PNG says of itself: bits a pixel, colour type, palette size and
// its texts in UTF-8 (a tEXt chunk's Latin-1 converted).
struct Header {
  int depth = -1, type = -1, colours = -1;
  std::map<std::string, std::string> texts;
  bool operator==(const Header&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Header& h) {
  os << h.depth << "-bit, colour type " << h.type << ", " << h.colours << " colours;";
  for (const auto& [key, text] : h.texts) os << " " << key << ": '" << text << "'";
  return os;
}

// Latin-1 text in UTF-8.
std::string Utf8(const std::string& latin1) {
  std::string utf8;
  for (const char ch : latin1) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) utf8 += ch;
    else utf8 += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
  }
  return utf8;
}

Header ReadHeader(const std::string& path) {
  Header h;
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return h;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f.get());
    png_read_info(png, info);
    h.depth = png_get_bit_depth(png, info);
    h.type = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    if (png_get_PLTE(png, info, &colours, &h.colours) == 0) h.colours = 0;
    png_textp text = nullptr;
    const int n = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < n; ++i) {
      h.texts[text[i].key] = text[i].compression > 0 ? std::string(text[i].text, text[i].itxt_length)
                                                     : Utf8(std::string(text[i].text, text[i].text_length));
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return h;
}

Header PaletteHeader(const std::vector<PictureText>& texts) {
  Header h{8, PNG_COLOR_TYPE_PALETTE, 16, {}};
  for (const PictureText& t : texts) h.texts[t.keyword] = t.text;
  return h;
}

// ImageMagick on the PNGs named, each NAME.png of `dir` decoded to 8-bit
// RGB as NAME.rgb in dir/rgb: false when it is not installed.
bool DecodeWithImageMagick(const std::string& dir, const std::vector<std::string>& names) {
  std::string mogrify;
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string folder; mogrify.empty() && std::getline(path, folder, ':');)
    if (::access((folder + "/mogrify").c_str(), X_OK) == 0) mogrify = folder + "/mogrify";
  if (mogrify.empty()) return false;
  std::vector<std::string> args = {"-path", dir + "/rgb", "-format", "rgb", "-depth", "8"};
  for (const std::string& name : names) args.push_back(dir + "/" + name + ".png");
  EXPECT_EQ(::mkdir((dir + "/rgb").c_str(), 0700), 0);
  const auto r = RunProgram(mogrify, args, {});
  EXPECT_EQ(r.status, 0) << r.err;
  return true;
}

struct Discard : FrameSink {
  void Frame(const Screen&, double) override {}
  void Finish(double) override {}
};

// The texts ripplay gives the PNG of a script of these bytes.
std::vector<PictureText> TextsOf(const std::string& bytes) {
  SauceTail tail;
  tail.Feed(bytes);
  const SauceReading sauce = ReadSauce(tail.End());
  return PictureTexts(sauce.sauce ? &*sauce.sauce : nullptr);
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
  const std::string s = glidebar::testing::ReadFile(path);
  return {s.begin(), s.end()};
}

// Checks NAME.png of `dir` against what it must show, by libpng and, when
// `magick`, by ImageMagick's reading of it.
void ExpectPicture(const std::string& dir, const std::string& name, const std::vector<std::uint8_t>& rgb, Geometry g,
                   const Header& header, bool magick) {
  const std::string path = dir + "/" + name + ".png";
  EXPECT_EQ(ReadHeader(path), header) << name;
  const testing::RgbPicture png = testing::ReadPng(path);
  EXPECT_EQ(png.width, g.width()) << name;
  EXPECT_EQ(png.height, g.height()) << name;
  EXPECT_TRUE(png.rgb == rgb) << name << ": libpng reads other colours";
  if (magick) {
    EXPECT_TRUE(Bytes(dir + "/rgb/" + name + ".rgb") == rgb) << name << ": ImageMagick reads other colours";
  }
}

// Every colour beside every other, in rows that differ from the ones
// above, with a palette of its own that shows two slots alike.
Screen EveryColour() {
  Screen screen;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) screen.Set(x, y, static_cast<std::uint8_t>((x + 5 * y + x / 16) % 16));
  for (int slot = 0; slot < 16; ++slot) screen.SetPalette(slot, (slot * 7 + 3) % 64);
  screen.SetPalette(9, (1 * 7 + 3) % 64);
  return screen;
}

const Geometry kGeometries[] = {{1, false}, {2, false}, {3, false}, {4, false}, {1, true}, {3, true}};

TEST(PngWriterTest, EveryScaleAndAspectShowsTheScreensColours) {
  const Screen screen = EveryColour();
  const std::vector<PictureText> texts = {{"Title", "café"}, {"Author", "╔═╗"}, {"Source", "RIPscrip 1.54"}};
  TempDir dir;
  std::vector<std::string> names;
  for (const Geometry& g : kGeometries) {
    names.push_back("s" + std::to_string(g.scale) + (g.aspect ? "a" : ""));
    Write(dir / (names.back() + ".png"), screen, g, texts);
  }
  const bool magick = DecodeWithImageMagick(dir.path(), names);
  for (std::size_t i = 0; i < names.size(); ++i)
    ExpectPicture(dir.path(), names[i], ExpectedRgb(screen, kGeometries[i]), kGeometries[i], PaletteHeader(texts),
                  magick);
}

// A PNG's chunks as a reader written by hand takes them: the header's
// fields, the palette and the joined pixel data.
struct Chunks {
  std::uint32_t width = 0, height = 0;
  int depth = -1, type = -1, interlace = -1;
  std::string palette, pixels;
};

std::uint32_t Big32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

Chunks ParseChunks(const std::string& png) {
  Chunks c;
  if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return c;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t n = Big32(png, at);
    const std::string kind = png.substr(at + 4, 4), body = png.substr(at + 8, n);
    at += 12 + std::size_t{n};
    if (kind == "IHDR" && body.size() == 13) {
      c.width = Big32(body, 0), c.height = Big32(body, 4);
      c.depth = static_cast<unsigned char>(body[8]), c.type = static_cast<unsigned char>(body[9]);
      c.interlace = static_cast<unsigned char>(body[12]);
    } else if (kind == "PLTE") {
      c.palette = body;
    } else if (kind == "IDAT") {
      c.pixels += body;
    } else if (kind == "IEND") {
      break;
    }
  }
  return c;
}

// Undoes the row filters of one-byte pixels in place: `raw` is `height`
// rows of a filter byte and `width` pixels. False at an unknown filter.
bool Unfilter(std::vector<std::uint8_t>& raw, std::size_t width, std::size_t height) {
  const std::size_t stride = width + 1;
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* line = &raw[y * stride + 1];
    const std::uint8_t* up = y > 0 ? line - stride : nullptr;
    const int filter = line[-1];
    if (filter > 4) return false;
    for (std::size_t x = 0; x < width; ++x) {
      const int a = x > 0 ? line[x - 1] : 0, b = up ? up[x] : 0, c = x > 0 && up ? up[x - 1] : 0;
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      const int predictions[] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
      line[x] = static_cast<std::uint8_t>(line[x] + predictions[filter]);
    }
  }
  return true;
}

// The RGB pixels of a palette PNG as a reader of 8-bit, non-interlaced
// pictures only reads them; nothing, with the reason in `why`, for any
// other picture or a broken one.
std::optional<std::vector<std::uint8_t>> ReadOnly8Bit(const std::string& png, std::string* why) {
  const Chunks c = ParseChunks(png);
  if (c.depth != 8 || c.interlace != 0 || c.type != PNG_COLOR_TYPE_PALETTE) {
    *why = "depth " + std::to_string(c.depth) + ", colour type " + std::to_string(c.type) + ", interlace " +
           std::to_string(c.interlace);
    return std::nullopt;
  }
  std::vector<std::uint8_t> raw(std::size_t{c.width + 1} * c.height);
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(c.pixels.data()), c.pixels.size()) != Z_OK ||
      size != raw.size() || !Unfilter(raw, c.width, c.height)) {
    *why = "pixel data broken";
    return std::nullopt;
  }
  std::vector<std::uint8_t> rgb;
  for (std::size_t y = 0; y < c.height; ++y) {
    for (std::size_t x = 0; x < c.width; ++x) {
      const std::size_t index = raw[y * (c.width + 1) + 1 + x];
      if (3 * index + 3 > c.palette.size()) {
        *why = "colour " + std::to_string(index) + " past the palette";
        return std::nullopt;
      }
      for (std::size_t k = 0; k < 3; ++k) rgb.push_back(static_cast<std::uint8_t>(c.palette[3 * index + k]));
    }
  }
  return rgb;
}

// Tools that read only 8-bit PNGs, such as the corpus's score script, must
// read every picture ripplay writes, as the screen's colours: a smaller
// depth, which fits 16 colours, would stop them.
TEST(PngWriterTest, AReaderOfOnly8BitPicturesReadsEveryScaleAndAspect) {
  const Screen screen = EveryColour();
  TempDir dir;
  for (const Geometry& g : kGeometries) {
    const std::string name = "s" + std::to_string(g.scale) + (g.aspect ? "a" : "");
    Write(dir / (name + ".png"), screen, g, {{"Title", "café"}});
    std::string why;
    const std::optional<std::vector<std::uint8_t>> rgb =
        ReadOnly8Bit(glidebar::testing::ReadFile(dir / (name + ".png")), &why);
    ASSERT_TRUE(rgb) << name << ": " << why;
    EXPECT_TRUE(*rgb == ExpectedRgb(screen, g)) << name << ": other colours";
  }
}

// The last frame of every script of the real art, with its SAUCE record's
// texts, as ripplay writes it.
TEST(PngWriterTest, EveryPictureOfTheArtShowsItsScreenAndKeepsItsTexts) {
  const std::string corpus = testing::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus of real RIP art beside the project";
  TempDir dir;
  std::vector<std::string> names;
  std::vector<std::vector<std::uint8_t>> rgb;
  std::vector<Header> headers;
  for (const std::string& folder : {corpus, testing::PacksDir()}) {
    if (folder.empty()) continue;
    TerminalOptions options;
    const bool own = !testing::FolderNames(folder + "/fonts").empty();
    options.fonts_dir = (own ? folder : corpus) + "/fonts";
    options.icons_dir = (own ? folder : corpus) + "/icons";
    for (const std::string& set : testing::FolderNames(folder + "/rips")) {
      for (const std::string& file : testing::FolderNames(folder + "/rips/" + set)) {
        const std::string bytes = glidebar::testing::ReadFile(folder + "/rips/" + set + "/" + file);
        Terminal terminal(options);
        Discard frames;
        Player player(terminal, frames);
        player.Feed(bytes);
        player.Finish();
        const std::vector<PictureText> texts = TextsOf(bytes);
        names.push_back(set + "-" + file.substr(0, file.find('.')));
        Write(dir / (names.back() + ".png"), terminal.screen(), Geometry{}, texts);
        rgb.push_back(ExpectedRgb(terminal.screen(), Geometry{}));
        headers.push_back(PaletteHeader(texts));
      }
    }
  }
  ASSERT_GE(names.size(), 70u);
  const bool magick = DecodeWithImageMagick(dir.path(), names);
  for (std::size_t i = 0; i < names.size(); ++i)
    ExpectPicture(dir.path(), names[i], rgb[i], Geometry{}, headers[i], magick);
}

}  // namespace
}  // namespace glidebar::player
