// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's text window: the text between RIP commands, shown as a
// teletype shows it, in character cells of one of five sizes (8 x 8, 7 x 8,
// 8 x 14, 7 x 14 and 16 x 14: the size argument of |w), with the ANSI
// colours, cursor moves, erases, inserted and deleted characters and lines
// and scrolling regions of the text acting on it.
//
// Text is drawn as an ANSI terminal draws it, each character's cell whole:
// its glyph in the foreground colour on the background colour, the default
// black included, so a stray space over the picture is a black block.
// Erasing paints the background colour. Cost: a character touches its cell only, a scroll moves the
// window's pixel rows at once, and a scroll of a window left blank by the
// scrolls before it costs nothing.
#ifndef GLIDEBAR_PLAYER_TEXT_TEXT_WINDOW_H_
#define GLIDEBAR_PLAYER_TEXT_TEXT_WINDOW_H_

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "player/raster/screen.h"
#include "player/text/ansi.h"

namespace glidebar::player {

// The pixels of one cell of a text window size, and the largest cell
// coordinates that fit the screen.
struct CellSize {
  int width, height;
  int max_x, max_y;
};
// The cell of |w size `size` (0 to 4); sizes past 4 are size 0.
CellSize CellOf(int size);

// What a text window's settings are, without its text: its corners in
// cells, its cell size, wrapping, whether it shows, the cursor and the
// colours.
struct TextWindowSettings {
  int x0 = 0, y0 = 0, x1 = 79, y1 = 42;
  int size = 0;
  bool wrap = true, on = true;
  int col = 0, row = 0;
  std::uint8_t fg = 15, bg = 0;
  bool bold = true, reverse = false, conceal = false;
};

class TextWindow {
 public:
  // The colours of "ESC [ 0 m": light grey on black, as ANSI-BBS
  // terminals reset. Before any colour, and after Reset, text is the same
  // grey made bright (white), so a colour given then is bright too.
  static constexpr std::uint8_t kDefaultForeground = 7;
  static constexpr std::uint8_t kDefaultBackground = 0;

  explicit TextWindow(Screen& screen) : screen_(screen) {}

  // The full screen of 80 x 43 cells of 8 x 8, wrapping and scrolling as
  // a terminal's screen does, cursor at home, text bright white on black.
  // The RIP switch stays.
  void Reset();
  // A window of cell corners in cells of |w size `size`; all zeros hides
  // the window, so text is not shown. Corners past the size's range are
  // pulled in; a window whose corners are the wrong way round is ignored.
  // A window that differs from the one in force (other than in `wrap`)
  // moves the cursor home.
  void SetWindow(int x0, int y0, int x1, int y1, bool wrap, int size);
  // Clears the window to colour 0 and moves the cursor home.
  void Erase();
  // Moves the cursor to a cell of the window, kept inside it.
  void GotoXY(int x, int y);
  // From the cursor to the end of its line, to colour 0.
  void EraseToEndOfLine();
  // Stops showing text until a window is set again (or the settings of
  // one that showed are restored).
  void Disable() { on_ = false; }
  TextWindowSettings settings() const;
  // The settings kept earlier, as they were; the text shown stays.
  void Restore(const TextWindowSettings& s);
  // Writes bytes at the cursor: characters, CR, LF, BS, TAB, FF (erase)
  // and ANSI escape sequences act; BEL and NUL are silent; other control
  // codes show their code page 437 glyphs.
  void Write(std::string_view bytes);

  // False after "ESC [ 1 !" until "ESC [ 2 !": RIP commands are then text.
  bool rip_enabled() const { return rip_enabled_; }
  bool visible() const { return on_; }
  int column() const { return col_; }
  int row() const { return row_; }
  std::uint8_t foreground() const { return fg_; }
  std::uint8_t background() const { return bg_; }
  // Its size in cells.
  int Columns() const { return x1_ - x0_ + 1; }
  int Rows() const { return y1_ - y0_ + 1; }
  // Its cell size (the |w size, 0 to 4).
  int size() const { return size_; }

 private:
  void Print(unsigned char c);
  void Control(unsigned char c);
  void Csi(const AnsiEvent& e);
  // Carries out a cursor move, save or restore; false for other sequences.
  bool MoveCursor(const AnsiEvent& e);
  void Sgr(const AnsiEvent& e);
  // The attributes of "ESC [ 0 m", made bright when `bright`.
  void ResetAttributes(bool bright);
  void EraseInDisplay(int mode);
  void EraseInLine(int mode);
  // Cells from the cursor to the window's right edge moved `n` cells right
  // (`n` > 0, blanks inserted) or left (`n` < 0, cells deleted); the cells
  // left open take the background colour.
  void ShiftCells(int n);
  // Window rows first..last moved `n` rows down (`n` > 0, blank lines
  // inserted at `first`) or up (`n` < 0, lines deleted there).
  void ShiftLines(int first, int last, int n);
  // The rows a line feed scrolls ("ESC [ t ; b r"), the whole window when
  // none are set.
  int RegionTop() const { return std::min(margin_top_, Rows() - 1); }
  int RegionBottom() const { return margin_bottom_ >= 0 ? std::min(margin_bottom_, Rows() - 1) : Rows() - 1; }
  void SetRegion(const AnsiEvent& e);
  void LineFeed();
  void Scroll();
  // Cells col0..col1 of window row `row` to colour `c`.
  void FillCells(int row, int col0, int col1, std::uint8_t c);
  // Whole window rows row0..row1 to colour `c`.
  void FillRows(int row0, int row1, std::uint8_t c);
  // Characters in cells col, col + 1 ... of window row `row`, all in the
  // window.
  void Cells(int col, int row, std::string_view chars);

  Screen& screen_;
  AnsiDecoder ansi_;
  int x0_ = 0, y0_ = 0, x1_ = 79, y1_ = 42;
  int size_ = 0;
  CellSize cell_ = CellOf(0);
  bool wrap_ = true;
  bool on_ = true;
  bool rip_enabled_ = true;
  int col_ = 0, row_ = 0;
  int saved_col_ = 0, saved_row_ = 0;
  int margin_top_ = 0, margin_bottom_ = -1;  // the scrolling region; -1: the window's bottom
  std::uint8_t fg_ = kDefaultForeground | 8, bg_ = kDefaultBackground;
  bool bold_ = true;
  bool reverse_ = false;
  bool conceal_ = false;  // glyphs in the background colour
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TEXT_TEXT_WINDOW_H_
