// Text values: 8-bit characters with an explicit length of at most 32,767.
#ifndef GLIDEBAR_RUNTIME_TEXT_H_
#define GLIDEBAR_RUNTIME_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/call_site.h"
#include "runtime/run.h"

namespace glidebar::runtime {

inline constexpr std::size_t kTextLimit = 32767;

// Appends `tail` to `text`; a result longer than the text limit raises 5
// "Illegal function call", and running out of memory 14 "Out of string
// space".
void JoinText(RunState& run, std::string& text, std::string_view tail,
              const CallSite& where = CallSite::current());

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_TEXT_H_
