// The 640 x 350, 16-colour screen of a RIPscrip terminal and its drawing
// core: palette, write mode, line style, fill pattern, viewport, text window,
// the clipboard, and the primitives that RIP scenes are drawn with.
//
// Graphics coordinates are relative to the viewport's upper-left corner and
// are clipped to it; everything outside the screen is clipped too, so no
// coordinate, however large, draws out of bounds.
#ifndef GLIDEBAR_PLAYER_SCREEN_H_
#define GLIDEBAR_PLAYER_SCREEN_H_

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace glidebar::player {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 350;

// Red, green and blue of one of the 64 colours of the master EGA palette.
struct Rgb {
  std::uint8_t r, g, b;
};
Rgb MasterColor(int index);

// The default 16-colour palette, as indices into the master palette.
extern const std::array<std::uint8_t, 16> kDefaultPalette;

struct Rect {
  int x0 = 0, y0 = 0, x1 = kWidth - 1, y1 = kHeight - 1;  // inclusive
  bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

enum class WriteMode { kCopy, kXor };
enum class PasteMode { kCopy, kXor, kOr, kAnd, kNot };

class Screen {
 public:
  Screen();

  // Full-screen windows, cleared screen, default palette, empty clipboard.
  void ResetWindows();

  // What is on the screen: colour numbers 0 to 15, row by row.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::uint8_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * kWidth + x]; }
  // Counts every pixel or palette change, so callers can tell that a
  // command changed what is shown.
  std::uint64_t changes() const { return changes_; }
  // The smallest rectangle that holds every pixel changed since the last
  // ClearDirty (empty, x1 < x0, when none); the whole screen after a
  // palette change.
  const Rect& dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = Rect{kWidth, kHeight, -1, -1}; }
  const std::array<std::uint8_t, 16>& palette() const { return palette_; }

  // Settings.
  void SetPalette(int slot, int master);
  void SetColor(int c) { color_ = c & 15; }
  void SetWriteMode(WriteMode m) { write_mode_ = m; }
  void SetLineStyle(int style, unsigned user_pattern, int thickness);
  void SetFillStyle(int pattern, int color);
  void SetFillPattern(const std::array<std::uint8_t, 8>& rows, int color);
  void SetFontStyle(int font, int direction, int size);
  void SetViewport(int x0, int y0, int x1, int y1);
  void MoveTo(int x, int y) { cur_x_ = x; cur_y_ = y; }

  // Graphics, in viewport coordinates.
  void Pixel(int x, int y);
  void Line(int x0, int y0, int x1, int y1);
  void Rectangle(int x0, int y0, int x1, int y1);
  void Bar(int x0, int y0, int x1, int y1);
  void Circle(int cx, int cy, int r);
  void Arc(int cx, int cy, int start, int end, int r);
  void OvalArc(int cx, int cy, int start, int end, int rx, int ry);
  void FilledOval(int cx, int cy, int rx, int ry);
  void PieSlice(int cx, int cy, int start, int end, int r);
  void OvalPieSlice(int cx, int cy, int start, int end, int rx, int ry);
  void Bezier(const std::array<std::pair<int, int>, 4>& points, int segments);
  void Polygon(const std::vector<std::pair<int, int>>& points, bool closed);
  void FillPolygon(const std::vector<std::pair<int, int>>& points);
  void FloodFill(int x, int y, int border);
  void Text(std::string_view text);
  void TextAt(int x, int y, std::string_view text);
  void EraseView();

  // The clipboard, in screen coordinates.
  void GetImage(int x0, int y0, int x1, int y1);
  void PutImage(int x, int y, PasteMode mode);
  void CopyRegion(int x0, int y0, int x1, int y1, int dest_y);

  // The text window, in character cells of the 8 x 8 font.
  void SetTextWindow(int x0, int y0, int x1, int y1, bool wrap, int size);
  void EraseTextWindow();
  void GotoXY(int x, int y);
  void EraseToEndOfLine();
  void TtyText(std::string_view bytes);

 private:
  void Set(int x, int y, std::uint8_t c);        // screen coordinates, clipped
  void MarkDirty(int x0, int y0, int x1, int y1);
  void Plot(int x, int y);                       // viewport, draw colour, write mode
  void PlotFill(int x, int y);                   // viewport, fill pattern
  void FillSpan(int y, int x0, int x1);          // viewport, fill pattern
  void ThickPlot(int x, int y, bool steep);
  void EllipsePoints(int cx, int cy, int rx, int ry, int start, int end);
  void FillSector(int cx, int cy, int rx, int ry, int start, int end);
  void DrawGlyph(int x, int y, unsigned char c);
  void TtyScroll();
  void TtyCell(int col, int row, unsigned char c);

  std::vector<std::uint8_t> pixels_;
  std::uint64_t changes_ = 0;
  Rect dirty_{kWidth, kHeight, -1, -1};
  std::array<std::uint8_t, 16> palette_;
  int color_ = 15;
  WriteMode write_mode_ = WriteMode::kCopy;
  std::uint16_t line_pattern_ = 0xFFFF;
  int thickness_ = 1;
  std::array<std::uint8_t, 8> fill_rows_{};
  int fill_color_ = 15;
  int font_ = 0, direction_ = 0, font_size_ = 1;
  Rect viewport_;
  bool viewport_on_ = true;
  int cur_x_ = 0, cur_y_ = 0;

  struct Clipboard {
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
  } clipboard_;

  struct TextWindow {
    int x0 = 0, y0 = 0, x1 = 79, y1 = 42;
    bool wrap = true;
    bool on = true;
    int col = 0, row = 0;
  } tty_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_SCREEN_H_
