// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's graphics primitives, BGI-like, on the screen: the drawing
// state (colour, write mode, line style, fill pattern, viewport, current
// point) and the shapes RIP scenes are drawn with.
//
// Coordinates are relative to the viewport's upper-left corner and are
// clipped to it; everything outside the screen is clipped too, so no
// coordinate, however large, draws out of bounds.
//
// raster.cc holds the state, pixels, lines and bars; shapes.cc the circles,
// ellipses, arcs, pie slices and curves; fill.cc the polygons, filled or
// not, and polylines; flood_fill.cc the flood fill.
#ifndef GLIDEBAR_PLAYER_RASTER_RASTER_H_
#define GLIDEBAR_PLAYER_RASTER_RASTER_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "player/raster/screen.h"

namespace glidebar::player {

enum class WriteMode { kCopy, kXor };

using Point = std::pair<int, int>;

// What a flood fill keeps from one fill to the next, so that a fill
// allocates nothing (flood_fill.cc).
struct FloodScratch;
struct FloodScratchDelete {
  void operator()(FloodScratch* scratch) const;
};

class Raster {
 public:
  explicit Raster(Screen& screen);
  Raster(const Raster&) = delete;
  Raster& operator=(const Raster&) = delete;

  // The state after a reset: full-screen viewport, colour 15, solid lines,
  // solid fill in colour 15, copy mode, current point at the origin.
  void Reset();

  Screen& screen() { return screen_; }

  // Settings.
  void SetColor(int c) { color_ = c & 15; }
  int color() const { return color_; }
  void SetWriteMode(WriteMode m) { write_mode_ = m; }
  WriteMode write_mode() const { return write_mode_; }
  // Style 0 to 3 are the predefined patterns, 4 the user's 16-bit pattern,
  // laid from its least significant bit; thickness 3 or more draws three
  // pixels wide, else one.
  void SetLineStyle(int style, unsigned user_pattern, int thickness);
  // One of the 12 predefined fill patterns (0 fills with colour 0).
  void SetFillStyle(int pattern, int color);
  // Eight rows of a user fill pattern, top row first, leftmost pixel in the
  // most significant bit.
  void SetFillPattern(const std::array<std::uint8_t, 8>& rows, int color);
  // A viewport of screen corners; all zeros turns graphics output off.
  void SetViewport(int x0, int y0, int x1, int y1);
  const Rect& viewport() const { return viewport_; }
  bool viewport_on() const { return viewport_on_; }
  void MoveTo(int x, int y) {
    cur_x_ = x;
    cur_y_ = y;
  }
  int x() const { return cur_x_; }
  int y() const { return cur_y_; }

  // One pixel in the drawing colour and write mode, viewport coordinates.
  void Plot(int x, int y);
  // One pixel of the fill pattern (colour 0 where the pattern is off).
  void PlotFill(int x, int y);
  // A row of the fill pattern from x0 to x1 (either order) at row y.
  void FillSpan(int y, int x0, int x1);
  // The fill pattern in its colour, laid on the screen.
  const Tile& fill() const { return fill_; }

  // Shapes, in viewport coordinates.
  void Pixel(int x, int y);  // in copy mode, whatever the write mode
  // A filled box in the drawing colour and write mode, corners in either
  // order (the enlarged pixels of bitmap text).
  void Box(int x0, int y0, int x1, int y1);
  void Line(int x0, int y0, int x1, int y1);
  // A line as Line draws it, but solid and one pixel thick whatever the
  // line style (the strokes of text).
  void SolidLine(int x0, int y0, int x1, int y1);
  void Rectangle(int x0, int y0, int x1, int y1);
  void Bar(int x0, int y0, int x1, int y1);
  void Circle(int cx, int cy, int r);
  void Arc(int cx, int cy, int start, int end, int r);
  void OvalArc(int cx, int cy, int start, int end, int rx, int ry);
  void FilledOval(int cx, int cy, int rx, int ry);
  void PieSlice(int cx, int cy, int start, int end, int r);
  void OvalPieSlice(int cx, int cy, int start, int end, int rx, int ry);
  void Bezier(const std::array<Point, 4>& points, int segments);
  void Polygon(const std::vector<Point>& points, bool closed);
  void FillPolygon(const std::vector<Point>& points);
  // The region around (x, y) bounded by the border colour, found whole
  // first and then painted; a run of it above or below one painted is
  // painted only when reached from a pixel that does not already show what
  // the fill lays there. Cost: about two passes over the rows it reaches,
  // whatever the region's shape.
  void FloodFill(int x, int y, int border);
  // The viewport to colour 0.
  void EraseView();

 private:
  // What one shape draws with: the drawing colour and write mode and the
  // viewport, taken when the shape begins, and the screen's pixels through
  // a plotter, so each pixel costs a few instructions.
  class Pen {
   public:
    explicit Pen(Raster& raster)
        : plotter_(raster.screen_),
          view_(raster.viewport_),
          on_(raster.viewport_on_),
          color_(static_cast<std::uint8_t>(raster.color_)),
          xor_(raster.write_mode_ == WriteMode::kXor) {}
    // One pixel, viewport coordinates.
    void Plot(int x, int y) {
      const int sx = x + view_.x0, sy = y + view_.y0;
      if (!on_ || !view_.Contains(sx, sy)) return;  // the viewport lies on the screen
      plotter_.SetOnScreen(sx, sy, xor_ ? static_cast<std::uint8_t>(plotter_.At(sx, sy) ^ color_) : color_);
    }
    // Whether every pixel of a line from (x0, y0) to (x1, y1), viewport
    // coordinates, is drawn: both ends in the viewport.
    bool Holds(int x0, int y0, int x1, int y1) const {
      return on_ && view_.Contains(x0 + view_.x0, y0 + view_.y0) && view_.Contains(x1 + view_.x0, y1 + view_.y0);
    }
    // The pixels of such a line, as Screen::Plotter::SetSteps walks them.
    void Steps(int x, int y, std::int64_t count, std::int64_t err, std::int64_t up, std::int64_t down, int along,
               int across) {
      plotter_.SetSteps(x + view_.x0, y + view_.y0, count, err, up, down, along, across, color_, xor_);
    }
    // Pixels x0..x1 (x0 <= x1) of row y, viewport coordinates.
    void Run(int x0, int x1, int y) {
      const int sy = y + view_.y0;
      if (!on_ || sy < view_.y0 || sy > view_.y1) return;
      const int sx0 = std::max(x0 + view_.x0, view_.x0), sx1 = std::min(x1 + view_.x0, view_.x1);
      if (sx0 <= sx1) plotter_.SetRun(sx0, sx1, sy, color_, xor_);
    }

   private:
    Screen::Plotter plotter_;
    Rect view_;
    bool on_;
    std::uint8_t color_;
    bool xor_;
  };

  // A line one pixel thick, clipped to the viewport by its ends first and
  // then stepped, in the line pattern from its clipped upper end.
  void ThinLine(int x0, int y0, int x1, int y1);
  // How a thick outline is drawn: arcs, circles and filled ovals as a chain
  // of thick lines through the points at each degree, pie slices with a pen
  // that widens each pixel of the thin arc to its four neighbours.
  enum class ThickArc { kChain, kPen };
  // The outline of an ellipse from `start` to `end` degrees, in the drawing
  // colour and thickness, whatever the write mode and line pattern. A thin
  // one is drawn from `traced`, its quarter's outermost column on each row
  // (0 to ry), when that holds one a row, else traced afresh.
  void EllipseOutline(int cx, int cy, int rx, int ry, int start, int end, ThickArc thick,
                      std::span<const int> traced = {});
  // The outermost column of each row (y = 0 to ry) of the upper right
  // quarter of a thin ellipse of radii 1 or more, in a buffer that the next
  // call reuses.
  std::span<const int> OutlineReach(int rx, int ry);
  // Finds the flood fill's region around screen pixel (sx, sy), which is
  // not of colour `wall`, into the scratch; false, with nothing found, when
  // that takes more than `budget` rows (a row may be taken many times), -1
  // for no bound.
  bool FindRegion(int sx, int sy, std::uint8_t wall, long budget);
  // The same over bands of rows whose walls are alike, built once for a
  // screen whose walls the fills since have kept. False, with nothing
  // found, where bands do not pay (many of them) or cannot hold the region
  // (a seed in an edge column).
  bool FindRegionByBands(int sx, int sy, std::uint8_t wall);
  // True when the fill pattern lays colour 0 on every pixel.
  bool LaysOnlyBlack() const;
  // The flood fill of such a pattern: the region as far as it is reached
  // from the seed's row going only up or only down (black_fill.cc).
  void FillWithoutTurning(int sx, int sy, std::uint8_t wall);
  // The inside of an ellipse's sector in the fill pattern, row by row. A
  // full ellipse's row at height y spans -reach[|y|] to reach[|y|] when
  // `reach` holds one column a row (0 to ry), else the equation's width.
  void FillSector(int cx, int cy, int rx, int ry, int start, int end, std::span<const int> reach = {});

  // Runs `draw` in copy mode with solid lines, as arcs and pie slices are
  // drawn whatever the write mode and line pattern, then restores both.
  template <typename Draw>
  void SolidCopy(Draw draw) {
    const WriteMode mode = write_mode_;
    const std::uint16_t pattern = line_pattern_;
    write_mode_ = WriteMode::kCopy;
    line_pattern_ = 0xFFFF;
    draw();
    write_mode_ = mode;
    line_pattern_ = pattern;
  }

  Screen& screen_;
  int color_ = 15;
  WriteMode write_mode_ = WriteMode::kCopy;
  std::uint16_t line_pattern_ = 0xFFFF;
  int thickness_ = 1;
  Tile fill_{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 15};
  Rect viewport_;
  bool viewport_on_ = true;
  int cur_x_ = 0, cur_y_ = 0;
  std::unique_ptr<FloodScratch, FloodScratchDelete> flood_;
  // A filled oval's outline reach row by row, kept from one oval to the
  // next so that an oval allocates nothing.
  std::vector<int> oval_reach_;
};

// Keeps coordinates far outside the screen from overflowing arithmetic.
inline constexpr int kFar = 1 << 20;
int Clamp(int v, int lo, int hi);
inline int Tame(int v) { return Clamp(v, -kFar, kFar); }

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RASTER_RASTER_H_
