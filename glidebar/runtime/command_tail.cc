// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/command_tail.h"

#include "glidebar/runtime/messages.h"

namespace glidebar::runtime {

// Joins the host's arguments into one bounded string, checks separately whether that join would
// keep the words whole, and cleans the string; the sum in TailRefusal must count exactly what
// TailArea joins.
std::string TailArea(const std::vector<std::string>& arguments) {
  std::string area;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) area += ' ';
    area += arguments[i];
    if (area.size() >= kTailLimit) break;
  }
  if (area.size() > kTailLimit) area.resize(kTailLimit);
  return area;
}

std::uint16_t TailRefusal(const std::vector<std::string>& arguments) {
  std::size_t length = 0;
  for (const std::string& word : arguments) {
    if (word.find(' ') != std::string::npos) return err::kBadFileName;
    length += word.size();
  }
  // One blank stands between neighbours: words of 60, 60 and 4 letters make 124 + 2 = 126, which
  // passes. The empty list is kept out because size() - 1 would wrap around.
  if (!arguments.empty()) length += arguments.size() - 1;
  return length > kTailLimit ? err::kIllegalFunctionCall : 0;
}

std::string COMMANDTAIL(std::string_view tail_area) {
  if (tail_area.size() > kTailLimit) tail_area = tail_area.substr(0, kTailLimit);
  std::size_t i = 0;
  while (i < tail_area.size() && tail_area[i] == ' ') ++i;
  std::string tail;
  for (; i < tail_area.size(); ++i) {
    char c = tail_area[i];
    if (c == '\r' || c == '\0') break;
    tail += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  return tail;
}

}  // namespace glidebar::runtime
