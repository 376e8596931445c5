// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/line/downloads.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glidebar::player {
namespace {

// Cuts a given name down to its last path part, and moves a file into a folder without replacing
// one there. MoveInto looks for each candidate with FindName, then has PlaceNew create it by a
// call that itself fails when that exact name exists. errno carries the outcome between them:
// EEXIST lets the loop go on, anything else ends the move.
constexpr std::size_t kNameLimit = 255;
// Renamed copies tried before a move gives up.
constexpr int kRenames = 999;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "STEM-n.EXT" for "STEM.EXT" (a leading dot is not an extension).
std::string Renamed(const std::string& name, int n) {
  const std::size_t dot = name.rfind('.');
  // With no dot, or only a leading one, the number goes last: "A.RIP" with 1 gives "A-1.RIP",
  // ".hidden" gives ".hidden-1".
  const std::size_t at = dot == std::string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, at) + "-" + std::to_string(n) + name.substr(at);
}

// Copies `from` to a new file `to`, for folders a hard link cannot reach;
// errno EEXIST when `to` is there.
bool CopyNew(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (out < 0) {
    // close may change errno, and MoveInto must still see the one open set.
    const int e = errno;
    ::close(in);
    errno = e;
    return false;
  }
  char buffer[1 << 16];
  ssize_t n;
  bool ok = true;
  while (ok && (n = ::read(in, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0 && ::write(out, buffer, static_cast<std::size_t>(n)) == n;
  }
  const int e = errno;
  ::close(in);
  if (::close(out) != 0) ok = false;
  if (!ok) ::unlink(to.c_str());
  // EEXIST is kept for a taken name; a copy that broke off midway must not pass for one, or
  // MoveInto would try further names.
  errno = ok ? 0 : (e == EEXIST ? EIO : e);
  return ok;
}

// Puts `from` at `to` unless `to` exists; errno EEXIST when it does.
bool PlaceNew(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) {
    // These errors say a link cannot be made here, as between two file systems, so a copy is tried
    // instead.
    if (errno != EXDEV && errno != EPERM && errno != ENOTSUP) return false;
    if (!CopyNew(from, to)) return false;
  }
  ::unlink(from.c_str());
  return true;
}

}  // namespace

std::string PlainName(std::string_view name) {
  const std::size_t cut = name.find_last_of("/\\:");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  // Checked after the cut, since "a/.." leaves ".." and "dir/" leaves nothing.
  if (name.empty() || name == "." || name == ".." || name.size() > kNameLimit) return "";
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "";
  }
  return std::string(name);
}

std::string FindName(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return "";
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    if (SameIgnoringCase(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::string MoveInto(const std::string& from, const std::string& folder, const std::string& name, Clash clash,
                     std::string* error) {
  struct stat st {};
  // lstat looks at a symbolic link itself, so a link is refused whatever it points to.
  if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "not a file";
    return "";
  }
  for (int n = 0; n <= (clash == Clash::kRename ? kRenames : 0); ++n) {
    const std::string candidate = n == 0 ? name : Renamed(name, n);
    if (!FindName(folder, candidate).empty()) continue;
    if (PlaceNew(from, folder + "/" + candidate)) return candidate;
    // EEXIST means the name appeared after FindName looked.
    if (errno != EEXIST) {
      *error = std::strerror(errno);
      return "";
    }
  }
  *error = clash == Clash::kRefuse ? "a file of that name is there already" : "no free name";
  return "";
}

}  // namespace glidebar::player
