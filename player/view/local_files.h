// SPDX-License-Identifier: GPL-3.0-or-later
// The files a board may name on the terminal's own disk: only those of the
// icon folder, found by a plain name whatever its case. A name with a
// path, "..", a backslash or a drive letter ("C:X.ICN"), or a control
// character, names nothing, so a board can never reach past the folder.
#ifndef GLIDEBAR_PLAYER_VIEW_LOCAL_FILES_H_
#define GLIDEBAR_PLAYER_VIEW_LOCAL_FILES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace glidebar::player {

// A local scene is read only up to this size; a larger file is refused.
inline constexpr std::size_t kMaxLocalScene = std::size_t{1} << 20;

// True for a name that may only mean a file of the folder itself: 1 to 255
// bytes, no "/", "\", ":" or "..", no control character.
bool IsPlainFileName(std::string_view name);

// The path of the regular file `name` in `folder`; "" when the name is not
// plain, the folder is "" or it has no such file.
std::string FindLocalFile(const std::string& folder, std::string_view name);

// The bytes of local scene `name` in `folder`, `extension` added when the
// name has none ("" adds nothing); nullopt with the reason in `why` when
// it is not there, cannot be read, or is larger than kMaxLocalScene.
std::optional<std::string> ReadLocalScene(const std::string& folder, std::string_view name, std::string_view extension,
                                          std::string* why);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_LOCAL_FILES_H_
