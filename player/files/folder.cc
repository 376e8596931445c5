// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/files/folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace glidebar::player {
namespace {

// Finds regular files in one folder by a name whose case may differ, and joins and splits paths.
// FindInFolder tries the exact path first and lists the folder only when that fails; FolderIndex
// lists it once, groups the entries by lowered name and answers later lookups from that map. Both
// settle ties by byte order, so "ICON" finds "Icon" before "icon".
bool IsRegularFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts and a dangling one does not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Folds ASCII letters only, whatever the locale: other bytes, such as those of accented UTF-8
// letters, must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string Lowered(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = Lower(c);
  return out;
}

// The folder open for reading; null when it cannot be. Memory running out
// is not a folder that cannot be read: it is thrown, as an allocation's is.
DIR* OpenFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr && errno == ENOMEM) throw std::bad_alloc();
  return dir;
}

}  // namespace

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  // An empty folder adds no slash, which would turn a relative name into one under the root.
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FindInFolder(const std::string& folder, std::string_view name) {
  if (folder.empty() || name.empty() || name.find('/') != std::string_view::npos) return "";
  const std::string exact = JoinPath(folder, name);
  if (IsRegularFile(exact)) return exact;
  DIR* dir = OpenFolder(folder);
  if (dir == nullptr) return "";
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    // Entries that could not beat the best so far are passed over before the cost of a stat.
    if (!SameIgnoringCase(entry_name, name) || (!best.empty() && entry_name >= best)) continue;
    if (IsRegularFile(JoinPath(folder, entry_name))) best = entry_name;
  }
  ::closedir(dir);
  return best.empty() ? "" : JoinPath(folder, best);
}

bool FolderIndex::IsRegular(Entry& entry) const {
  // The answer is kept for the index's lifetime, so a later change on disk is not noticed.
  if (entry.regular < 0) entry.regular = IsRegularFile(JoinPath(folder_, entry.name)) ? 1 : 0;
  return entry.regular == 1;
}

std::string FolderIndex::Find(std::string_view name) {
  if (folder_.empty() || name.empty() || name.find('/') != std::string_view::npos) return "";
  if (!read_) {
    // Set before the folder is opened: one that cannot be read is not tried again, and finds
    // nothing.
    read_ = true;
    if (DIR* dir = OpenFolder(folder_)) {
      while (const dirent* entry = ::readdir(dir)) names_[Lowered(entry->d_name)].push_back({entry->d_name});
      ::closedir(dir);
    }
    for (auto& [lower, entries] : names_)
      std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  }
  const auto found = names_.find(Lowered(name));
  if (found == names_.end()) return "";
  // A reference, not a copy, so that what IsRegular learns stays in the map.
  std::vector<Entry>& entries = found->second;
  // The exact name first, else the first in sorted order; regular files only.
  for (Entry& entry : entries)
    if (entry.name == name && IsRegular(entry)) return JoinPath(folder_, entry.name);
  for (Entry& entry : entries)
    if (IsRegular(entry)) return JoinPath(folder_, entry.name);
  return "";
}

}  // namespace glidebar::player
