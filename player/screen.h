// SPDX-License-Identifier: GPL-3.0-or-later
// The 640 x 350, 16-colour screen of a RIPscrip terminal: its pixels (colour
// numbers 0 to 15), its palette into the 64 colours of the EGA, and the
// bookkeeping that lets a frame writer tell what changed since the frame
// before. Everything that draws goes through Set or a row operation, so the
// change count and the changed rectangle are never out of date.
#ifndef GLIDEBAR_PLAYER_SCREEN_H_
#define GLIDEBAR_PLAYER_SCREEN_H_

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
  bool Empty() const { return x1 < x0 || y1 < y0; }
};

class Screen {
 public:
  Screen();

  // What is on the screen, row by row.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::uint8_t At(int x, int y) const { return pixels_[Index(x, y)]; }
  const std::array<std::uint8_t, 16>& palette() const { return palette_; }

  // Counts every pixel or palette change, so callers can tell that a
  // command changed what is shown.
  std::uint64_t changes() const { return changes_; }
  // The smallest rectangle that holds every pixel changed since the last
  // ClearDirty (Empty() when none); the whole screen after a palette change.
  const Rect& dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = Rect{kWidth, kHeight, -1, -1}; }

  // Sets one pixel; coordinates off the screen are ignored.
  void Set(int x, int y, std::uint8_t c);
  // Sets pixels x0..x1 of row y (on the screen) from `src`.
  void SetRow(int y, int x0, int x1, const std::uint8_t* src);
  // Sets pixels x0..x1 of row y (on the screen) to one colour.
  void FillRow(int y, int x0, int x1, std::uint8_t c);
  // Every pixel to colour 0.
  void Clear();

  // Palette slot `slot` (0 to 15) shows master colour `master` (0 to 63).
  void SetPalette(int slot, int master);
  void ResetPalette();

 private:
  static std::size_t Index(int x, int y) { return static_cast<std::size_t>(y) * kWidth + x; }
  void MarkDirty(int x0, int y0, int x1, int y1);

  std::vector<std::uint8_t> pixels_;
  std::array<std::uint8_t, 16> palette_;
  std::uint64_t changes_ = 0;
  Rect dirty_{kWidth, kHeight, -1, -1};
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_SCREEN_H_
