// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/text/text_window.h"

#include <algorithm>
#include <array>

#include "player/raster/raster.h"
#include "player/text/bitmap_font.h"

namespace glidebar::player {
namespace {

// Indexed by the window's size number. The last two fields are the highest column and row, one
// less than the counts, as SetWindow compares them with inclusive corners. CellOf's range check
// has to match the number of rows here.
constexpr CellSize kCells[] = {
    {8, 8, 79, 42},    // 0: 80 x 43
    {7, 8, 90, 42},    // 1: 91 x 43
    {8, 14, 79, 24},   // 2: 80 x 25
    {7, 14, 90, 24},   // 3: 91 x 25
    {16, 14, 39, 24},  // 4: 40 x 25
};

// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan,
// white) as the PC's colours.
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kTabWidth = 8;

// A glyph row with each pixel twice, for cells 16 pixels wide.
constexpr std::array<std::uint16_t, 256> kDoubled = [] {
  // Bit k of the row becomes bits 2k and 2k + 1, so 0x81 turns into 0xC003.
  std::array<std::uint16_t, 256> t{};
  for (int g = 0; g < 256; ++g)
    for (int k = 0; k < 8; ++k)
      if ((g >> k) & 1)
        t[static_cast<std::size_t>(g)] = static_cast<std::uint16_t>(t[static_cast<std::size_t>(g)] | (3u << (2 * k)));
  return t;
}();

}  // namespace

CellSize CellOf(int size) { return kCells[size >= 0 && size <= 4 ? size : 0]; }

// Starts with bright text, unlike SGR 0. The saved cursor, the escape parser's state and the RIP
// switch are not touched.
void TextWindow::Reset() {
  x0_ = y0_ = 0;
  size_ = 0;
  cell_ = CellOf(0);
  x1_ = cell_.max_x;
  y1_ = cell_.max_y;
  wrap_ = true;
  on_ = true;
  col_ = row_ = 0;
  margin_top_ = 0, margin_bottom_ = -1;
  ResetAttributes(true);
}

// Sets bold_ along with the colour's bright bit, so that a later SGR 30 to 37 keeps the brightness
// the text has now.
void TextWindow::ResetAttributes(bool bright) {
  fg_ = static_cast<std::uint8_t>(kDefaultForeground | (bright ? 8 : 0));
  bg_ = kDefaultBackground;
  bold_ = bright;
  reverse_ = conceal_ = false;
}

// The values are positional and must stay in the order TextWindowSettings takes them.
TextWindowSettings TextWindow::settings() const {
  return {x0_, y0_, x1_, y1_, size_, wrap_, on_, col_, row_, fg_, bg_, bold_, reverse_, conceal_};
}

// The cell is derived again from the size. The scrolling margins are not part of the settings, so
// they go back to the values Reset gives them.
void TextWindow::Restore(const TextWindowSettings& s) {
  x0_ = s.x0, y0_ = s.y0, x1_ = s.x1, y1_ = s.y1;
  size_ = s.size;
  cell_ = CellOf(s.size);
  wrap_ = s.wrap, on_ = s.on;
  col_ = s.col, row_ = s.row;
  margin_top_ = 0, margin_bottom_ = -1;
  fg_ = s.fg, bg_ = s.bg;
  bold_ = s.bold, reverse_ = s.reverse, conceal_ = s.conceal;
}

void TextWindow::SetWindow(int x0, int y0, int x1, int y1, bool wrap, int size) {
  // Four zeros switch the window off and leave its geometry, cursor and colours as they were.
  if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
    on_ = false;
    return;
  }
  if (size < 0 || size > 4) size = 0;
  const CellSize cell = CellOf(size);
  x1 = std::min(x1, cell.max_x);
  y1 = std::min(y1, cell.max_y);
  // Tested after the far corner is cut to the screen, and before anything is stored: a refused
  // window leaves the old one whole. At size 0 a left column of 85 is refused, as x1 is at most
  // 79.
  if (x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1) return;
  // Must be worked out before the fields are overwritten. A window set again unchanged keeps its
  // cursor and margins, even if wrap differs; one that was off starts at the top left.
  const bool same = on_ && x0_ == x0 && y0_ == y0 && x1_ == x1 && y1_ == y1 && size_ == size;
  x0_ = x0, y0_ = y0, x1_ = x1, y1_ = y1;
  size_ = size;
  cell_ = cell;
  wrap_ = wrap;
  on_ = true;
  if (!same) col_ = row_ = 0, margin_top_ = 0, margin_bottom_ = -1;
}

// Both columns are inclusive and clipped to the window. With the cursor past the last column, an
// erase to the end of the line has col0 80 and col1 79 in an 80-column window, and fills nothing.
void TextWindow::FillCells(int row, int col0, int col1, std::uint8_t c) {
  col0 = std::max(col0, 0);
  col1 = std::min(col1, Columns() - 1);
  if (col0 > col1 || row < 0 || row >= Rows()) return;
  const int top = (y0_ + row) * cell_.height;
  // The rectangle's right and bottom edges are inclusive, hence the - 1 on each.
  screen_.FillRect(Rect{(x0_ + col0) * cell_.width, top, (x0_ + col1 + 1) * cell_.width - 1, top + cell_.height - 1},
                   Tile::Solid(c));
}

// Fills whole window rows as one rectangle. An empty range is fine: callers pass row_ + 1 on the
// last row, or row_ - 1 on the first.
void TextWindow::FillRows(int row0, int row1, std::uint8_t c) {
  row0 = std::max(row0, 0);
  row1 = std::min(row1, Rows() - 1);
  if (row0 > row1) return;
  screen_.FillRect(Rect{x0_ * cell_.width, (y0_ + row0) * cell_.height, (x1_ + 1) * cell_.width - 1,
                        (y0_ + row1 + 1) * cell_.height - 1},
                   Tile::Solid(c));
}

void TextWindow::Erase() {
  if (!on_) return;
  // Colour 0, not bg_: the erases that come from CSI sequences use the current background instead.
  FillRows(0, Rows() - 1, 0);
  col_ = row_ = 0;
}

void TextWindow::GotoXY(int x, int y) {
  if (!on_) return;
  col_ = Clamp(x, 0, Columns() - 1);
  row_ = Clamp(y, 0, Rows() - 1);
}

void TextWindow::EraseToEndOfLine() {
  if (on_) FillCells(row_, col_, Columns() - 1, 0);
}

// Draws a run of characters in one row without moving the cursor or wrapping. Callers keep the run
// within the window's columns.
void TextWindow::Cells(int col, int row, std::string_view chars) {
  const int w = cell_.width, h = cell_.height;
  const int x0 = (x0_ + col) * w, y0 = (y0_ + row) * h;
  if (x0 + w > kWidth || chars.empty()) return;  // past the screen's right edge: no cell fits there
  // Conceal draws the glyph in the background that is in effect, so concealed text in reverse is a
  // solid block of fg_.
  const std::uint8_t bg = reverse_ ? fg_ : bg_, fg = conceal_ ? bg : reverse_ ? bg_ : fg_;
  // Room for the tallest cell, 14 rows, times the most cells the narrowest width, 7, puts across
  // the screen.
  std::array<std::uint16_t, 14 * (kWidth / 7 + 1)> bits;
  std::size_t at = 0;
  for (const unsigned char c : chars) {
    const std::uint8_t* glyph = h == 14 ? Glyph8x14(c) : Glyph8x8(c);
    // Rows are passed as 16 bits: a 16-pixel cell uses them all, while narrower cells have their
    // glyph row in the high byte. 0x81 goes out as 0xC003 or as 0x8100.
    for (int r = 0; r < h; ++r) bits[at++] = w == 16 ? kDoubled[glyph[r]] : static_cast<std::uint16_t>(glyph[r] << 8);
  }
  screen_.Stamp(x0, y0, w, h, bits.data(), fg, bg, static_cast<int>(chars.size()));
}

void TextWindow::Scroll() { ShiftLines(RegionTop(), RegionBottom(), -1); }

// A positive n opens blank cells at the cursor and pushes the rest right; a negative one deletes
// cells and pulls the rest left. In 80 columns, with the cursor at 10 and n = 3, cells 10 to 76
// move to 13 to 79 and 10 to 12 are filled.
void TextWindow::ShiftCells(int n) {
  // The cursor may stand one past the last column after a full row; it then counts as the last
  // cell.
  const int cols = Columns(), col = std::min(col_, cols - 1);
  const int k = std::min(std::abs(n), cols - col);
  const int w = cell_.width, top = (y0_ + row_) * cell_.height;
  const int left = (x0_ + col) * w, right = std::min((x1_ + 1) * w, kWidth) - 1;
  // Zero or less when the shift takes up all the cells from the cursor on; the copy is then
  // skipped and only the fill is done.
  const int width = right - left + 1 - k * w;  // pixels of each row that move
  std::array<std::uint8_t, kWidth> line;
  for (int y = top; width > 0 && y < std::min(top + cell_.height, kHeight); ++y) {
    const int from = n > 0 ? left : left + k * w, to = n > 0 ? left + k * w : left;
    // The whole pixel row is read before any of it is written back, as source and destination
    // overlap.
    for (int i = 0; i < width; ++i) line[static_cast<std::size_t>(i)] = screen_.At(from + i, y);
    screen_.SetRect(Rect{to, y, to + width - 1, y}, line.data(), kWidth);
  }
  if (n > 0) FillCells(row_, col, col + k - 1, bg_);
  else FillCells(row_, cols - k, cols - 1, bg_);
}

// A positive n moves rows first to last down, a negative one up, and the k rows left free get the
// background. Scrolling 25 rows by -1 moves rows 1 to 24 to 0 to 23 and fills row 24. Needs first
// <= last.
void TextWindow::ShiftLines(int first, int last, int n) {
  const int k = std::min(std::abs(n), last - first + 1);
  const int h = cell_.height;
  const int x0 = x0_ * cell_.width, x1 = std::min((x1_ + 1) * cell_.width, kWidth) - 1;
  const int top = (y0_ + first) * h, bottom = std::min((y0_ + last + 1) * h, kHeight);
  // Not positive when the shift covers the whole range, which leaves nothing to move and every row
  // to fill.
  const int moved = bottom - top - k * h;
  if (moved > 0) {
    if (n > 0) screen_.MoveRows(x0, x1, top, top + k * h, moved);
    else screen_.MoveRows(x0, x1, top + k * h, top, moved);
  }
  if (n > 0) FillRows(first, first + k - 1, bg_);
  else FillRows(last - k + 1, last, bg_);
}

void TextWindow::SetRegion(const AnsiEvent& e) {
  // Parameters count from 1, rows from 0: "5;10" gives rows 4 to 9. Without parameters the region
  // is the whole window.
  const int top = e.Param(0, 1) - 1, bottom = std::min(e.Param(1, Rows()), Rows()) - 1;
  if (top >= bottom) return;  // a region of one row or none is refused
  margin_top_ = top, margin_bottom_ = bottom;
  // The cursor goes to the window's top left, not the region's.
  col_ = row_ = 0;
}

// Scrolls only on the region's bottom row, and only with wrap on. Below the region the cursor
// steps down to the window's last row and stays there.
void TextWindow::LineFeed() {
  if (row_ == RegionBottom()) {
    if (wrap_) Scroll();
  } else if (row_ + 1 < Rows()) {
    ++row_;
  }
}

void TextWindow::Print(unsigned char c) {
  // The wrap is put off: filling the last column leaves col_ equal to Columns(), and the line feed
  // comes with the next character. A full bottom row thus does not scroll the window until more
  // text follows.
  if (col_ >= Columns()) {
    if (!wrap_) return;  // truncated at the right margin
    col_ = 0;
    LineFeed();
  }
  Cells(col_++, row_, std::string_view(reinterpret_cast<const char*>(&c), 1));
}

void TextWindow::Control(unsigned char c) {
  switch (c) {
    case '\r': col_ = 0; return;
    case '\n': LineFeed(); return;
    // From one past the last column this lands on the last cell, so in 80 columns 80 becomes 79.
    case '\b': col_ = std::max(0, std::min(col_, Columns()) - 1); return;
    // Moves to the next multiple of 8, from 3 to 8 and from 8 to 16, but not past the last column.
    // Nothing is drawn on the way.
    case '\t': col_ = std::min(Columns() - 1, (col_ / kTabWidth + 1) * kTabWidth); return;
    case '\f': EraseInDisplay(2); return;
    case '\a':
    case 0: return;
    default: Print(c);  // shown as its glyph, as the PC shows control codes
  }
}

void TextWindow::Sgr(const AnsiEvent& e) {
  // Runs once even without parameters, so "ESC [ m" resets like 0. The parameters act in order:
  // "0;1;31" first resets, then turns bold on, then sets colour 4 with the bright bit, 12.
  for (int i = 0; i < std::max(e.count, 1); ++i) {
    const int p = i < e.count ? e.params[static_cast<std::size_t>(i)] : 0;
    // Blink (5) is shown steady, in its own colours: the terminal's text
    // is drawn on a graphics screen, which has no blinking and no bright
    // backgrounds for it to stand for.
    if (p == 0) {
      ResetAttributes(false);
    } else if (p == 1) {
      bold_ = true;
      fg_ |= 8;
    } else if (p == 22) {
      bold_ = false;
      // Also darkens a colour that 90 to 97 had set bright.
      fg_ &= 7;
    } else if (p == 7 || p == 27) {
      // Only a flag: Cells swaps the colours as it draws, so fg_ and bg_ keep their roles and a
      // colour set during reverse still applies after it.
      reverse_ = p == 7;
    } else if (p == 8 || p == 28) {
      conceal_ = p == 8;
    } else if (p >= 30 && p <= 37) {
      fg_ = static_cast<std::uint8_t>(kAnsiToPc[p - 30] | (bold_ ? 8 : 0));
    } else if (p == 39) {
      fg_ = static_cast<std::uint8_t>(kDefaultForeground | (bold_ ? 8 : 0));
    } else if (p >= 40 && p <= 47) {
      bg_ = kAnsiToPc[p - 40];
    } else if (p == 49) {
      bg_ = kDefaultBackground;
    } else if (p >= 90 && p <= 97) {
      // Bright whatever bold_ says, and bold_ itself is left alone, so a later 30 to 37 goes by
      // the old bold state.
      fg_ = static_cast<std::uint8_t>(kAnsiToPc[p - 90] | 8);
    } else if (p >= 100 && p <= 107) {
      bg_ = static_cast<std::uint8_t>(kAnsiToPc[p - 100] | 8);
    }
  }
}

void TextWindow::EraseInDisplay(int mode) {
  const int cols = Columns();
  if (mode == 0) {
    FillCells(row_, col_, cols - 1, bg_);
    FillRows(row_ + 1, Rows() - 1, bg_);
  } else if (mode == 1) {
    FillRows(0, row_ - 1, bg_);
    // The cursor's own cell is erased too, in mode 1 as in mode 0.
    FillCells(row_, 0, col_, bg_);
  } else if (mode == 2) {
    FillRows(0, Rows() - 1, bg_);
    col_ = row_ = 0;  // as the PC's ANSI driver does
  }
}

// The cursor stays where it is, and other modes do nothing.
void TextWindow::EraseInLine(int mode) {
  if (mode == 0) FillCells(row_, col_, Columns() - 1, bg_);
  else if (mode == 1) FillCells(row_, 0, col_, bg_);
  else if (mode == 2) FillCells(row_, 0, Columns() - 1, bg_);
}

// Returns true when the sequence was a cursor one, which tells Csi to stop there. Movement is held
// to the window, not to the scrolling region.
bool TextWindow::MoveCursor(const AnsiEvent& e) {
  const int rows = Rows(), cols = Columns();
  const int n = e.Param(0, 1);
  // After a full 80-column row col_ is 80; this makes it 79, so a move left by 1 ends on 78.
  if (e.final >= 'A' && e.final <= 'D') col_ = std::min(col_, cols - 1);  // off the right margin first
  switch (e.final) {
    case 'A': row_ = std::max(0, row_ - n); return true;
    case 'B': row_ = std::min(rows - 1, row_ + n); return true;
    case 'C': col_ = std::min(cols - 1, col_ + n); return true;
    case 'D': col_ = std::max(0, col_ - n); return true;
    case 'E': row_ = std::min(rows - 1, row_ + n), col_ = 0; return true;
    case 'F': row_ = std::max(0, row_ - n), col_ = 0; return true;
    case 'G': col_ = std::min(cols, n) - 1; return true;
    case 'd': row_ = std::min(rows, n) - 1; return true;
    case 'H':
    case 'f':
      // The row comes first, then the column, both counted from 1; values too large stop at the
      // last row or column.
      row_ = std::min(rows, e.Param(0, 1)) - 1;
      col_ = std::min(cols, e.Param(1, 1)) - 1;
      return true;
    case 's': saved_col_ = col_, saved_row_ = row_; return true;
    // Clamped on the way back, as the position may have been saved in a larger window or past the
    // last column.
    case 'u': col_ = std::min(saved_col_, cols - 1), row_ = std::min(saved_row_, rows - 1); return true;
    default: return false;
  }
}

void TextWindow::Csi(const AnsiEvent& e) {
  // Comes before the on_ test, so RIP commands can be switched while the text window is off.
  if (e.final == '!') {  // RIPscrip's own: 1 turns RIP commands off, 2 on
    if (e.count > 0 && e.params[0] == 1) rip_enabled_ = false;
    if (e.count > 0 && e.params[0] == 2) rip_enabled_ = true;
    return;
  }
  // The order matters: MoveCursor changes the cursor as it is called, so it must only run once the
  // window is known to be on and the sequence to have no marker.
  if (!on_ || e.marker != 0 || MoveCursor(e)) return;
  const int n = e.Param(0, 1);
  switch (e.final) {
    case 'J': EraseInDisplay(e.Param(0, 0)); break;
    case 'K': EraseInLine(e.Param(0, 0)); break;
    case '@': ShiftCells(n); break;
    case 'P': ShiftCells(-n); break;
    case 'X': FillCells(row_, col_, col_ + n - 1, bg_); break;
    case 'L':
    case 'M': {  // lines from the cursor's to the region's bottom; "ESC [ M" alone was music
      // With the cursor outside the region the lines down to the window's last row shift instead.
      // This also keeps ShiftLines' first row from lying below its last.
      const bool in_region = row_ >= RegionTop() && row_ <= RegionBottom();
      ShiftLines(row_, in_region ? RegionBottom() : Rows() - 1, e.final == 'L' ? n : -n);
      break;
    }
    case 'r': SetRegion(e); break;
    case 'm': Sgr(e); break;
    default: break;  // other sequences change nothing that is drawn
  }
}

// The parser's state lives in ansi_, so a sequence split between two calls carries on in the
// second. Control and escape bytes go through it even while the window is off, which keeps it in
// step with the stream.
void TextWindow::Write(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && ansi_.in_text()) {  // the common case: characters
      if (!on_) continue;
      // The row is full: Print either wraps, after which the next bytes can be stamped as a run
      // again, or drops the character.
      if (col_ >= Columns()) {
        Print(c);
        continue;
      }
      // As many as fit the row, stamped at once.
      std::size_t n = 1;
      // The run ends at a control byte, at the end of the input or at the right margin: from
      // column 78 of 80 it takes two characters and leaves the cursor at 80, where the next one
      // wraps.
      while (i + n < bytes.size() && static_cast<unsigned char>(bytes[i + n]) >= 0x20 &&
             static_cast<int>(n) < Columns() - col_)
        ++n;
      Cells(col_, row_, bytes.substr(i, n));
      col_ += static_cast<int>(n);
      // One less than the run, as the loop adds the last step itself.
      i += n - 1;
      continue;
    }
    const AnsiEvent e = ansi_.Step(c);
    switch (e.kind) {
      case AnsiEvent::kNone: break;
      case AnsiEvent::kPrint:
        if (on_) Print(e.byte);
        break;
      case AnsiEvent::kControl:
        if (on_) Control(e.byte);
        break;
      case AnsiEvent::kCsi: Csi(e); break;
      case AnsiEvent::kEscape:
        // Shares its single saved position with CSI s and u, so either pair can restore what the
        // other saved.
        if (e.final == '7') saved_col_ = col_, saved_row_ = row_;
        if (e.final == '8') col_ = std::min(saved_col_, Columns() - 1), row_ = std::min(saved_row_, Rows() - 1);
        break;
    }
  }
}

}  // namespace glidebar::player
