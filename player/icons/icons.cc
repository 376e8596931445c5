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

// index_ is built from the member folder_, because the parameter has been moved from by then; this
// holds only while folder_ is declared before index_ in the class.
IconLibrary::IconLibrary(std::string folder, Warn warn, std::size_t budget)
    : folder_(std::move(folder)), index_(folder_), warn_(std::move(warn)), budget_(budget) {}

std::optional<Image> IconLibrary::Load(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), kMaxRead), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The file may have shrunk since stat or failed to open; cutting to the count truly read keeps
  // the filler zeros away from ReadIcn.
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  std::string why;
  std::optional<Image> image = ReadIcn(bytes, &why);
  if (!image && warn_) warn_(kIconUnreadable, "icon " + path + " not read: " + why);
  return image;
}

const Image* IconLibrary::Get(std::string_view file, bool report) {
  const std::string path = index_.Find(file);
  if (path.empty()) {
    // A lookup with `report` off leaves no mark here, so a later one with it on still warns.
    if (report && missing_.find(file) == missing_.end()) {
      missing_.emplace(file);
      if (warn_)
        warn_(kIconMissing, "icon " + std::string(file) + " not found" +
                                (folder_.empty() ? std::string(" (no icon folder)") : " in " + folder_));
    }
    return nullptr;
  }
  auto it = files_.find(path);
  if (it == files_.end()) {
    // A file that is no icon gets an entry too, so it is not read again; its `use` is never set
    // and must not be followed.
    it = files_.emplace(path, File{Load(path), {}}).first;
    if (it->second.image) {
      uses_.push_front(path);
      it->second.use = uses_.begin();
      held_ += it->second.image->pixels.size();
      // The new path is already at the front, so Trim cannot drop it, and erasing other entries
      // leaves `it` valid.
      Trim();
    }
  } else if (it->second.image) {
    // splice moves the node itself, so the iterator stored in `use` stays good.
    uses_.splice(uses_.begin(), uses_, it->second.use);
  }
  return it->second.image ? &*it->second.image : nullptr;
}

void IconLibrary::Trim() {
  // With a budget of 100, an image of 60 bytes and then one of 50 make 110: the 60 goes and 50
  // stay held.
  while (held_ > budget_ && uses_.size() > 1) {
    const auto oldest = files_.find(uses_.back());
    held_ -= oldest->second.image->pixels.size();
    files_.erase(oldest);
    uses_.pop_back();
  }
}

}  // namespace glidebar::player
