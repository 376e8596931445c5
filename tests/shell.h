// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers for commands run through the shell: a word quoted so the
// shell takes it as it is, and a command's standard output.
#ifndef GLIDEBAR_TESTS_SHELL_H_
#define GLIDEBAR_TESTS_SHELL_H_

#include <cstdio>
#include <string>

namespace glidebar::testing {

// `s` in single quotes, each quote in it closed, escaped and reopened.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// What `command`, run by the shell, writes on standard output; empty when
// it cannot be started.
inline std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  ::pclose(p);
  return out;
}

}  // namespace glidebar::testing

#endif  // GLIDEBAR_TESTS_SHELL_H_
