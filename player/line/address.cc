// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/line/address.h"

#include <cctype>

namespace glidebar::player {
namespace {

// Tells URLs from file names and takes a board's URL apart. IsUrl has to come first, as
// ParseBoardUrl relies on "://" being there. ParseBoardUrl cuts off the scheme and, for ssh, the
// user, then HostAndPort fills in host and port from the rest. A port still empty after that gets
// the scheme's default, or is refused for raw. Each refusal writes its reason through `error`,
// which must not be null.
bool SchemeCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// A port of 1 to 65535 in decimal digits.
bool GoodPort(const std::string& port) {
  // Five digits at most and nothing but digits means std::stol can neither overflow nor throw, nor
  // accept a sign or a space.
  if (port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (c < '0' || c > '9') return false;
  const long n = std::stol(port);
  return n >= 1 && n <= 65535;
}

// Splits "HOST[:PORT]" (HOST may be "[v6]") into `a`; false when it is
// out of shape.
bool HostAndPort(std::string rest, BoardAddress& a, std::string* error) {
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  std::size_t colon = std::string::npos;
  if (!rest.empty() && rest[0] == '[') {
    // An IPv6 address has colons of its own, so the port's colon is looked for only after the
    // bracket. "[::1]:23" gives "::1" and "23".
    const std::size_t close = rest.find(']');
    if (close == std::string::npos) return *error = "an IPv6 address without its ']'", false;
    a.host = rest.substr(1, close - 1);
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != ':') return *error = "unexpected text after the host", false;
      colon = close + 1;
    }
  } else {
    colon = rest.rfind(':');
    a.host = rest.substr(0, colon);
  }
  if (colon != std::string::npos) a.port = rest.substr(colon + 1);
  if (a.host.empty()) return *error = "no host", false;
  // The cast keeps bytes above 127 from counting as negative, and so as control characters.
  for (char c : a.host)
    if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '@') return *error = "a host name out of shape", false;
  // Asks for the colon, not for a port: "h:" is refused, while "h" leaves the port empty for the
  // default.
  if (colon != std::string::npos && !GoodPort(a.port))
    return *error = "the port is not a number from 1 to 65535", false;
  return true;
}

}  // namespace

bool IsUrl(const std::string& name) {
  const std::size_t end = name.find("://");
  if (end == std::string::npos || end == 0) return false;
  if (std::isalpha(static_cast<unsigned char>(name[0])) == 0) return false;
  for (std::size_t i = 0; i < end; ++i)
    if (!SchemeCharacter(name[i])) return false;
  return true;
}

std::optional<BoardAddress> ParseBoardUrl(const std::string& url, std::string* error) {
  BoardAddress a;
  a.name = url;
  const std::size_t end = url.find("://");
  std::string scheme = url.substr(0, end);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string rest = url.substr(end + 3);
  if (scheme == "raw") {
    a.kind = BoardAddress::Kind::kRaw;
  } else if (scheme == "telnet") {
    a.kind = BoardAddress::Kind::kTelnet;
  } else if (scheme == "ssh") {
    a.kind = BoardAddress::Kind::kSsh;
    // The last '@' splits, so a user name may hold one: "a@b@h" is user "a@b" at host "h".
    if (const std::size_t at = rest.rfind('@'); at != std::string::npos) {
      a.user = rest.substr(0, at);
      rest = rest.substr(at + 1);
    }
  } else {
    *error = "not a board's address: ripview calls raw://, telnet:// and ssh://";
    return std::nullopt;
  }
  if (!HostAndPort(rest, a, error)) return std::nullopt;
  if (a.port.empty()) {
    if (a.kind == BoardAddress::Kind::kRaw) {
      *error = "raw:// needs a port: raw://HOST:PORT";
      return std::nullopt;
    }
    a.port = a.kind == BoardAddress::Kind::kTelnet ? "23" : "22";
  }
  return a;
}

}  // namespace glidebar::player
