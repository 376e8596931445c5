#include <algorithm>
#include <cmath>
#include <deque>

#include "player/raster.h"

namespace glidebar::player {

void Raster::FillPolygon(const std::vector<Point>& pts) {
  if (pts.size() < 2) return;
  int ymin = kFar, ymax = -kFar;
  for (auto [x, y] : pts) ymin = std::min(ymin, Tame(y)), ymax = std::max(ymax, Tame(y));
  ymin = std::max(ymin, -viewport_.y0);
  ymax = std::min(ymax, kHeight - viewport_.y0);
  std::vector<double> xs;
  for (int y = ymin; y <= ymax; ++y) {
    xs.clear();
    const double yc = y + 0.5;  // sample each row at its centre: even-odd rule
    for (std::size_t i = 0; i < pts.size(); ++i) {
      auto [ax, ay] = pts[i];
      auto [bx, by] = pts[(i + 1) % pts.size()];
      ax = Tame(ax), ay = Tame(ay), bx = Tame(bx), by = Tame(by);
      if ((ay <= yc) == (by <= yc)) continue;
      xs.push_back(ax + (yc - ay) * double(bx - ax) / double(by - ay));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
      FillSpan(y, static_cast<int>(std::ceil(xs[i] - 0.5)),
               static_cast<int>(std::floor(xs[i + 1] - 0.5)));
  }
  Polygon(pts, true);
}

void Raster::FloodFill(int x, int y, int border) {
  int sx = x + viewport_.x0, sy = y + viewport_.y0;
  if (!viewport_on_ || !viewport_.Contains(sx, sy) || screen_.At(sx, sy) == (border & 15)) return;
  // Find the whole region first, then paint it, so a pattern that uses the
  // border colour cannot leak or loop.
  std::vector<bool> seen(static_cast<std::size_t>(kWidth) * kHeight, false);
  std::vector<std::pair<int, int>> region;
  std::deque<std::pair<int, int>> todo{{sx, sy}};
  seen[static_cast<std::size_t>(sy) * kWidth + sx] = true;
  while (!todo.empty()) {
    auto [px, py] = todo.front();
    todo.pop_front();
    region.emplace_back(px, py);
    const std::pair<int, int> next[4] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
    for (auto [nx, ny] : next) {
      if (!viewport_.Contains(nx, ny)) continue;
      std::size_t i = static_cast<std::size_t>(ny) * kWidth + nx;
      if (seen[i] || screen_.pixels()[i] == (border & 15)) continue;
      seen[i] = true;
      todo.emplace_back(nx, ny);
    }
  }
  for (auto [px, py] : region) PlotFill(px - viewport_.x0, py - viewport_.y0);
}

}  // namespace glidebar::player
