// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/rip/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glidebar::player {

// Holds the descriptor of one script, whether a path or standard input, and reads it in pieces;
// standard input is descriptor 0, which the destructor leaves open.
ScriptFile::~ScriptFile() {
  if (fd_ > 0) ::close(fd_);
}

bool ScriptFile::Open(const std::string& name, std::string* error) {
  fd_ = name == "-" ? 0 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = std::strerror(EISDIR);
    return false;
  }
  id_ = FileId{st.st_dev, st.st_ino, "", S_ISCHR(st.st_mode)};
  size_ = S_ISREG(st.st_mode) ? static_cast<long>(st.st_size) : 0;
  return true;
}

long ScriptFile::Read(char* buf, std::size_t size) {
  // A signal can interrupt the read before a byte arrives; that is tried again, not reported as an
  // error.
  for (;;) {
    const ssize_t n = ::read(fd_, buf, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

}  // namespace glidebar::player
