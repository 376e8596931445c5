// SPDX-License-Identifier: GPL-3.0-or-later
// Where a name on ripview's command line calls: a file to play, as ever,
// or a board named by a URL (scheme://...). A name is a URL when it starts
// with a scheme of letters, digits, "+", "-" or "." and "://"; every other
// name is a file, whatever it holds.
#ifndef GLIDEBAR_PLAYER_LINE_ADDRESS_H_
#define GLIDEBAR_PLAYER_LINE_ADDRESS_H_

#include <optional>
#include <string>

namespace glidebar::player {

struct BoardAddress {
  enum class Kind { kRaw, kTelnet, kSsh, kProgram };
  Kind kind = Kind::kRaw;
  std::string host;     // without the brackets of an IPv6 address
  std::string port;     // as given; the scheme's own when none is
  std::string user;     // ssh:// only; "" for none
  std::string command;  // kProgram: the shell command line
  std::string name;     // as the user named it, for the status line
};

// True when `name` has the form of a URL (and so is not a file).
bool IsUrl(const std::string& name);

// The board a URL names; nullopt, with the one line that says why in
// `error`, when the scheme is not one ripview knows or the host or port is
// missing or malformed. raw:// needs a port; telnet:// defaults to 23 and
// ssh:// to 22.
std::optional<BoardAddress> ParseBoardUrl(const std::string& url, std::string* error);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_LINE_ADDRESS_H_
