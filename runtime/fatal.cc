/*
 * Ends a run by throwing RunEnded, after a normal stop, a reported error or a low-level fault.
 * ENDRUN and FATALERROR set the error number first, since FinishRun reads it to choose the
 * remaining steps; LOWLEVELFAULT skips all steps.
 */
#include "runtime/fatal.h"

#include <string>
#include <string_view>

#include "runtime/console.h"
#include "runtime/messages.h"

namespace glidebar::runtime {
namespace {

constexpr std::string_view kModuleName = "GLIDEBA2";

void AppendHex4(std::string& out, std::uint16_t v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
}

// Steps 3 and 4 of the normal end, shared by ENDRUN and FATALERROR.
[[noreturn]] void FinishRun(RunState& run) {
  // Both callers have already run close_steps once, so a close step must bear a second run.
  // Startup errors skip this second round and the final steps.
  if (run.error_number < msg::kStartupFirst) {
    RunEndSteps(run, run.close_steps);
    RunEndSteps(run, run.final_steps);
  }
  throw RunEnded{0};
}

}  // namespace

ErrorAddress ERRORADDRESS(const CallSite& where) {
  // Only the base name counts, so the value does not depend on where the
  // tree was built.
  std::string_view file = where.file_name();
  std::size_t slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  // This is 32-bit FNV-1a; the return folds its upper half into the lower to get 16 bits. The
  // segment thus stands for the file and the offset for the line.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
  return ErrorAddress{static_cast<std::uint16_t>(hash ^ (hash >> 16)),
                      static_cast<std::uint16_t>(where.line())};
}

void RunEndSteps(RunState& run, const std::vector<EndStep>& steps) {
  // A step must not add to the list it runs from, as growth could invalidate this loop.
  for (EndStep step : steps) step(run);
}

void FATALERROR(RunState& run, std::uint16_t number,
                const CallSite& where) {
  run.error_number = number;
  run.error_address = ERRORADDRESS(where);
  std::string report = "\r\n";
  report += MESSAGETEXT(number);
  if (number < msg::kStartupFirst) {
    if (number < msg::kNoLineNumber) report += MESSAGETEXT(msg::kIn);
    report += MESSAGETEXT(msg::kModule);
    report += kModuleName;
    report += MESSAGETEXT(msg::kAtAddress);
    AppendHex4(report, run.error_address.segment);
    report += ':';
    AppendHex4(report, run.error_address.offset);
  }
  report += "\r\n";
  ConsoleWrite(run, report);
  RunEndSteps(run, run.close_steps);
  FinishRun(run);
}

void ENDRUN(RunState& run) {
  run.error_number = 0;
  RunEndSteps(run, run.close_steps);
  FinishRun(run);
}

void LOWLEVELFAULT(RunState& run, std::uint8_t k) {
  std::string report(MESSAGETEXT(msg::kLowLevelFaultPrefix));
  // The fault code fills the low byte: k = 3 asks for message 0x9A03.
  report += MESSAGETEXT(static_cast<std::uint16_t>(0x9A00 | k));
  ConsoleWrite(run, report);
  throw RunEnded{255};
}

}  // namespace glidebar::runtime
