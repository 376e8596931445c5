// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/driver/driver.h"

#include <new>

#include "glidebar/launch/viewer.h"
#include "glidebar/runtime/channel.h"
#include "glidebar/runtime/command_tail.h"
#include "glidebar/runtime/console.h"
#include "glidebar/runtime/fatal.h"
#include "glidebar/runtime/messages.h"
#include "glidebar/runtime/number.h"
#include "glidebar/runtime/text.h"
#include "glidebar/script/crawl.h"

namespace glidebar::driver {

using namespace runtime;

Words SplitWords(std::string_view tail) {
  Words words;
  for (char c : tail) {
    if (c == ' ') {
      // Counts on past the last slot, so the bound below is what keeps a long tail inside the
      // array: twelve words bring WORDCOUNT to 12 while slot 10 is the last one filled.
      ++words.WORDCOUNT;
    } else if (words.WORDCOUNT < static_cast<long>(words.ARGWORD.size())) {
      words.ARGWORD[static_cast<std::size_t>(words.WORDCOUNT)] += c;
    }
  }
  return words;
}

void RunTool(RunState& run) {
  const Words words = MakeText(run, [&] { return SplitWords(COMMANDTAIL(TailArea(run.arguments))); });
  const auto& ARGWORD = words.ARGWORD;
  // The count comes from blanks, so four words and a trailing blank give 5 and pass, with an empty
  // fifth word.
  if (words.WORDCOUNT < 5) {
    PRINTLINE(run, kUsageLine);
    ENDRUN(run);
  }
  // Nothing is touched for words that the tail would split or cut.
  if (std::uint16_t refused = TailRefusal(run.arguments)) FATALERROR(run, refused);
  // Both numbers are read before any file is opened, so a bad one ends the run without creating
  // the script.
  float DISPLAYROW = StoreSingle(run, WORDVALUE(run, ARGWORD[3]));
  float SPEED = StoreSingle(run, WORDVALUE(run, ARGWORD[4]));
  if (SPEED < 1) SPEED = 1;
  if (SPEED > 20) SPEED = 20;
  if (DISPLAYROW < 2) DISPLAYROW = 2;
  if (DISPLAYROW > 33) DISPLAYROW = 33;

  // Each step is computed in double and rounded to float at its store. Row 20 gives 200, with the
  // band from 190 to 210; the clamps above keep the text row within 20 to 330.
  const float TEXTY = static_cast<float>(static_cast<double>(DISPLAYROW) * 10.0);
  const float BANDTOP = static_cast<float>(static_cast<double>(TEXTY) + -10.0);
  const float BANDBOTTOM = static_cast<float>(static_cast<double>(TEXTY) + 10.0);
  const script::Band band = MakeText(run, [&] { return script::MakeBand(TEXTY, BANDTOP, BANDBOTTOM); });

  // The script gets its first two lines before the text is opened, so a missing text file leaves a
  // two-line script behind.
  OPENCHANNEL(run, "o", kScriptChannel, ARGWORD[2], kDefaultRecordLength);
  WRITELINE(run, kScriptChannel, script::kFormFeedLine);
  const std::string opening = MakeText(run, [&] { return script::OpeningLine(band); });
  WRITELINE(run, kScriptChannel, opening);
  OPENCHANNEL(run, "I", kTextChannel, ARGWORD[1], kDefaultRecordLength);
  script::LINELOOP(run, band, SPEED, kScriptChannel, kTextChannel);
  CLOSECHANNEL(run, kTextChannel);
  WRITELINE(run, kScriptChannel, script::kClosingLine);
  CLOSECHANNEL(run, kScriptChannel);
  // Both channels are closed by now, so the viewer is given a finished script.
  launch::RUNCOMMAND(run, ARGWORD[5], ARGWORD[2]);
  ENDRUN(run);
}

namespace {

// Runs `body` until the run ends and gives the exit status. Memory that
// runs out where no service reports it ends the run with 7 "Out of memory",
// never with an abort.
template <class Body>
int Guarded(RunState& run, Body&& body) {
  try {
    // The inner try is needed because FATALERROR ends the run by throwing RunEnded, and a handler
    // beside the bad_alloc one would not catch what that one throws.
    try {
      body();
    } catch (const std::bad_alloc&) {
      FATALERROR(run, err::kOutOfMemory);
    }
  } catch (const RunEnded& end) {
    return end.status;
  }
  return 0;  // not reached: every run ends through RunEnded
}

// Copies the process's words and environment into the run.
void TakeProcessWords(RunState& run, int argc, const char* const* argv, const char* const* envp,
                      const CallSite& where = CallSite::current()) {
  try {
    for (int i = 1; i < argc; ++i) run.arguments.emplace_back(argv[i]);
    for (const char* const* e = envp; e != nullptr && *e != nullptr; ++e) run.environment.emplace_back(*e);
  } catch (const std::bad_alloc&) {
    // Gives back the strings copied so far before the report is made.
    run.arguments.clear();
    run.environment.clear();
    FATALERROR(run, err::kOutOfMemory, where);
  }
}

}  // namespace

int Main(RunState& run) {
  return Guarded(run, [&] {
    START(run);
    RunTool(run);
  });
}

int Main(RunState& run, int argc, const char* const* argv, const char* const* envp) {
  return Guarded(run, [&] {
    // Copied inside the guard, so that running out of memory here still becomes an exit status.
    TakeProcessWords(run, argc, argv, envp);
    START(run);
    RunTool(run);
  });
}

}  // namespace glidebar::driver
