/*
 * Carries one run from command tail to viewer: the tail is split into words, row and speed are
 * read and clamped, the script is written from the text file, and the viewer is started on it. One
 * RunState goes through all the steps. Main takes its status from the RunEnded it catches, so a
 * run has to finish by throwing one.
 */
#include "driver/driver.h"

#include "launch/viewer.h"
#include "runtime/channel.h"
#include "runtime/command_tail.h"
#include "runtime/console.h"
#include "runtime/fatal.h"
#include "runtime/number.h"
#include "script/crawl.h"

namespace glidebar::driver {

using namespace runtime;

Words SplitWords(std::string_view tail) {
  Words words;
  for (char c : tail) {
    if (c == ' ') {
      // Two blanks in a row leave an empty word that still counts; past the last slot the count
      // goes on.
      ++words.WORDCOUNT;
    } else if (words.WORDCOUNT < static_cast<long>(words.ARGWORD.size())) {
      words.ARGWORD[static_cast<std::size_t>(words.WORDCOUNT)] += c;
    }
  }
  return words;
}

void RunTool(RunState& run) {
  const Words words = SplitWords(COMMANDTAIL(TailArea(run.arguments)));
  const auto& ARGWORD = words.ARGWORD;
  if (words.WORDCOUNT < 5) {
    PRINTLINE(run, kUsageLine);
    ENDRUN(run);
  }
  // Both numbers are converted before a file is opened, so a bad one leaves no script behind.
  float DISPLAYROW = StoreSingle(run, WORDVALUE(run, ARGWORD[3]));
  float SPEED = StoreSingle(run, WORDVALUE(run, ARGWORD[4]));
  if (SPEED < 1) SPEED = 1;
  if (SPEED > 20) SPEED = 20;
  if (DISPLAYROW < 2) DISPLAYROW = 2;
  if (DISPLAYROW > 33) DISPLAYROW = 33;

  const float TEXTY = static_cast<float>(static_cast<double>(DISPLAYROW) * 10.0);
  const float BANDTOP = static_cast<float>(static_cast<double>(TEXTY) + -10.0);
  const float BANDBOTTOM = static_cast<float>(static_cast<double>(TEXTY) + 10.0);
  const script::Band band = script::MakeBand(TEXTY, BANDTOP, BANDBOTTOM);

  // The script is opened before the text, so a missing text file leaves these two lines in it.
  OPENCHANNEL(run, "o", kScriptChannel, ARGWORD[2], kDefaultRecordLength);
  WRITELINE(run, kScriptChannel, script::kFormFeedLine);
  WRITELINE(run, kScriptChannel, script::OpeningLine(band));
  OPENCHANNEL(run, "I", kTextChannel, ARGWORD[1], kDefaultRecordLength);
  script::LINELOOP(run, band, SPEED, kScriptChannel, kTextChannel);
  CLOSECHANNEL(run, kTextChannel);
  WRITELINE(run, kScriptChannel, script::kClosingLine);
  CLOSECHANNEL(run, kScriptChannel);
  launch::RUNCOMMAND(run, ARGWORD[5], ARGWORD[2]);
  ENDRUN(run);
}

int Main(RunState& run) {
  try {
    START(run);
    RunTool(run);
  } catch (const RunEnded& end) {
    return end.status;
  }
}

}  // namespace glidebar::driver
