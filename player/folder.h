// SPDX-License-Identifier: GPL-3.0-or-later
// Files that scripts name (fonts, icons), found in a folder of the host
// whatever the case of their names, as on the terminal's own file system.
#ifndef GLIDEBAR_PLAYER_FOLDER_H_
#define GLIDEBAR_PLAYER_FOLDER_H_

#include <string>
#include <string_view>

namespace glidebar::player {

// `folder` + "/" + `name`, with no doubled slash.
std::string JoinPath(const std::string& folder, std::string_view name);

// The path of the regular file in `folder` named `name`: the exact name
// first, else the entry equal to it without regard to case (the first in
// sorted order, so the match does not depend on the folder's listing
// order); "" when there is none. A name holding a "/" finds nothing.
std::string FindInFolder(const std::string& folder, std::string_view name);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_FOLDER_H_
