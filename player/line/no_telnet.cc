// SPDX-License-Identifier: GPL-3.0-or-later
// A build without libtelnet: no telnet connections.
#include "player/line/connection.h"

namespace glidebar::player {

bool HasTelnet() { return false; }

std::unique_ptr<Connection> ConnectTelnet(const std::string&, const std::string&, double, int, int,
                                          std::string* error) {
  *error = "this build has no telnet connection (libtelnet-dev was missing): ripview calls raw://HOST:PORT and --exec";
  return nullptr;
}

}  // namespace glidebar::player
