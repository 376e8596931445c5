// SPDX-License-Identifier: GPL-3.0-or-later
// A call over SSH, through libssh: the board's host key checked against a
// known_hosts file before anything of the user's is sent, then the user
// logged in (the agent, the key named, the user's own keys, then a
// password or the server's questions), then a shell on a pseudo-terminal
// of the caller's size with TERM=ansi. What the user must answer (an
// unknown host key, a password, a key's passphrase) is asked through a
// function the caller gives, so the front end that shows the call asks it.
#ifndef GLIDEBAR_PLAYER_LINE_SSH_H_
#define GLIDEBAR_PLAYER_LINE_SSH_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "player/line/connection.h"

namespace glidebar::player {

// What is done with a host key known_hosts does not hold: ask the user,
// remember it without asking, or refuse the call.
enum class HostKeyCheck { kAsk, kAcceptNew, kYes };

struct SshOptions {
  std::string user;         // "" for the local user's name
  std::string known_hosts;  // the file of known host keys, read and added to
  HostKeyCheck check = HostKeyCheck::kAsk;
  std::string identity;  // a private key tried after the agent's; "" for none
  std::string ssh_dir;   // where the user's own keys are (~/.ssh)
  int columns = 80, rows = 43;
  double timeout = 15;  // for the connection and each step of the login
  // Asks the user `question`; the answer, or nullopt when the user
  // declined (Esc). A `secret` answer is not shown as it is typed; the
  // caller wipes it after use.
  std::function<std::optional<std::string>(const std::string& question, bool secret)> ask;
};

// True when this build makes SSH connections (libssh).
bool HasSsh();

// Connects to HOST:PORT as ConnectTcp does and opens a shell over SSH as
// `options` say. nullptr with one line in `error` when the connection
// cannot be made, the host key is refused (a changed key always is,
// before anything is sent), no way of logging in works, or this build has
// no SSH.
std::unique_ptr<Connection> ConnectSsh(const std::string& host, const std::string& port, const SshOptions& options,
                                       std::string* error);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_LINE_SSH_H_
