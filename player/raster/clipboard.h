// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's clipboard: a rectangle of the screen copied and pasted
// back in one of five modes, and the copy of screen rows to other rows.
// Coordinates are the screen's, not the viewport's.
#ifndef GLIDEBAR_PLAYER_RASTER_CLIPBOARD_H_
#define GLIDEBAR_PLAYER_RASTER_CLIPBOARD_H_

#include <utility>

#include "player/raster/image.h"
#include "player/raster/screen.h"

namespace glidebar::player {

class Clipboard {
 public:
  // Copies the rectangle with corners (x0, y0) and (x1, y1), in either
  // order; a corner past the screen is cut to it, and a rectangle that
  // starts off the screen leaves the clipboard as it was.
  void Get(const Screen& screen, int x0, int y0, int x1, int y1);
  // Pastes with its upper-left corner at (x, y); nothing when the
  // clipboard is empty or the paste would reach past the right edge.
  void Put(Screen& screen, int x, int y, PasteMode mode) const;
  // Holds `image` (an icon stamped onto the clipboard, a button's image),
  // taken from screen pixel (x, y).
  void Set(Image image, int x = 0, int y = 0) { image_ = std::move(image), x_ = x, y_ = y; }
  void Clear() { image_ = Image{}, x_ = y_ = 0; }
  bool empty() const { return image_.empty(); }
  const Image& image() const { return image_; }
  // Where on the screen the image was taken from (its upper-left corner),
  // for a paste back in its place.
  int x() const { return x_; }
  int y() const { return y_; }

 private:
  Image image_;
  int x_ = 0, y_ = 0;
};

// Copies screen rows y0..y1, from x0 and x1 widened to whole groups of 8
// pixels, to the rows from dest_y; nothing when either block would leave
// the screen.
void CopyRegion(Screen& screen, int x0, int y0, int x1, int y1, int dest_y);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RASTER_CLIPBOARD_H_
