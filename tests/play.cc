// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/play.h"

#include <dirent.h>
#include <gif_lib.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "tests/tool_runner.h"

namespace glidebar::player::testing {

// Runs the tool and the player as child processes for the player's tests, reads pictures back
// through giflib and libpng, and builds SAUCE metadata bytes. The picture readers report failure
// in what they return: each starts from a result marked as not read and fills it in once the
// library has decoded the file. The record and comment builders share one fixed-width padding
// step. The art folders come from paths set at build time and give an empty string when they are
// absent.
std::string CrawlScript(const std::string& text, const std::string& speed) {
  glidebar::testing::TempDir dir;
  glidebar::testing::WriteFile(dir / "in.txt", text);
  glidebar::testing::ToolResult r =
      glidebar::testing::RunGlidebar({"in.txt", "out.rip", "20", speed, "true"}, {dir.path()});
  // A failed run is recorded without stopping the test; the read below then gives an empty string
  // if no file was written.
  EXPECT_EQ(r.status, 0) << r.err;
  return glidebar::testing::ReadFile(dir / "OUT.RIP");
}

glidebar::testing::ToolResult RunRipplay(const std::vector<std::string>& args,
                                         const glidebar::testing::ToolOptions& options) {
  return glidebar::testing::RunProgram(RIPPLAY_BINARY, args, options);
}

GifInfo ReadGif(const std::string& path) {
  GifInfo info;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return info;
  // A file that opens but cannot be decoded to its end fails here, and frames keeps its -1.
  if (DGifSlurp(gif) == GIF_OK) {
    info.frames = gif->ImageCount;
    info.width = gif->SWidth, info.height = gif->SHeight;
    for (int k = 0; k < gif->ImageCount; ++k) {
      // A frame with no graphics control block gets a delay of 0, so delays still has one entry
      // per frame.
      GraphicsControlBlock gcb{};
      DGifSavedExtensionToGCB(gif, k, &gcb);
      info.delays.push_back(gcb.DelayTime);
    }
  }
  DGifCloseFile(gif, &error);
  return info;
}

RgbPicture ReadPng(const std::string& path) {
  RgbPicture picture;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return picture;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a nonzero value, which skips the block but
  // still reaches the clean-up below it.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_png(png, info,
                 PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_ALPHA,
                 nullptr);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    const int channels = png_get_channels(png, info);
    png_bytepp rows = png_get_rows(png, info);
    picture.rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    // Grey files have one channel here, so its sample is used three times: grey 90 becomes 90, 90,
    // 90.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) picture.rgb.push_back(rows[y][x * channels + (channels >= 3 ? c : 0)]);
    picture.width = width, picture.height = height;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return picture;
}

std::pair<int, int> PngSize(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return {-1, -1};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::pair<int, int> size{-1, -1};
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    // Decodes the whole image though only its size is wanted, so a file cut short after its header
    // still gives {-1, -1}.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    size = {static_cast<int>(png_get_image_width(png, info)), static_cast<int>(png_get_image_height(png, info))};
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return size;
}

namespace {

// Cuts text longer than `width` as well as padding shorter text, so fields after it keep their
// offsets.
std::string Padded(std::string text, std::size_t width, char pad) {
  text.resize(width, pad);
  return text;
}

// Low byte first on any machine: 640 is 0x0280, so two bytes come out as 0x80, 0x02.
std::string Little(std::uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
  return out;
}

}  // namespace

std::string SauceRecord(const SauceFields& f) {
  std::string r = "SAUCE00" + Padded(f.title, 35, f.pad) + Padded(f.author, 20, f.pad) + Padded(f.group, 20, f.pad) +
                  Padded(f.date, 8, f.pad) + Little(f.file_size, 4) + "\x01\x03" + Little(640, 2) + Little(350, 2) +
                  Little(16, 2) + Little(0, 2) + static_cast<char>(f.comments) + '\0';
  // The parts above come to 106 bytes, so zeros fill the last 22.
  return Padded(r, 128, '\0');
}

// Two lines give 5 + 2 * 64 = 133 bytes.
std::string CommentBlock(const std::vector<std::string>& lines) {
  std::string block = "COMNT";
  for (const std::string& line : lines) block += Padded(line, 64, ' ');
  return block;
}

namespace {

// The folder counts as present only if it holds a `rips` folder, yet `dir` itself is returned.
std::string IfArtIn(const std::string& dir) {
  struct stat st {};
  if (::stat((dir + "/rips").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return dir;
}

}  // namespace

std::string CorpusDir() { return IfArtIn(GLIDEBAR_CORPUS_DIR); }

std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return names;
  while (dirent* e = ::readdir(d.get()))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  std::sort(names.begin(), names.end());
  return names;
}
std::string PacksDir() { return IfArtIn(GLIDEBAR_PACKS_DIR); }

}  // namespace glidebar::player::testing
