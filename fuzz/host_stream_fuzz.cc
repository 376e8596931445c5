// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes from a board: the host stream never crashes, and cut into the
// pieces the input's first byte chooses it draws the same screen and gives
// the same replies as when the bytes come whole; a difference aborts. The
// host's queries are answered too (text variables at a fixed time, no
// icon folder, nobody to ask).
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "player/rip/terminal.h"
#include "player/view/host_queries.h"
#include "player/view/host_stream.h"
#include "player/view/text_variables.h"

using namespace glidebar::player;

namespace {

struct Fed {
  std::vector<std::uint8_t> pixels;
  std::string replies;
};

Fed Feed(std::string_view bytes, std::size_t piece) {
  HostQueries* queries = nullptr;
  TerminalOptions options;
  options.on_command = [&queries](const RipCommand& command) { queries->Command(command); };
  Terminal terminal(options);
  Fed fed;
  TextVariableHost host;
  host.now = [] { return std::time_t{1700000000}; };
  TextVariables variables(terminal, host);
  HostQueries answers(terminal, variables, [&fed](std::string_view r) { fed.replies += r; });
  queries = &answers;
  HostStream stream(terminal, [&fed](std::string_view r) { fed.replies += r; });
  for (std::size_t i = 0; i < bytes.size(); i += piece) stream.Feed(bytes.substr(i, piece));
  stream.Finish();
  fed.pixels = terminal.screen().pixels();
  return fed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Fed whole = Feed(bytes, bytes.size() + 1);
  const Fed cut = Feed(bytes, piece);
  if (whole.pixels != cut.pixels || whole.replies != cut.replies) std::abort();
  return 0;
}
