// SPDX-License-Identifier: GPL-3.0-or-later
// The icon files scripts name (`|1I` and icon buttons): found in one
// folder, matched without regard to case, read once each.
//
// The folder is the one given with --icons, else $RIPPLAY_ICONS, else the
// script's own folder. A name without an extension gets ".ICN". Names are
// only ever compared with the folder's entries, so a name holding a path
// finds nothing. A missing or broken icon is reported once per name.
#ifndef GLIDEBAR_PLAYER_ICONS_ICONS_H_
#define GLIDEBAR_PLAYER_ICONS_ICONS_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "player/files/folder.h"
#include "player/raster/image.h"

namespace glidebar::player {

// `option_dir` when it is not empty, else `env_dir` when it is set and not
// empty, else `script_dir`.
std::string IconFolder(const std::string& option_dir, const char* env_dir, const std::string& script_dir);

// The file a script's icon name stands for: the name with `extension`
// added when it has none ("MEOW3" -> "MEOW3.ICN", "meow2.icn" as it is).
std::string IconFileName(std::string_view name, std::string_view extension = ".ICN");

// The kinds of warning an icon gives: none of that name, or a file that
// is not an icon.
inline constexpr std::string_view kIconMissing = "icon not found";
inline constexpr std::string_view kIconUnreadable = "icon not read";

class IconLibrary {
 public:
  // Receives a warning: its kind and its text.
  using Warn = std::function<void(std::string_view kind, const std::string& message)>;
  // A library reading from `folder` ("" for none); `warn` may be empty.
  explicit IconLibrary(std::string folder = "", Warn warn = {});

  // The image of icon file `file` (see IconFileName), read on first use;
  // null when the folder has no such file or the file is not an icon,
  // which is reported the first time when `report` is set.
  const Image* Get(std::string_view file, bool report = true);

  const std::string& folder() const { return folder_; }

 private:
  struct Entry {
    std::optional<Image> image;
    bool reported = false;
  };
  Entry Load(const std::string& path) const;

  std::string folder_;
  FolderIndex index_;
  Warn warn_;
  std::map<std::string, Entry, std::less<>> icons_;  // by the file name asked for
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_ICONS_ICONS_H_
