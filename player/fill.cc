#include <algorithm>
#include <cstdint>
#include <vector>

#include "player/raster.h"

namespace glidebar::player {

void Raster::FillPolygon(const std::vector<Point>& pts) {
  if (pts.size() < 2) return;
  // Each edge, but the level ones, from its upper end down. It covers the
  // rows from its upper end to just above its lower end, so a vertex that
  // two edges share counts once, and on each row it sits at its upper x
  // plus the row's share of its run, truncated.
  struct Edge {
    int x, y, y_end;  // upper end, and the row below its last
    std::int64_t run;
  };
  std::vector<Edge> edges;
  edges.reserve(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    Point a{Tame(pts[i].first), Tame(pts[i].second)};
    Point b{Tame(pts[(i + 1) % pts.size()].first), Tame(pts[(i + 1) % pts.size()].second)};
    if (a.second == b.second) continue;
    if (a.second > b.second) std::swap(a, b);
    edges.push_back(Edge{a.first, a.second, b.second, std::int64_t(b.first) - a.first});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y < r.y; });
  // Only the viewport's rows are scanned, with the edges that cross them.
  const int bottom = viewport_.y1 - viewport_.y0;
  std::vector<const Edge*> active;
  std::vector<std::int64_t> xs;
  std::size_t next = 0;
  int y = edges.empty() ? 0 : std::max(edges.front().y, 0);
  for (; !edges.empty() && y <= bottom; ++y) {
    while (next < edges.size() && edges[next].y <= y) active.push_back(&edges[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->y_end <= y; }),
                 active.end());
    if (active.empty() && next == edges.size()) break;
    xs.clear();
    for (const Edge* e : active) xs.push_back(e->x + (std::int64_t(y) - e->y) * e->run / (e->y_end - e->y));
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
      FillSpan(y, static_cast<int>(xs[i]), static_cast<int>(xs[i + 1]));
  }
  // The terminal draws no outline in colour 0: the fill's own edge shows.
  if (color_ != 0) Polygon(pts, true);
}

namespace {

struct Span {
  int x0, x1;  // inclusive, screen columns
};

// The spans of a flood fill's region, row by row, each row's spans sorted
// and disjoint.
class Region {
 public:
  Region(int y0, int rows) : y0_(y0), rows_(static_cast<std::size_t>(rows)) {}
  // The span of row y that holds column x, or nullptr.
  const Span* Find(int y, int x) const {
    const std::vector<Span>& row = rows_[static_cast<std::size_t>(y - y0_)];
    auto it = std::upper_bound(row.begin(), row.end(), x, [](int v, const Span& s) { return v < s.x0; });
    if (it == row.begin() || (it - 1)->x1 < x) return nullptr;
    return &*(it - 1);
  }
  void Add(int y, Span s) {
    std::vector<Span>& row = rows_[static_cast<std::size_t>(y - y0_)];
    auto it = std::upper_bound(row.begin(), row.end(), s.x0, [](int v, const Span& t) { return v < t.x0; });
    row.insert(it, s);
  }
  const std::vector<Span>& Row(int y) const { return rows_[static_cast<std::size_t>(y - y0_)]; }

 private:
  int y0_;
  std::vector<std::vector<Span>> rows_;
};

}  // namespace

void Raster::FloodFill(int x, int y, int border) {
  const Rect& v = viewport_;
  const int sx = Tame(x) + v.x0, sy = Tame(y) + v.y0;
  const auto wall = static_cast<std::uint8_t>(border & 15);
  if (!viewport_on_ || !v.Contains(sx, sy) || screen_.At(sx, sy) == wall) return;
  // The region is found whole before any of it is painted, so a pattern that
  // uses the border colour cannot leak or loop. It is a set of row spans:
  // each grows sideways to the border or the viewport's edge, and the rows
  // above and below are searched under it for more. The terminal does not
  // pass up or down through the viewport's first and last columns, so the
  // search under a span leaves those two columns out.
  Region region(v.y0, v.y1 - v.y0 + 1);
  struct Task {
    int y, x0, x1;
  };
  std::vector<Task> todo;
  auto grow = [&](int row, int col) {
    int a = col, b = col;
    while (a > v.x0 && screen_.At(a - 1, row) != wall) --a;
    while (b < v.x1 && screen_.At(b + 1, row) != wall) ++b;
    region.Add(row, Span{a, b});
    todo.push_back(Task{row - 1, a, b});
    todo.push_back(Task{row + 1, a, b});
    return b;
  };
  grow(sy, sx);
  while (!todo.empty()) {
    const Task t = todo.back();
    todo.pop_back();
    if (t.y < v.y0 || t.y > v.y1) continue;
    const int hi = std::min(t.x1, v.x1 - 1);
    for (int col = std::max(t.x0, v.x0 + 1); col <= hi; ++col) {
      if (const Span* found = region.Find(t.y, col)) {
        col = found->x1;
      } else if (screen_.At(col, t.y) != wall) {
        col = grow(t.y, col);
      }
    }
  }
  for (int row = v.y0; row <= v.y1; ++row)
    for (const Span& s : region.Row(row)) FillSpan(row - v.y0, s.x0 - v.x0, s.x1 - v.x0);
}

}  // namespace glidebar::player
