// SPDX-License-Identifier: GPL-3.0-or-later
// Exact integer stepping for the raster's shapes: a quotient followed row
// by row with no division per row.
#ifndef GLIDEBAR_PLAYER_RASTER_STEPPING_H_
#define GLIDEBAR_PLAYER_RASTER_STEPPING_H_

#include <cstdint>

namespace glidebar::player {

// Integer division rounding down (the divisor positive).
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && (a < 0)); }

// floor((a * i + b) / d) for i = 0, 1, 2 ... (d > 0), one step at a time.
class FloorSteps {
 public:
  FloorSteps(std::int64_t a, std::int64_t b, std::int64_t d)
      : d_(d), q_(FloorDiv(b, d)), r_(b - q_ * d), dq_(FloorDiv(a, d)), dr_(a - dq_ * d) {}
  std::int64_t value() const { return q_; }
  void Step() {
    q_ += dq_;
    r_ += dr_;
    if (r_ >= d_) {
      ++q_;
      r_ -= d_;
    }
  }

 private:
  std::int64_t d_, q_, r_, dq_, dr_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RASTER_STEPPING_H_
