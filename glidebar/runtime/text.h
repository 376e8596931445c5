// SPDX-License-Identifier: GPL-3.0-or-later
// Text values: 8-bit characters with an explicit length of at most 32,767.
#ifndef GLIDEBAR_RUNTIME_TEXT_H_
#define GLIDEBAR_RUNTIME_TEXT_H_

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

#include "glidebar/runtime/call_site.h"
#include "glidebar/runtime/run.h"

namespace glidebar::runtime {

inline constexpr std::size_t kTextLimit = 32767;

// The two ways a join fails: 5 "Illegal function call" for a text past the
// limit, 14 "Out of string space" when memory runs out.
[[noreturn]] void TextTooLong(RunState& run, const CallSite& where);
[[noreturn]] void OutOfStringSpace(RunState& run, const CallSite& where);

// Appends `tail` to `text`, raising TextTooLong or OutOfStringSpace. Inline,
// since line reading joins every byte this way.
inline void JoinText(RunState& run, std::string& text, std::string_view tail,
                     const CallSite& where = CallSite::current()) {
  if (text.size() + tail.size() > kTextLimit) TextTooLong(run, where);
  try {
    text.append(tail);
  } catch (const std::bad_alloc&) {
    OutOfStringSpace(run, where);
  }
}

// Runs `make`, an operation that builds texts, and gives its result;
// memory running out in it raises 14 "Out of string space".
template <class Make>
auto MakeText(RunState& run, Make&& make, const CallSite& where = CallSite::current()) -> decltype(make()) {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    OutOfStringSpace(run, where);
  }
}

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_TEXT_H_
