// SPDX-License-Identifier: GPL-3.0-or-later
// The `s` key: the screen as shown, saved as a PNG beside the script under
// a name no file has yet (art.rip gives art.png, else art-1.png, art-2.png
// and on), so that no file is ever written over.
#ifndef GLIDEBAR_PLAYER_VIEW_SNAPSHOT_H_
#define GLIDEBAR_PLAYER_VIEW_SNAPSHOT_H_

#include <string>
#include <vector>

#include "player/picture/geometry.h"
#include "player/picture/metadata.h"
#include "player/raster/screen.h"

namespace glidebar::player {

// Names tried for a snapshot of `script` ("-" for standard input, whose
// snapshots go to the current folder as ripview.png): `n` 0 is the plain
// name, then "-1", "-2" before the extension, in the case of the script's
// own extension.
std::string SnapshotName(const std::string& script, int n);

// Writes the screen at `geometry`'s size, with `texts` in its text chunks,
// under the first free name; the name written, or "" with the reason in
// `error`.
std::string SaveSnapshot(const Screen& screen, Geometry geometry, const std::vector<PictureText>& texts,
                         const std::string& script, std::string* error);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_SNAPSHOT_H_
