// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdint>
#include <vector>

#include "player/raster/raster.h"
#include "player/raster/stepping.h"

namespace glidebar::player {

namespace {

// An edge of a filled polygon, but a level one, from its upper end down.
// It covers the rows from its upper end to just above its lower end, so a
// vertex that two edges share counts once, and on each row it sits at its
// upper x plus the row's share of its run, truncated toward zero: stepped
// row by row as the floor of the run's size, its sign put back.
struct Edge {
  int x, y, y_end;  // upper end, and the row below its last
  std::int64_t run;
  FloorSteps share{0, 0, 1};
  std::int64_t X() const { return x + (run < 0 ? -share.value() : share.value()); }
};

// Kept from one polygon to the next, so a polygon allocates nothing.
struct PolygonScratch {
  std::vector<Edge> edges;
  std::vector<Edge*> active;
  std::vector<std::int64_t> xs;
};

// Calls side(a, b) for each side of a closed polygon as the terminal draws
// it. A vertex that returns to the start of the outline being drawn, once
// the outline has left that start, closes the outline: the side from it is
// left out and the next vertex starts a new outline. The last vertex joins
// the first vertex of all unless it has just closed an outline, so a list
// that revisits its first vertex draws a shape and its hole without the
// bridge between them. Two points make two sides, there and back.
template <typename Side>
void ForEachSide(const std::vector<Point>& pts, Side side) {
  std::size_t start = 0;
  bool moved = false;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    if (moved && pts[i] == pts[start]) {
      start = i + 1, moved = false;
      continue;
    }
    side(pts[i], pts[i + 1]);
    moved = moved || pts[i + 1] != pts[start];
  }
  if (!(moved && pts.back() == pts[start])) side(pts.back(), pts.front());
}

}  // namespace

void Raster::Polygon(const std::vector<Point>& pts, bool closed) {
  // Two points are one line: drawn back again it would undo itself in XOR.
  if (closed && pts.size() > 2) {
    ForEachSide(pts, [&](Point a, Point b) { Line(a.first, a.second, b.first, b.second); });
    return;
  }
  for (std::size_t i = 0; i + 1 < pts.size(); ++i)
    Line(pts[i].first, pts[i].second, pts[i + 1].first, pts[i + 1].second);
}

void Raster::FillPolygon(const std::vector<Point>& pts) {
  if (pts.size() < 2) return;
  static thread_local PolygonScratch scratch;
  std::vector<Edge>& edges = scratch.edges;
  std::vector<Edge*>& active = scratch.active;
  std::vector<std::int64_t>& xs = scratch.xs;
  edges.clear();
  active.clear();
  ForEachSide(pts, [&](Point a, Point b) {
    a = {Tame(a.first), Tame(a.second)}, b = {Tame(b.first), Tame(b.second)};
    if (a.second == b.second) return;
    if (a.second > b.second) std::swap(a, b);
    edges.push_back(Edge{a.first, a.second, b.second, std::int64_t(b.first) - a.first});
  });
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y < r.y; });
  // Only the viewport's rows are scanned, with the edges that cross them.
  const int bottom = viewport_.y1 - viewport_.y0;
  std::size_t next = 0;
  int y = edges.empty() ? 0 : std::max(edges.front().y, 0);
  for (; !edges.empty() && y <= bottom; ++y) {
    while (next < edges.size() && edges[next].y <= y) {
      Edge& e = edges[next++];
      const std::int64_t size = e.run < 0 ? -e.run : e.run;
      e.share = FloorSteps(size, size * (std::int64_t(y) - e.y), e.y_end - e.y);
      active.push_back(&e);
    }
    active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->y_end <= y; }),
                 active.end());
    if (active.empty() && next == edges.size()) break;
    xs.clear();
    for (Edge* e : active) {
      xs.push_back(e->X());
      e->share.Step();
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
      FillSpan(y, static_cast<int>(xs[i]), static_cast<int>(xs[i + 1]));
  }
  // The terminal draws no outline in colour 0: the fill's own edge shows.
  if (color_ != 0) Polygon(pts, true);
}

}  // namespace glidebar::player
