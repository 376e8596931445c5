// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of bench/gif: GIFs that ripplay wrote, decoded, then their
// frames written again two ways, each into memory: by giflib used as
// plainly as it can be (each frame's control block, descriptor and colour
// map, its pixels in one EGifPutLine), and as the LZW data alone, by the
// encoder ripplay uses. Neither works out what changed between frames:
// that is what ripplay's GIF costs above them. Prints the medians of the
// runs, in seconds, as "giflib S lzw S frames N pixels N".
//
//     gif_floor [--runs N] FILE.gif...
#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/picture/lzw.h"

namespace {

using Clock = std::chrono::steady_clock;

int ToMemory(GifFileType* gif, const GifByteType* bytes, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + size);
  return size;
}

// Seconds to write the decoded `in` again through giflib.
double WithGiflib(const GifFileType* in, std::vector<std::uint8_t>& out) {
  const auto start = Clock::now();
  int error = 0;
  GifFileType* gif = EGifOpen(&out, ToMemory, &error);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, in->SWidth, in->SHeight, 4, 0, in->SColorMap);
  for (int k = 0; k < in->ImageCount; ++k) {
    const SavedImage& img = in->SavedImages[k];
    for (int e = 0; e < img.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = img.ExtensionBlocks[e];
      EGifPutExtension(gif, b.Function, b.ByteCount, b.Bytes);
    }
    const GifImageDesc& d = img.ImageDesc;
    EGifPutImageDesc(gif, d.Left, d.Top, d.Width, d.Height, false, d.ColorMap);
    EGifPutLine(gif, img.RasterBits, d.Width * d.Height);
  }
  EGifCloseFile(gif, &error);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds to code the frames of `in` as LZW data alone.
double LzwAlone(const GifFileType* in, glidebar::player::LzwEncoder& lzw, std::vector<std::uint8_t>& out) {
  const auto start = Clock::now();
  for (int k = 0; k < in->ImageCount; ++k) {
    const SavedImage& img = in->SavedImages[k];
    const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : in->SColorMap;
    lzw.Begin(std::max(2, map->BitsPerPixel), &out);
    lzw.Add(img.RasterBits, static_cast<std::size_t>(img.ImageDesc.Width) * img.ImageDesc.Height);
    lzw.End();
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: gif_floor [--runs N] FILE.gif...\n");
    return 2;
  }
  std::vector<double> giflib(static_cast<std::size_t>(runs), 0), lzw_only(static_cast<std::size_t>(runs), 0);
  long frames = 0, pixels = 0;
  glidebar::player::LzwEncoder lzw;
  std::vector<std::uint8_t> out;
  out.reserve(64 << 20);
  // A file at a time, decoded once for all the runs, which take it in turns.
  for (const std::string& file : files) {
    int error = 0;
    GifFileType* in = DGifOpenFileName(file.c_str(), &error);
    if (in == nullptr || DGifSlurp(in) != GIF_OK) {
      std::fprintf(stderr, "gif_floor: %s: %s\n", file.c_str(), GifErrorString(in ? in->Error : error));
      return 1;
    }
    frames += in->ImageCount;
    for (int k = 0; k < in->ImageCount; ++k)
      pixels += static_cast<long>(in->SavedImages[k].ImageDesc.Width) * in->SavedImages[k].ImageDesc.Height;
    for (std::size_t r = 0; r < giflib.size(); ++r) {
      out.clear();
      giflib[r] += WithGiflib(in, out);
      out.clear();
      lzw_only[r] += LzwAlone(in, lzw, out);
    }
    DGifCloseFile(in, &error);
  }
  std::printf("giflib %.3f lzw %.3f frames %ld pixels %ld\n", Median(giflib), Median(lzw_only), frames, pixels);
  return 0;
}
