// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/local_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "player/files/folder.h"

namespace glidebar::player {

// Turns a scene's name into its bytes in steps that each rest on the one before. The name is
// checked without touching the disk, then looked up in the folder, and the path found is opened,
// tested and read. A step that fails ends the read with nullopt and a reason in words.
bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    // Where char is signed, a byte from 0x80 up would be negative and fall under the 0x20 test.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

std::string FindLocalFile(const std::string& folder, std::string_view name) {
  if (folder.empty() || !IsPlainFileName(name)) return "";
  return FindInFolder(folder, name);
}

std::optional<std::string> ReadLocalScene(const std::string& folder, std::string_view name, std::string_view extension,
                                          std::string* why) {
  std::string file(name);
  // Added before the lookup, so the name check covers the extension and the full length.
  if (!extension.empty() && file.find('.') == std::string::npos) file += extension;
  const std::string path = FindLocalFile(folder, file);
  if (path.empty()) {
    *why = "no such scene in the icon folder";
    return std::nullopt;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = std::strerror(fd < 0 ? errno : EINVAL);
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  // Read to one byte past the limit, so a file that grew is refused too.
  std::string bytes;
  char buffer[65536];
  ssize_t n = 0;
  // A file of exactly 1048576 bytes passes the size test once more, reads 0 and is accepted.
  while (bytes.size() <= kMaxLocalScene && (n = ::read(fd, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(n));
  // Saved first, since close may change errno.
  const int error = n < 0 ? errno : 0;
  ::close(fd);
  if (error != 0 || bytes.size() > kMaxLocalScene) {
    *why = error != 0 ? std::strerror(error) : "larger than " + std::to_string(kMaxLocalScene >> 10) + " KiB";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace glidebar::player
