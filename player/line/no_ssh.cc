// SPDX-License-Identifier: GPL-3.0-or-later
// A build without libssh: no SSH connections.
#include "player/line/connection.h"
#include "player/line/ssh.h"

namespace glidebar::player {

bool HasSsh() { return false; }

std::unique_ptr<Connection> ConnectSsh(const std::string&, const std::string&, const SshOptions&, std::string* error) {
  *error = std::string("this build has no SSH connection (libssh-dev was missing): ripview calls raw://HOST:PORT") +
           (HasTelnet() ? ", telnet://HOST[:PORT]" : "") + " and --exec";
  return nullptr;
}

}  // namespace glidebar::player
