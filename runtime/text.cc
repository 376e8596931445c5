#include "runtime/text.h"

#include <new>

#include "runtime/fatal.h"
#include "runtime/messages.h"

namespace glidebar::runtime {

void JoinText(RunState& run, std::string& text, std::string_view tail,
              const CallSite& where) {
  if (text.size() + tail.size() > kTextLimit)
    FATALERROR(run, err::kIllegalFunctionCall, where);
  try {
    text.append(tail);
  } catch (const std::bad_alloc&) {
    FATALERROR(run, err::kOutOfStringSpace, where);
  }
}

}  // namespace glidebar::runtime
