// SPDX-License-Identifier: GPL-3.0-or-later
// What the line's tests share: reading a connection until a text comes.
#ifndef GLIDEBAR_PLAYER_LINE_TEST_LINE_H_
#define GLIDEBAR_PLAYER_LINE_TEST_LINE_H_

#include <poll.h>

#include <chrono>
#include <string>

#include "player/line/connection.h"

namespace glidebar::player {

// Reads from `line` until `wanted` has come ("" for until it ends), it
// ends or `seconds` pass, sending what waits to go meanwhile; what came.
inline std::string ReadUntil(Connection& line, const std::string& wanted, double seconds) {
  std::string got;
  const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < stop && (wanted.empty() || got.find(wanted) == std::string::npos)) {
    char buffer[256];
    std::size_t n = 0;
    const Connection::Read r = line.ReadSome(buffer, sizeof buffer, &n);
    got.append(buffer, n);
    if (r == Connection::Read::kEnded || r == Connection::Read::kFailed) break;
    pollfd p{line.fd(), static_cast<short>(POLLIN | (line.wants_write() ? POLLOUT : 0)), 0};
    ::poll(&p, 1, 20);
    line.Flush();
  }
  return got;
}

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_LINE_TEST_LINE_H_
