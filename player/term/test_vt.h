// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers for the terminal display: a model of the terminal that
// reads what the display sends (or what tmux's capture-pane gives back),
// and the pictures its block symbols and images add up to.
//
// The model knows what the display uses: cursor moves, colours (direct,
// 256, 16), reverse video, clearing, the private modes, UTF-8 text; images
// (sixel, kitty, iTerm2) are kept whole with the cell they were placed at.
#ifndef GLIDEBAR_PLAYER_TERM_TEST_VT_H_
#define GLIDEBAR_PLAYER_TERM_TEST_VT_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace glidebar::player::testing {

struct VtCell {
  char32_t ch = ' ';
  std::uint32_t fg = 0xFFFFFF, bg = 0;  // 0xRRGGBB as shown (reverse video applied)
};

struct VtImage {
  enum class Kind { kSixel, kKitty, kIterm };
  Kind kind;
  int col, row;      // the cell it was placed at, from 0
  std::string data;  // the whole sequence (for kitty, every chunk of it)
};

class Vt {
 public:
  // `vga`: the 16 colours of the Linux console (those of the VGA) rather
  // than xterm's.
  Vt(int cols, int rows, bool vga = false);
  // Reads bytes as a terminal does; with `lines`, a line feed goes to the
  // start of the next row (capture-pane's output).
  void Feed(std::string_view bytes, bool lines = false);

  const VtCell& At(int col, int row) const { return cells_[static_cast<std::size_t>(row * cols_ + col)]; }
  // Row `row`'s characters as UTF-8.
  std::string Text(int row) const;
  // The private modes set now (1049, 25, 1000, ...), by their numbers.
  bool Mode(int mode) const { return modes_.count(mode) ? modes_.at(mode) : mode == 25 || mode == 7; }

  std::vector<VtImage> images;
  int clears = 0;  // "CSI 2 J" seen

 private:
  void Csi(std::string_view body, char final);
  void Sgr(std::string_view body);
  void Put(char32_t c);

  std::uint32_t Color(int n) const;

  int cols_, rows_;
  bool vga_;
  std::vector<VtCell> cells_;
  int col_ = 0, row_ = 0;
  std::uint32_t fg_ = 0xFFFFFF, bg_ = 0;
  bool reverse_ = false;
  std::map<int, bool> modes_;
  std::string pending_;  // an unfinished sequence or character
};

// True where block symbol `ch` (U+2580 to U+259F, or a space) covers
// pixel (x, y) of its cell's 8 × 8.
bool BlockCovers(char32_t ch, int x, int y);

// The picture the symbols of cells (col0, row0) to (col0 + cols - 1,
// row0 + rows - 1) show, 8 × 8 pixels a cell, red, green and blue.
std::vector<std::uint8_t> SymbolPicture(const Vt& vt, int col0, int row0, int cols, int rows);

// The mean difference per channel of two pictures of the same size.
double MeanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

// The mean colour of each 8 x 8 cell of a picture of cols x rows cells
// (red, green, blue a cell): what block symbols keep of a picture.
std::vector<int> CellMeans(const std::vector<std::uint8_t>& rgb, int cols, int rows);
// The mean difference of two lists of cell means of the same length.
double MeanDifference(const std::vector<int>& a, const std::vector<int>& b);

// A sixel image decoded by libsixel's sixel2png into red, green and blue;
// false when sixel2png or the PNG reader is missing or fails.
bool DecodeSixel(const std::string& sixel, int* width, int* height, std::vector<std::uint8_t>* rgb);

// A kitty image's pixels (f=32 or f=24, sent directly in chunks, zlib
// data or not) as red, green and blue, and its keys (i, c, r...) by name.
bool DecodeKitty(const std::string& data, int* width, int* height, std::vector<std::uint8_t>* rgb,
                 std::map<std::string, std::string>* keys);

// An iTerm2 inline image's PNG as red, green and blue.
bool DecodeIterm(const std::string& data, int* width, int* height, std::vector<std::uint8_t>* rgb);

// Reads a PNG file as red, green and blue.
bool ReadPngRgb(const std::string& path, int* width, int* height, std::vector<std::uint8_t>* rgb);

}  // namespace glidebar::player::testing

#endif  // GLIDEBAR_PLAYER_TERM_TEST_VT_H_
