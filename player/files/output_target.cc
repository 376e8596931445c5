// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/files/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "player/files/folder.h"

namespace glidebar::player {
namespace {

FileId IdOf(const struct stat& st) { return FileId{st.st_dev, st.st_ino, "", S_ISCHR(st.st_mode)}; }

// A file not made yet: its folder and its name there.
std::optional<FileId> NewFileId(const std::string& path, std::string* error) {
  const std::string dir = FolderOf(path), base = BaseName(path);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    *error = std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = std::strerror(ENOTDIR);
    return std::nullopt;
  }
  return FileId{st.st_dev, st.st_ino, base.empty() ? "." : base, false};
}

// The file a symbolic link leads to, by a name that stays valid when the
// link is replaced; `path` itself when it leads nowhere yet.
std::string Followed(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

// Where a name that is not there yet is made: the name itself, or, for a
// symbolic link that leads to nothing yet, the end of its chain of links
// (each read from the link's own folder), so that the link stays a link.
std::optional<std::string> NewFilePath(const std::string& name, std::string* error) {
  std::string path = name;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (links == 40) {  // as the kernel counts: a loop, or a chain too long
      *error = std::strerror(ELOOP);
      return std::nullopt;
    }
    std::string to(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n < 0) {
      *error = std::strerror(errno);
      return std::nullopt;
    }
    to.resize(static_cast<std::size_t>(n));
    path = to.empty() || to[0] == '/' ? to : FolderOf(path) + "/" + to;
  }
}

}  // namespace

std::optional<FileId> IdOfDescriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return IdOf(st);
}

std::optional<OutputTarget> ResolveOutput(const std::string& name, std::string* error) {
  OutputTarget t;
  t.name = name;
  if (name == "-") {
    std::optional<FileId> id = IdOfDescriptor(1);
    if (!id) {
      *error = "standard output is closed";
      return std::nullopt;
    }
    t.in_place = true, t.fd = 1, t.id = *id;
    return t;
  }
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      *error = std::strerror(errno);
      return std::nullopt;
    }
    // Nothing there yet (or a link to nothing yet): a new file, made
    // where the name points.
    std::optional<std::string> path = NewFilePath(name, error);
    if (!path) return std::nullopt;
    t.path = *path;
    std::optional<FileId> id = NewFileId(t.path, error);
    if (!id) return std::nullopt;
    t.id = *id;
    return t;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = std::strerror(EISDIR);
    return std::nullopt;
  }
  t.id = IdOf(st);
  // The name may be standard output or error under another name
  // (/dev/stdout, or the file the shell redirected it to): written there.
  for (int fd : {1, 2}) {
    std::optional<FileId> std_id = IdOfDescriptor(fd);
    if (std_id && *std_id == t.id) {
      t.in_place = true, t.fd = fd;
      return t;
    }
  }
  if (!S_ISREG(st.st_mode)) {
    t.in_place = true;  // a device or a pipe: opened and written as it is
    return t;
  }
  t.path = Followed(name);
  t.mode = static_cast<int>(st.st_mode & 07777);
  return t;
}

bool Clash(const FileId& a, const FileId& b) { return a == b && !a.char_device; }

}  // namespace glidebar::player
