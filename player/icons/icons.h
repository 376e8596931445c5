// SPDX-License-Identifier: GPL-3.0-or-later
// The icon files scripts name (`|1I` and icon buttons): found in one
// folder, matched without regard to case, read once each.
//
// The folder is the one given with --icons, else $RIPPLAY_ICONS, else the
// script's own folder. A name without an extension gets ".ICN". Names are
// only ever compared with the folder's entries, so a name holding a path
// finds nothing. A missing name is reported once per name, a broken file
// once. Images are kept by the file found, however a script spells its
// name, and only up to a budget of bytes: past it, the icons used longest
// ago are let go, and read again if a script asks for them again.
#ifndef GLIDEBAR_PLAYER_ICONS_ICONS_H_
#define GLIDEBAR_PLAYER_ICONS_ICONS_H_

#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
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
  // Room for some three hundred icons as large as the screen: far more
  // than a script shows, while a script that names one file in endless
  // spellings, or endless files, stays within it.
  static constexpr std::size_t kBudget = std::size_t{64} << 20;

  // A library reading from `folder` ("" for none), keeping at most
  // `budget` bytes of images (the image in use is kept whatever its size);
  // `warn` may be empty.
  explicit IconLibrary(std::string folder = "", Warn warn = {}, std::size_t budget = kBudget);

  // The image of icon file `file` (see IconFileName), read on first use;
  // null when the folder has no such file or the file is not an icon,
  // which is reported the first time when `report` is set. The image
  // stays valid until the next Get.
  const Image* Get(std::string_view file, bool report = true);

  const std::string& folder() const { return folder_; }
  // The bytes of the images kept.
  std::size_t held() const { return held_; }

 private:
  struct File {
    std::optional<Image> image;            // nothing for a file that is not an icon
    std::list<std::string>::iterator use;  // its place in uses_, for an image
  };
  std::optional<Image> Load(const std::string& path) const;
  // Lets go of the images used longest ago, all but the latest, until the
  // rest fit the budget.
  void Trim();

  std::string folder_;
  FolderIndex index_;
  Warn warn_;
  std::size_t budget_;
  std::unordered_map<std::string, File> files_;  // by the path of the file found
  std::list<std::string> uses_;                  // the paths of the images kept, latest first
  std::size_t held_ = 0;
  std::set<std::string, std::less<>> missing_;  // names reported missing
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_ICONS_ICONS_H_
