// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes that bring the terminal's picture up to date, for each way a
// terminal shows one: block symbols in colour, matched through libchafa;
// sixel, kitty and iTerm2 images (sixel.h, images.h).
//
// Only the cells asked for are sent. With symbols each cell is matched to
// a symbol and two colours, and only the cells whose symbol or colours
// differ from what the terminal shows now are written. With images, the
// cells asked for go as one image placed at their top-left cell, over what
// was there: a sixel image as tall as a whole number of sixel bands (6
// pixels), which may reach a few pixels into the row below the cells; a
// kitty image with an id of its own, the images it covers deleted once it
// is shown, so the terminal keeps no more than the picture needs.
#ifndef GLIDEBAR_PLAYER_TERM_ENCODER_H_
#define GLIDEBAR_PLAYER_TERM_ENCODER_H_

#include <memory>
#include <string>
#include <vector>

#include "player/term/grid.h"
#include "player/term/probe.h"

namespace glidebar::player {

// The colours a terminal's symbols can have.
enum class ColorDepth { kDirect, k256, k16, k16Fg8Bg, k8 };

// The terminal as its environment (TERM, COLORTERM, TERM_PROGRAM, TMUX...)
// describes it, from libchafa's terminal database.
class TermDescription {
 public:
  // `environment`: "NAME=value" entries, as environ holds them.
  explicit TermDescription(const std::vector<std::string>& environment);
  ~TermDescription();
  TermDescription(const TermDescription&) = delete;
  TermDescription& operator=(const TermDescription&) = delete;

  const TermEnv& env() const { return env_; }
  ColorDepth depth() const { return depth_; }
  // libchafa's ChafaTermInfo: the sequences of this terminal.
  void* info() const { return info_; }

 private:
  TermEnv env_;
  ColorDepth depth_ = ColorDepth::k256;
  void* info_ = nullptr;
};

class Encoder {
 public:
  // The encoder for `protocol` (not kAuto) and the cells of `layout`;
  // sixel images in at most `sixel_registers` colour registers.
  static std::unique_ptr<Encoder> Make(TermProtocol protocol, const TermDescription& term, const Layout& layout,
                                       int sixel_registers = 256);
  virtual ~Encoder() = default;
  // Appends to `out` what shows `cells` of `grid` (drawn already), which
  // has the layout the encoder was made for.
  virtual void Encode(const PixelGrid& grid, const CellRect& cells, std::string* out) = 0;
  // The terminal's screen is about to be cleared: appends what else goes
  // with the picture (kitty's images), and takes it that nothing is shown.
  virtual void Forget(std::string* out) = 0;
};

// The rows below the cells asked for that an encoder of `protocol` may
// draw on: the layout leaves them free.
int RowsBelowCells(TermProtocol protocol);

// The cursor to cell (col, row), counted from 0.
void MoveTo(int col, int row, std::string* out);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TERM_ENCODER_H_
