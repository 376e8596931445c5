// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/line/capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glidebar::player {

// Hands bytes straight to the kernel through a descriptor it owns, with no buffer of its own, and
// the first write error stops all later writes.
std::unique_ptr<Capture> Capture::Open(const std::string& path, std::string* error, bool replace) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | (replace ? O_TRUNC : O_EXCL) | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<Capture>(new Capture(fd));
}

Capture::~Capture() {
  if (fd_ >= 0) ::close(fd_);
}

bool Capture::Write(std::string_view bytes) {
  while (!bytes.empty() && error_.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = std::strerror(errno);
      break;
    }
    // A write may take only part of the bytes: 3 of 8 taken leaves 5 for the next turn.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return error_.empty();
}

}  // namespace glidebar::player
