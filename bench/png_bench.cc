// SPDX-License-Identifier: GPL-3.0-or-later
// ripplay's PNG writing beside its floor, in one run: the last frame of
// every script of the art folders given, played in-process, written by
// WritePng into an output file as ripplay writes it, and written by the
// same libpng and zlib with nothing else (the same chunks and compression,
// from rows packed beforehand, into memory). Each is timed over all the
// pictures, in turns, and the medians printed, at the scales and aspect
// ripplay writes.
//
//     png_bench [--runs N] [--sweep] DIR...
//
// A DIR holds rips/SET/NAME.RIP, with fonts/ and icons/ of its own or the
// first DIR's. --sweep prints instead the floor's size and time for each
// row filter, zlib level and strategy of the 8-bit palette picture, and
// for the 8-bit RGB and 4-bit palette pictures the writer once wrote, to
// choose the compression by.
#include <dirent.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "player/files/output_file.h"
#include "player/files/output_target.h"
#include "player/picture/metadata.h"
#include "player/picture/png_writer.h"
#include "player/rip/player.h"
#include "player/rip/sauce.h"
#include "player/rip/terminal.h"

namespace glidebar::player {
namespace {

using Clock = std::chrono::steady_clock;

struct Picture {
  Screen screen;
  std::vector<PictureText> texts;
};

struct Discard : FrameSink {
  void Frame(const Screen&, double) override {}
  void Finish(double) override {}
};

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsDir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The last frame of each script under dir/rips, with the texts ripplay
// gives its PNG.
void PlayAll(const std::string& dir, const std::string& first, std::vector<Picture>* out) {
  TerminalOptions options;
  options.fonts_dir = IsDir(dir + "/fonts") ? dir + "/fonts" : first + "/fonts";
  options.icons_dir = IsDir(dir + "/icons") ? dir + "/icons" : first + "/icons";
  for (const std::string& set : Names(dir + "/rips")) {
    for (const std::string& file : Names(dir + "/rips/" + set)) {
      std::ifstream in(dir + "/rips/" + set + "/" + file, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      Terminal term(options);
      Discard sink;
      Player player(term, sink);
      player.Feed(bytes.str());
      player.Finish();
      SauceTail tail;
      tail.Feed(bytes.str());
      const SauceReading sauce = ReadSauce(tail.End());
      out->push_back({term.screen(), PictureTexts(sauce.sauce ? &*sauce.sauce : nullptr)});
    }
  }
}

// A picture as libpng is given it: whole rows, ready to compress.
struct Rows {
  int width = 0, height = 0, depth = 8, type = PNG_COLOR_TYPE_RGB;
  std::array<png_color, 16> colours{};
  std::vector<png_byte> bytes;
  std::vector<png_bytep> rows;
  std::vector<png_text> texts;
};

// The picture's texts as libpng takes them, pointing into `p`.
std::vector<png_text> TextChunks(const Picture& p) {
  std::vector<png_text> chunks;
  for (const PictureText& t : p.texts) {
    png_text chunk{};
    chunk.key = const_cast<char*>(t.keyword.c_str());
    chunk.text = const_cast<char*>(t.text.c_str());
    chunk.text_length = t.text.size();
    chunk.compression = PNG_TEXT_COMPRESSION_NONE;
    chunks.push_back(chunk);
  }
  return chunks;
}

// The picture's rows in one of the three forms: 8-bit RGB, or the
// palette's colour numbers at 8 or 4 bits a pixel.
enum class Form { kRgb, kPalette8, kPalette4 };

Rows PackedRows(const Picture& p, Geometry g, Form form) {
  Rows r;
  r.width = g.width(), r.height = g.height();
  r.depth = form == Form::kPalette4 ? 4 : 8;
  r.type = form == Form::kRgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE;
  for (int i = 0; i < 16; ++i) {
    const Rgb c = MasterColor(p.screen.palette()[static_cast<std::size_t>(i)]);
    r.colours[static_cast<std::size_t>(i)] = {c.r, c.g, c.b};
  }
  const std::size_t width = static_cast<std::size_t>(r.width);
  const std::size_t stride = form == Form::kRgb ? width * 3 : form == Form::kPalette8 ? width : width / 2;
  r.bytes.resize(stride * static_cast<std::size_t>(r.height));
  for (int y = 0; y < r.height; ++y) {
    int sy = 0;
    while (g.FirstRow(sy + 1) <= y) ++sy;
    png_byte* row = &r.bytes[stride * static_cast<std::size_t>(y)];
    for (int x = 0; x < r.width; ++x) {
      const std::uint8_t index = p.screen.At(x / g.scale, sy);
      if (form == Form::kRgb) {
        const png_color& c = r.colours[index];
        row[x * 3] = c.red, row[x * 3 + 1] = c.green, row[x * 3 + 2] = c.blue;
      } else if (form == Form::kPalette8) {
        row[x] = index;
      } else {
        row[x / 2] = static_cast<png_byte>(x % 2 ? row[x / 2] | index : index << 4);
      }
    }
    r.rows.push_back(row);
  }
  r.texts = TextChunks(p);
  return r;
}

void ToMemory(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<png_byte>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
void NoFlush(png_structp) {}

// The floor: libpng writing `r` into `out`, nothing else.
void Floor(Rows& r, PngCompression c, std::vector<png_byte>* out) {
  out->clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, out, ToMemory, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(r.width), static_cast<png_uint_32>(r.height), r.depth, r.type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (r.type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, r.colours.data(), 16);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, c.filters);
  png_set_compression_level(png, c.level);
  png_set_compression_strategy(png, c.strategy);
  if (!r.texts.empty()) png_set_text(png, info, r.texts.data(), static_cast<int>(r.texts.size()));
  png_write_info(png, info);
  png_write_image(png, r.rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// WritePng over every picture into output files in `dir`: the seconds in
// it (opening and removing the files left out) and, when `bytes` is given,
// the bytes of the files, committed to be counted.
double TimeWriter(const std::vector<Picture>& pictures, Geometry g, const std::string& dir, long* bytes) {
  double seconds = 0;
  if (bytes) *bytes = 0;
  std::string error;
  for (const Picture& p : pictures) {
    std::optional<OutputTarget> target = ResolveOutput(dir + "/out.png", &error);
    std::unique_ptr<OutputFile> out = target ? OutputFile::Open(*target, &error) : nullptr;
    if (!out) {
      std::fprintf(stderr, "png_bench: %s\n", error.c_str());
      std::exit(1);
    }
    const Clock::time_point start = Clock::now();
    if (!WritePng(*out, p.screen, g, p.texts, &error)) {
      std::fprintf(stderr, "png_bench: %s\n", error.c_str());
      std::exit(1);
    }
    seconds += Seconds(start);
    struct stat st {};
    if (bytes && out->Commit() && ::stat((dir + "/out.png").c_str(), &st) == 0) *bytes += st.st_size;
  }
  return seconds;
}

double TimeFloor(std::vector<Rows>& all, PngCompression c, long* bytes) {
  std::vector<png_byte> out;
  out.reserve(1 << 20);
  double seconds = 0;
  *bytes = 0;
  for (Rows& r : all) {
    const Clock::time_point start = Clock::now();
    Floor(r, c, &out);
    seconds += Seconds(start);
    *bytes += static_cast<long>(out.size());
  }
  return seconds;
}

std::vector<Rows> AllRows(const std::vector<Picture>& pictures, Geometry g, Form form) {
  std::vector<Rows> all;
  for (const Picture& p : pictures) all.push_back(PackedRows(p, g, form));
  return all;
}

void Table(const std::vector<Picture>& pictures, int runs, const std::string& dir) {
  const double n = static_cast<double>(pictures.size());
  std::printf("| picture | ripplay's writer (ms) | floor (ms) | ratio | bytes |\n|---|---:|---:|---:|---:|\n");
  for (const auto& [name, g] : {std::pair{"640 x 350", Geometry{1, false}}, std::pair{"--aspect", Geometry{1, true}},
                                std::pair{"-s 2", Geometry{2, false}}}) {
    std::vector<Rows> all = AllRows(pictures, g, Form::kPalette8);
    std::vector<double> writer, floor;
    long writer_bytes = 0, floor_bytes = 0;
    for (int i = 0; i < runs; ++i) {
      writer.push_back(TimeWriter(pictures, g, dir, i == 0 ? &writer_bytes : nullptr));
      floor.push_back(TimeFloor(all, kPngCompression, &floor_bytes));
    }
    const double w = Median(writer), f = Median(floor);
    std::printf("| %s | %.3f | %.3f | %.2f | %.0f |\n", name, 1e3 * w / n, 1e3 * f / n, w / f,
                static_cast<double>(writer_bytes) / n);
  }
}

void Sweep(const std::vector<Picture>& pictures, int runs) {
  const double n = static_cast<double>(pictures.size());
  std::vector<Rows> palette = AllRows(pictures, Geometry{}, Form::kPalette4);
  std::vector<Rows> palette8 = AllRows(pictures, Geometry{}, Form::kPalette8);
  std::vector<Rows> rgb = AllRows(pictures, Geometry{}, Form::kRgb);
  const std::pair<const char*, int> filters[] = {
      {"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB}, {"up", PNG_FILTER_UP}};
  const std::pair<const char*, int> strategies[] = {
      {"default", Z_DEFAULT_STRATEGY}, {"filtered", Z_FILTERED}, {"rle", Z_RLE}};
  std::printf("| picture | filter | level | strategy | floor (ms) | bytes |\n|---|---|---:|---|---:|---:|\n");
  auto row = [&](const char* what, std::vector<Rows>& all, const char* filter, PngCompression c, const char* strategy) {
    std::vector<double> times;
    long bytes = 0;
    for (int i = 0; i < runs; ++i) times.push_back(TimeFloor(all, c, &bytes));
    std::printf("| %s | %s | %d | %s | %.3f | %.0f |\n", what, filter, c.level, strategy, 1e3 * Median(times) / n,
                static_cast<double>(bytes) / n);
  };
  row("8-bit RGB", rgb, "adaptive", {PNG_ALL_FILTERS, Z_DEFAULT_COMPRESSION, Z_FILTERED}, "filtered");
  row("4-bit palette", palette, "none", {PNG_FILTER_NONE, 4, Z_DEFAULT_STRATEGY}, "default");
  // The filters that cost least, at the levels whose time is near the
  // floor's; levels above 6 cost several times as much for a few per cent.
  for (const auto& [fname, f] : filters)
    for (int level = 1; level <= 6; ++level)
      for (const auto& [sname, s] : strategies) row("8-bit palette", palette8, fname, {f, level, s}, sname);
}

}  // namespace
}  // namespace glidebar::player

int main(int argc, char** argv) {
  using namespace glidebar::player;
  int runs = 5;
  bool sweep = false;
  std::vector<std::string> dirs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--sweep") {
      sweep = true;
    } else {
      dirs.push_back(arg);
    }
  }
  if (dirs.empty()) {
    std::fprintf(stderr, "usage: png_bench [--runs N] [--sweep] DIR...\n");
    return 2;
  }
  std::vector<Picture> pictures;
  for (const std::string& dir : dirs) PlayAll(dir, dirs[0], &pictures);
  if (pictures.empty()) {
    std::fprintf(stderr, "png_bench: no scripts under %s/rips\n", dirs[0].c_str());
    return 2;
  }
  char temp[] = "/tmp/png_bench.XXXXXX";
  if (::mkdtemp(temp) == nullptr) return 1;
  std::printf("%zu pictures, medians of %d runs, times a picture\n", pictures.size(), runs);
  if (sweep) {
    Sweep(pictures, runs);
  } else {
    Table(pictures, runs, temp);
  }
  ::unlink((std::string(temp) + "/out.png").c_str());
  ::rmdir(temp);
  return 0;
}
