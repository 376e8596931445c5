// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the end of a file: the SAUCE reader never reads out of
// bounds, keeps the same end whatever pieces the bytes come in, and what it
// gives back is text safe to print (no control characters) and a real date.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "player/rip/sauce.h"

using namespace glidebar::player;

namespace {

void Printable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  SauceTail whole, pieces;
  whole.Feed(file);
  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 61;
  for (std::size_t i = 0; i < size; i += piece) pieces.Feed(file.substr(i, piece));
  const ScriptEnd end = whole.End();
  if (end.size != size || end.tail != pieces.End().tail || end.end_mark != pieces.End().end_mark) std::abort();
  const SauceReading r = ReadSauce(end);
  Printable(r.warning);
  if (!r.sauce) return 0;
  if (file.size() < kSauceSize || file.substr(file.size() - kSauceSize, 7) != "SAUCE00") std::abort();
  for (const std::string* text : {&r.sauce->title, &r.sauce->author, &r.sauce->group}) Printable(*text);
  for (const std::string& line : r.sauce->comments) Printable(line);
  if (r.sauce->comments.size() > static_cast<std::size_t>(kMaxCommentLines)) std::abort();
  if (r.sauce->date &&
      (r.sauce->date->month < 1 || r.sauce->date->month > 12 || r.sauce->date->day < 1 || r.sauce->date->day > 31))
    std::abort();
  return 0;
}
