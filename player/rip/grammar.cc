// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/rip/grammar.h"

#include "player/rip/parse.h"

namespace glidebar::player {

bool ReadArguments(const Layout& layout, std::string_view args, Arguments& out,
                   std::vector<std::pair<int, int>>* points) {
  Args in(args);
  out.count = 0;
  for (int i = 0; i < layout.count; ++i) {
    long& v = out.v[static_cast<std::size_t>(i)];
    if (!in.Next(layout.widths[static_cast<std::size_t>(i)], v)) {
      if (i < layout.required) return false;
      // Next drops a bad field's digits before failing, so with "a [b:1 c:1 d:2]" the arguments
      // "0111X-GO" leave "GO" as text.
      break;
    }
    const long limit = layout.limits[static_cast<std::size_t>(i)];
    if (limit >= 0 && v > limit) return false;
    // Values from count on mean nothing: a bad field leaves -1 there, an absent one whatever v
    // held.
    ++out.count;
  }
  out.text = in.rest();
  if (layout.tail != Tail::kPoints || points == nullptr) return true;
  in.Points(Layout::kMaxPoints, *points);
  // Points empties the list on any failure.
  return !points->empty();
}

}  // namespace glidebar::player
