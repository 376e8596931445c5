// The terminal's text window: the text between RIP commands, written in
// character cells of the 8 x 8 font in colour 7 on 0, with the cursor
// moves, wrapping and scrolling of a teletype. ANSI escape sequences are
// passed over.
#ifndef GLIDEBAR_PLAYER_TEXT_WINDOW_H_
#define GLIDEBAR_PLAYER_TEXT_WINDOW_H_

#include <string_view>

#include "player/screen.h"

namespace glidebar::player {

class TextWindow {
 public:
  explicit TextWindow(Screen& screen) : screen_(screen) {}

  // The full screen of 80 x 43 cells, wrapping, cursor at home.
  void Reset();
  // A window of cell corners; all zeros hides the window, so text is not
  // shown. A window that changes moves the cursor home.
  void SetWindow(int x0, int y0, int x1, int y1, bool wrap, int size);
  // Clears the window and moves the cursor home.
  void Erase();
  // Moves the cursor to a cell of the window, kept inside it.
  void GotoXY(int x, int y);
  void EraseToEndOfLine();
  // Writes bytes at the cursor: CR, LF, BS, FF (erase) act; BEL and NUL
  // are silent.
  void Write(std::string_view bytes);

 private:
  void Scroll();
  void Cell(int col, int row, unsigned char c);

  Screen& screen_;
  int x0_ = 0, y0_ = 0, x1_ = 79, y1_ = 42;
  bool wrap_ = true;
  bool on_ = true;
  int col_ = 0, row_ = 0;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TEXT_WINDOW_H_
