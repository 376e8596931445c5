// SPDX-License-Identifier: GPL-3.0-or-later
// Files that scripts name (fonts, icons), found in a folder of the host
// whatever the case of their names, as on the terminal's own file system;
// and a path's folder and name, as the outputs are placed by them.
#ifndef GLIDEBAR_PLAYER_FILES_FOLDER_H_
#define GLIDEBAR_PLAYER_FILES_FOLDER_H_

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace glidebar::player {

// `folder` + "/" + `name`, with no doubled slash.
std::string JoinPath(const std::string& folder, std::string_view name);

// The folder of `path` and its name there, split at its last slash:
// "." for a path with none, "/" for one directly under the root; the name
// is "" when `path` ends in a slash.
std::string FolderOf(const std::string& path);
std::string BaseName(const std::string& path);

// The path of the regular file in `folder` named `name`: the exact name
// first, else the entry equal to it without regard to case (the first in
// sorted order, so the match does not depend on the folder's listing
// order); "" when there is none. A name holding a "/" finds nothing.
std::string FindInFolder(const std::string& folder, std::string_view name);

// A folder whose listing is read once, on the first Find, and each entry's
// kind once, when a name first reaches it: for a script that names many
// files (icons), each a lookup in memory rather than a read of the folder.
class FolderIndex {
 public:
  explicit FolderIndex(std::string folder) : folder_(std::move(folder)) {}
  // As FindInFolder, among the entries the folder had when first asked.
  std::string Find(std::string_view name);

 private:
  struct Entry {
    std::string name;
    int regular = -1;  // whether it is a regular file; -1 until looked at
  };
  bool IsRegular(Entry& entry) const;

  std::string folder_;
  bool read_ = false;
  // The entries by the lower-case form of their names, each list sorted.
  std::unordered_map<std::string, std::vector<Entry>> names_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_FILES_FOLDER_H_
