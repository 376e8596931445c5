// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/fatal.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "glidebar/runtime/console.h"
#include "glidebar/runtime/messages.h"
#include "glidebar/runtime/reserve.h"

namespace glidebar::runtime {
namespace {

constexpr std::string_view kModuleName = "GLIDEBA2";

// A report line built without taking memory, since running out of it is
// one of the things reported.
class Report {
 public:
  void Add(std::string_view text) {
    std::size_t n = std::min(text.size(), sizeof bytes_ - size_);
    std::memcpy(bytes_ + size_, text.data(), n);
    size_ += n;
  }
  void AddHex4(std::uint16_t v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) Add(std::string_view(&kHex[(v >> shift) & 0xF], 1));
  }
  std::string_view bytes() const { return std::string_view(bytes_, size_); }

 private:
  char bytes_[256];  // the longest report is under 100 bytes
  std::size_t size_ = 0;
};

// The last of a run's end, shared by ENDRUN and FATALERROR: past the
// start-up, the close steps again and the final steps; then the exit status.
[[noreturn]] void FinishRun(RunState& run) {
  if (run.error_number < msg::kStartupFirst) {
    RunEndSteps(run, run.close_steps);
    RunEndSteps(run, run.final_steps);
  }
  throw RunEnded{ExitStatusOf(run.error_number)};
}

// FATALERROR's report: the line on the console, and the error number and
// address the run keeps.
void WriteReport(RunState& run, std::uint16_t number, const CallSite& where) {
  run.error_number = number;
  run.error_address = ERRORADDRESS(where);
  Report report;
  report.Add("\r\n");
  report.Add(MESSAGETEXT(number));
  if (number < msg::kStartupFirst) {
    if (number < msg::kNoLineNumber) report.Add(MESSAGETEXT(msg::kIn));
    report.Add(MESSAGETEXT(msg::kModule));
    report.Add(kModuleName);
    report.Add(MESSAGETEXT(msg::kAtAddress));
    report.AddHex4(run.error_address.segment);
    report.Add(":");
    report.AddHex4(run.error_address.offset);
  }
  report.Add("\r\n");
  ConsoleWrite(run, report.bytes());
}

}  // namespace

ErrorAddress ERRORADDRESS(const CallSite& where) {
  // Only the base name counts, so the value does not depend on where the
  // tree was built.
  std::string_view file = where.file_name();
  std::size_t slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
  const std::uint32_t segment = (hash ^ (hash >> 16)) + where.column();
  return ErrorAddress{static_cast<std::uint16_t>(segment), static_cast<std::uint16_t>(where.line())};
}

int ExitStatusOf(std::uint16_t number) { return number <= 0xFF ? number : 1; }

void RunEndSteps(RunState& run, const std::vector<EndStep>& steps) {
  for (EndStep step : steps) step(run);
}

void FATALERROR(RunState& run, std::uint16_t number, const CallSite& where) {
  // The run ends from here on; what it takes to end it must be there.
  ReleaseMemoryReserve();
  WriteReport(run, number, where);
  RunEndSteps(run, run.close_steps);
  FinishRun(run);
}

int STARTUPFAILURE(RunState& run, std::uint16_t number, const CallSite& where) {
  WriteReport(run, number, where);
  RunEndSteps(run, run.close_steps);
  return ExitStatusOf(number);
}

void ENDRUN(RunState& run) {
  run.error_number = 0;
  RunEndSteps(run, run.close_steps);
  FinishRun(run);
}

void LOWLEVELFAULT(RunState& run, std::uint8_t k) {
  Report report;
  report.Add(MESSAGETEXT(msg::kLowLevelFaultPrefix));
  report.Add(MESSAGETEXT(static_cast<std::uint16_t>(0x9A00 | k)));
  ConsoleWrite(run, report.bytes());
  throw RunEnded{255};
}

}  // namespace glidebar::runtime
