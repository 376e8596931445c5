// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/folder.h"

#include <dirent.h>
#include <sys/stat.h>

namespace glidebar::player {
namespace {

// Resolves a name in a folder to the path of a regular file, trying the spelling given before it
// scans the folder with ASCII case folded.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string FindInFolder(const std::string& folder, std::string_view name) {
  // With an empty folder JoinPath would return the bare name, which is looked up in the working
  // directory.
  if (folder.empty() || name.empty() || name.find('/') != std::string_view::npos) return "";
  const std::string exact = JoinPath(folder, name);
  if (IsRegularFile(exact)) return exact;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return "";
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    // Keeps the smallest match in byte order: if FONT.CHR and Font.chr both exist, font.chr finds
    // FONT.CHR.
    if (!SameIgnoringCase(entry_name, name) || (!best.empty() && entry_name >= best)) continue;
    if (IsRegularFile(JoinPath(folder, entry_name))) best = entry_name;
  }
  ::closedir(dir);
  return best.empty() ? "" : JoinPath(folder, best);
}

}  // namespace glidebar::player
