// SPDX-License-Identifier: GPL-3.0-or-later
// The LZW coding of a GIF image's colour indices: variable-length codes of
// up to 12 bits, packed from the low bit up into sub-blocks of at most 255
// bytes. A string's code and the colour that follows it find the longer
// string's code in a table indexed directly by both, so each pixel costs one
// load; when the 4,096 codes are used up the encoder starts afresh with a
// clear code. The table is reused from frame to frame, and only the rows of
// the codes in use are ever cleared. A run of one colour, common in a
// picture and in the transparent parts of a frame, is coded a string at a
// time rather than a pixel at a time, from the codes of that colour's runs:
// the codes are the same as pixel by pixel.
#ifndef GLIDEBAR_PLAYER_PICTURE_LZW_H_
#define GLIDEBAR_PLAYER_PICTURE_LZW_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glidebar::player {

class LzwEncoder {
 public:
  // Starts an image of colour indices below 1 << bits (bits 2 to 8); its
  // data goes to the end of `out`, which must outlive the image.
  void Begin(int bits, std::vector<std::uint8_t>* out);
  // Codes the next `n` pixels of the image, each below 1 << bits.
  void Add(const std::uint8_t* pixels, std::size_t n);
  // Writes the last code, the end code and the sub-blocks to `out`: the
  // minimum code size byte, the data, the empty block that ends it.
  void End();

 private:
  void Reset();
  void Emit(std::uint32_t code);
  // After `cur` was emitted, gives string `cur` + `colour` the next code,
  // or clears the table when it is full.
  void Grow(std::uint32_t cur, std::uint32_t colour);
  // Codes the `count` pixels of `colour` that follow the string `cur`, a
  // run of that colour of `length` pixels; returns the code of the string
  // it ends with.
  std::uint32_t Run(std::uint32_t colour, std::uint32_t length, std::size_t count);

  int bits_ = 0;
  std::uint32_t clear_ = 0;
  std::uint32_t next_ = 0;  // the code the next new string gets
  int size_ = 0;            // the width of the codes now, in bits
  std::uint32_t cur_ = 0;   // the code of the string read so far
  bool started_ = false;    // whether cur_ holds a string yet
  std::uint64_t acc_ = 0;   // bits not yet stored, from the low end
  int acc_bits_ = 0;
  // table_[(code << bits_) | colour]: the code of the string `code`
  // followed by `colour`, or 0 for none yet (0 is never such a code).
  std::vector<std::uint16_t> table_;
  // runs_[colour * 4097 + n]: the code of the run of n pixels of colour,
  // for n from 1 to longest_[colour] (every shorter run has a code when a
  // longer one has).
  std::vector<std::uint16_t> runs_;
  std::vector<std::uint16_t> longest_;
  std::vector<std::uint8_t> data_;  // the codes' bytes, before sub-blocks
  std::size_t data_size_ = 0;
  std::vector<std::uint8_t>* out_ = nullptr;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_PICTURE_LZW_H_
