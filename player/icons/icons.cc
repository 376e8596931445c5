// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/icons/icons.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <utility>

#include "player/files/folder.h"
#include "player/icons/icn.h"

namespace glidebar::player {
namespace {

// More than the largest icon the screen can show takes, header and the
// bytes after the last line included.
const std::size_t kMaxRead = IcnSize(kWidth, kHeight) + 16;

}  // namespace

std::string IconFolder(const std::string& option_dir, const char* env_dir, const std::string& script_dir) {
  if (!option_dir.empty()) return option_dir;
  if (env_dir != nullptr && *env_dir != '\0') return env_dir;
  return script_dir;
}

std::string IconFileName(std::string_view name, std::string_view extension) {
  std::string file(name);
  if (file.find('.') == std::string::npos) file += extension;
  return file;
}

IconLibrary::IconLibrary(std::string folder, Warn warn)
    : folder_(std::move(folder)), index_(folder_), warn_(std::move(warn)) {}

IconLibrary::Entry IconLibrary::Load(const std::string& path) const {
  Entry entry;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return entry;
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), kMaxRead), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  std::string why;
  entry.image = ReadIcn(bytes, &why);
  if (!entry.image && warn_) warn_(kIconUnreadable, "icon " + path + " not read: " + why);
  entry.reported = !entry.image;
  return entry;
}

const Image* IconLibrary::Get(std::string_view file, bool report) {
  auto it = icons_.find(file);
  if (it == icons_.end()) {
    const std::string path = index_.Find(file);
    it = icons_.emplace(std::string(file), path.empty() ? Entry{} : Load(path)).first;
  }
  Entry& entry = it->second;
  if (entry.image) return &*entry.image;
  if (report && !entry.reported) {
    entry.reported = true;
    if (warn_)
      warn_(kIconMissing, "icon " + std::string(file) + " not found" +
            (folder_.empty() ? std::string(" (no icon folder)") : " in " + folder_));
  }
  return nullptr;
}

}  // namespace glidebar::player
