// SPDX-License-Identifier: GPL-3.0-or-later
// The flood fill that lays only colour 0. The terminal's fill followed a
// region from the seed's row up and down, never turning back, when what it
// laid was black: a part of the region that can be reached only by going
// down and then up again (the far leg of a U, the far side of a short wall)
// keeps its pixels. Art was drawn against that: a black fill into a gap
// that a complete fill would flood out of stays where the artist saw it.
#include <cstdint>
#include <vector>

#include "player/raster/raster.h"

namespace glidebar::player {

namespace {

using Run = Screen::Run;

// The runs of open pixels of row y that hold a pixel of `from` (runs of
// the row before, left to right) in the same column.
std::vector<Run> RunsBelow(const Screen& screen, const Rect& v, int y, std::uint8_t wall,
                           const std::vector<Run>& from) {
  std::vector<Run> out;
  const std::uint8_t* row = screen.Row(y);
  int done = v.x0 - 1;  // columns up to here are in `out` or looked at
  for (const Run& r : from) {
    for (int x = r.x0 > done ? r.x0 : done + 1; x <= r.x1; ++x) {
      if (row[x] == wall) continue;
      int x0 = x, x1 = x;
      while (x0 > v.x0 && row[x0 - 1] != wall) --x0;
      while (x1 < v.x1 && row[x1 + 1] != wall) ++x1;
      out.push_back({static_cast<std::int16_t>(x0), static_cast<std::int16_t>(x1)});
      x = done = x1;
    }
    if (r.x1 > done) done = r.x1;
  }
  return out;
}

}  // namespace

bool Raster::LaysOnlyBlack() const {
  for (std::uint64_t row : fill_.key()) {
    if (row != 0) return false;
  }
  return true;
}

void Raster::FillWithoutTurning(int sx, int sy, std::uint8_t wall) {
  const Rect& v = viewport_;
  const std::vector<Run> seed =
      RunsBelow(screen_, v, sy, wall, {{static_cast<std::int16_t>(sx), static_cast<std::int16_t>(sx)}});
  // Both directions are found before anything is painted: the region is
  // that of the screen as it stood.
  std::vector<std::pair<int, std::vector<Run>>> rows{{sy, seed}};
  for (int dy : {-1, 1}) {
    std::vector<Run> runs = seed;
    for (int y = sy + dy; y >= v.y0 && y <= v.y1 && !runs.empty(); y += dy) {
      runs = RunsBelow(screen_, v, y, wall, runs);
      if (!runs.empty()) rows.emplace_back(y, runs);
    }
  }
  for (const auto& [y, runs] : rows) screen_.SetRuns(y, runs.data(), static_cast<int>(runs.size()), fill_.Row(y));
}

}  // namespace glidebar::player
