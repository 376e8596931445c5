// SPDX-License-Identifier: GPL-3.0-or-later
// The 640 x 350, 16-colour screen of a RIPscrip terminal: its pixels (colour
// numbers 0 to 15), its palette into the 64 colours of the EGA, and the
// bookkeeping that lets a frame writer tell what changed since the frame
// before. Everything that draws goes through Set or a row or rectangle
// operation, so the change count and the changed rectangle are never out
// of date.
//
// Cost: every operation costs about a memset, memcmp or memmove of the
// pixels it is given (a row operation tells whether it changed anything by
// comparing first, and stops comparing at the first difference). The
// screen also keeps one rectangle it knows to hold a single fill (the last
// rectangle filled, carried along by row moves while it stays whole), so
// full-screen work repeated on a screen that has not changed since (an
// erase after an erase, a reset after a reset, a scroll of a blank window)
// costs nothing.
#ifndef GLIDEBAR_PLAYER_RASTER_SCREEN_H_
#define GLIDEBAR_PLAYER_RASTER_SCREEN_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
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
  bool Contains(const Rect& r) const { return r.x0 >= x0 && r.x1 <= x1 && r.y0 >= y0 && r.y1 <= y1; }
  bool Empty() const { return x1 < x0 || y1 < y0; }
  bool operator==(const Rect&) const = default;
  // The smallest rectangle holding this one and `r`; an empty one adds
  // nothing, whatever its corners.
  Rect Union(const Rect& r) const {
    if (Empty()) return r;
    if (r.Empty()) return *this;
    return {std::min(x0, r.x0), std::min(y0, r.y0), std::max(x1, r.x1), std::max(y1, r.y1)};
  }
  // The empty rectangle, with its corners past the screen's both ways, so
  // that a rectangle grown from it corner by corner (by min and max) is
  // exactly what was added.
  static constexpr Rect None() { return {kWidth, kHeight, -1, -1}; }
};

// A fill pattern as the screen lays it: 8 rows of 8 pixels, repeated from
// the screen's top-left corner. Each row is kept spread across the screen's
// width, so a run of it is one copy.
class Tile {
 public:
  // Colour `color` where a bit of `rows` is set (top row first, leftmost
  // pixel in the most significant bit), colour 0 elsewhere.
  Tile(const std::array<std::uint8_t, 8>& rows, std::uint8_t color);
  // Every pixel colour `color` (0 to 15); one shared tile for each colour.
  static const Tile& Solid(std::uint8_t color);

  // The pixels of screen row y, indexed by screen column.
  const std::uint8_t* Row(int y) const { return rows_[static_cast<std::size_t>(y & 7)].data(); }
  // True when every pixel is one colour.
  bool solid() const { return solid_; }
  // The eight pixels of each row, the leftmost in the lowest byte: equal
  // keys lay equal pixels.
  const std::array<std::uint64_t, 8>& key() const { return key_; }

 private:
  std::array<std::uint64_t, 8> key_;  // the eight pixels of each row
  bool solid_;
  std::array<std::array<std::uint8_t, kWidth>, 8> rows_;
};

class Screen {
 public:
  Screen();

  // What is on the screen, row by row.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::uint8_t At(int x, int y) const { return pixels_[Index(x, y)]; }
  const std::uint8_t* Row(int y) const { return &pixels_[Index(0, y)]; }
  const std::array<std::uint8_t, 16>& palette() const { return palette_; }

  // Advances with every operation that changes a pixel or the palette, so
  // callers can tell that a command changed what is shown.
  std::uint64_t changes() const { return pixel_version_ + palette_version_; }
  // The smallest rectangle that holds every pixel changed since the last
  // ClearDirty (Empty() when none); the whole screen after a palette change.
  // Row operations count a row's whole run as changed when any pixel of it
  // is.
  const Rect& dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = Rect::None(); }

  // Sets single pixels as Set does, but keeps the change count and the
  // changed rectangle to itself until it ends, so a shape's pixels cost a
  // store each. Nothing else may draw on the screen while one is alive.
  class Plotter {
   public:
    explicit Plotter(Screen& screen) : screen_(screen), pixels_(screen.pixels_.data()) {}
    ~Plotter() {
      if (x1_ < x0_) return;
      screen_.PixelsChanged();
      screen_.MarkDirty(x0_, y0_, x1_, y1_);
    }
    Plotter(const Plotter&) = delete;
    Plotter& operator=(const Plotter&) = delete;

    // (x, y) must be on the screen.
    std::uint8_t At(int x, int y) const { return pixels_[Index(x, y)]; }
    // Coordinates off the screen are ignored.
    void Set(int x, int y, std::uint8_t c) {
      if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
      SetOnScreen(x, y, c);
    }
    // Pixels x0..x1 of row y (on the screen) to colour c, or, with `xor_c`,
    // each to its colour XOR c.
    void SetRun(int x0, int x1, int y, std::uint8_t c, bool xor_c);
    // The `count` pixels of a digital line from (x, y), all on the screen:
    // each `along` bytes after the one before, and `across` more where the
    // error term, which grows by `up` a pixel, has reached 0 and then drops
    // by `down`. Each to colour c, or with `xor_c` to its colour XOR c.
    void SetSteps(int x, int y, std::int64_t count, std::int64_t err, std::int64_t up, std::int64_t down, int along,
                  int across, std::uint8_t c, bool xor_c);
    // (x, y) must be on the screen.
    void SetOnScreen(int x, int y, std::uint8_t c) {
      std::uint8_t& p = pixels_[Index(x, y)];
      if (p == c) return;
      p = c;
      Grow(x, x, y);
    }

   private:
    void Grow(int x0, int x1, int y) {
      x0_ = x0 < x0_ ? x0 : x0_;
      y0_ = y < y0_ ? y : y0_;
      x1_ = x1 > x1_ ? x1 : x1_;
      y1_ = y > y1_ ? y : y1_;
    }

    Screen& screen_;
    std::uint8_t* pixels_;
    int x0_ = kWidth, y0_ = kHeight, x1_ = -1, y1_ = -1;
  };

  // Sets one pixel; coordinates off the screen are ignored.
  void Set(int x, int y, std::uint8_t c) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    std::uint8_t& p = pixels_[Index(x, y)];
    if (p == c) return;
    p = c;
    ++pixel_version_;
    MarkDirty(x, y, x, y);
  }
  // Sets pixels x0..x1 of row y (on the screen) from `src`, which may
  // point into the screen itself.
  void SetRow(int y, int x0, int x1, const std::uint8_t* src);
  // How CombineRow puts a pixel of its source onto the screen's: XOR, OR or
  // AND with it, or the source's inverse in its place.
  enum class Combine { kXor, kOr, kAnd, kNotSource };
  // Pixels x0..x1 of row y (on the screen), each combined by `how` with the
  // pixel of `src` for it (src[0] for x0); `src` lies outside the screen.
  // Sixteen pixels at a time, so a paste costs about what a copy does.
  void CombineRow(int y, int x0, int x1, const std::uint8_t* src, Combine how);
  // Sets pixels x0..x1 of row y (on the screen) to one colour.
  void FillRow(int y, int x0, int x1, std::uint8_t c);
  // A stamp of `rows` rows (up to 16) of `width` pixels (1 to 16) at
  // (x, y), on the screen: pixel k of row r is `ink` where bit 15 - k of
  // bits[r] is set, elsewhere `paper`, or what is there when paper is -1.
  // `count` stamps side by side take their rows one after another from
  // `bits`. Rows past the screen's bottom are left out, and pixels past
  // its right edge; each stamp's row counts whole in the changed rectangle
  // when a pixel of it changes.
  void Stamp(int x, int y, int width, int rows, const std::uint16_t* bits, std::uint8_t ink, int paper, int count = 1);
  // Sets the pixels of `r` (on the screen) from `src`, row after row,
  // `stride` bytes apart; rows of `r` past the screen's bottom are left out.
  void SetRect(const Rect& r, const std::uint8_t* src, int stride);
  // The pixels of `r` to the tile; the parts of `r` off the screen are left
  // out.
  void FillRect(const Rect& r, const Tile& tile);
  // Pixels x0..x1 of `rows` rows from row `from` to the rows from row `to`,
  // as if through a buffer; every row named must be on the screen.
  void MoveRows(int x0, int x1, int from, int to, int rows);
  // A run of pixels of a row, x0 to x1.
  struct Run {
    std::int16_t x0, x1;
  };
  // Pixels of row y in the `n` runs (on the screen, left to right) to
  // those of `src`, indexed by screen column, as SetRow on each.
  void SetRuns(int y, const Run* runs, int n, const std::uint8_t* src);
  // Pixels of row y where `mask` has a bit (bit x % 64 of word x / 64 for
  // column x) to those of `src`, indexed by screen column. The changed
  // rectangle takes in each run of set bits in which a pixel changed.
  // With `walls` a colour, the caller promises that the pixels between the
  // mask's first and last set bit are of that colour just where their bit
  // is clear, and the row is then taken by colour rather than bit by bit.
  void SetMasked(int y, const std::array<std::uint64_t, kWidth / 64>& mask, const std::uint8_t* src, int walls = -1);
  // Every pixel to colour 0.
  void Clear();

  // Palette slot `slot` (0 to 15) shows master colour `master` (0 to 63).
  void SetPalette(int slot, int master);
  // All 16 slots at once, as one change.
  void SetPalette(const std::array<std::uint8_t, 16>& masters);
  void ResetPalette();

 private:
  static std::size_t Index(int x, int y) { return static_cast<std::size_t>(y) * kWidth + x; }
  // Takes the rectangle into the changed one; stores only what grows it,
  // as one pixel after another seldom does.
  void MarkDirty(int x0, int y0, int x1, int y1) {
    if (x0 < dirty_.x0) dirty_.x0 = x0;
    if (y0 < dirty_.y0) dirty_.y0 = y0;
    if (x1 > dirty_.x1) dirty_.x1 = x1;
    if (y1 > dirty_.y1) dirty_.y1 = y1;
  }
  // Counts a change of pixels.
  void PixelsChanged() { ++pixel_version_; }
  // The rectangle known to hold one fill: valid while no pixel has changed
  // since it was noted.
  bool KnownValid() const { return known_.version == pixel_version_; }
  bool KnownHolds(const Rect& r, const Tile& tile) const;
  // Notes that `r` holds `tile`; `merge` when the rectangle known before
  // the fill still held what it was known to (then the two may join).
  void NoteFilled(const Rect& r, const Tile& tile, bool merge);
  // After a row move: the part of the known rectangle that still holds its
  // fill, the rows moved into it included.
  void CarryKnown(int x0, int x1, int from, int to, int rows, bool was_valid);

  std::vector<std::uint8_t> pixels_;
  std::array<std::uint8_t, 16> palette_;
  std::uint64_t pixel_version_ = 0;    // changes of pixels
  std::uint64_t palette_version_ = 0;  // changes of the palette
  Rect dirty_ = Rect::None();
  struct Known {
    Rect rect{0, 0, -1, -1};
    std::array<std::uint64_t, 8> key{};
    bool solid = false;
    std::uint64_t version = ~std::uint64_t{0};
  } known_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RASTER_SCREEN_H_
