// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/fatal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "glidebar/runtime/channel.h"
#include "tests/fake_run.h"
#include "tests/report.h"

namespace glidebar::runtime {
namespace {

using testing::ErrorOf;

// Drives the fatal reports and the normal end of a run against an in-memory host, then checks
// three results: the bytes on standard output, the error number left in the run state, and the
// exit status. The calls that never return are observed by catching RunEnded or through ErrorOf;
// STARTUPFAILURE returns its status instead. The fixture declares its host before its run state
// because the state is built on the host, and members are initialized in declaration order. Tests
// that need other terminal settings or clean output build their own host or state.
class FatalTest : public ::testing::Test {
 protected:
  void SetUp() override { START(run); }
  FakeOs os;
  RunState run{os, {}, {}};
};

TEST_F(FatalTest, ReportsWithTheLocation) {
  struct Case {
    std::uint16_t number;
    const char* text;
    int status;
  };
  // Numbers 1 and 8 have no text of their own, yet the exit status is still the number itself.
  // 0x9007 is above 0xFF, so ExitStatusOf turns it into 1.
  const Case kCases[] = {{53, "File not found", 53},
                         {1, "Unprintable error", 1},
                         {8, "Unprintable error", 8},
                         {0x9007, "Out of stack space", 1}};
  for (const Case& c : kCases) {
    FakeOs host;
    RunState r(host, {}, {});
    START(r);
    // No case expects -1, so a call that failed to throw RunEnded would show up here.
    int status = -1;
    try {
      FATALERROR(r, c.number);
    } catch (const RunEnded& end) {
      status = end.status;
    }
    EXPECT_EQ(status, c.status) << c.number;
    const std::optional<testing::LocatedReport> report = testing::ParseLocatedReport(host.stdout_bytes);
    ASSERT_TRUE(report) << host.stdout_bytes;
    EXPECT_EQ(report->text, c.text);
    EXPECT_EQ(r.error_number, c.number);
  }
}

TEST_F(FatalTest, StartUpFailureHasNoLocationAndNoPrompt) {
  os.stdin_terminal = os.stdout_terminal = true;
  RunState r(os, {}, {});
  START(r);
  int status = -1;
  try {
    // 0x9802 is not below kStartupFirst, so WriteReport leaves out module and address, and
    // FinishRun skips the second pass of close steps and the final steps.
    FATALERROR(r, 0x9802);
  } catch (const RunEnded& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(r.error_number, 0x9802);
  EXPECT_EQ(os.stdout_bytes, "\r\nOut of memory\r\n");
  EXPECT_EQ(os.keys_waited, 0);
  // The same start-up failure where there is no room to end the run by
  // throwing: the same bytes, the status returned.
  FakeOs host;
  host.stdin_terminal = host.stdout_terminal = true;
  // This state is deliberately used without START, as a failure during start-up would find it.
  RunState early(host, {}, {});
  EXPECT_EQ(STARTUPFAILURE(early, 0x9802), 1);
  EXPECT_EQ(host.stdout_bytes, "\r\nOut of memory\r\n");
  EXPECT_EQ(host.keys_waited, 0);
}

TEST_F(FatalTest, KeyPromptOnlyWhenBothEndsAreTheConsole) {
  struct Case {
    bool in_terminal, out_terminal;
    int keys;
  };
  const Case kCases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}, {false, false, 0}};
  for (const Case& c : kCases) {
    FakeOs host;
    host.stdin_terminal = c.in_terminal;
    host.stdout_terminal = c.out_terminal;
    RunState r(host, {}, {});
    START(r);
    ErrorOf(r, [&] { FATALERROR(r, 53); });
    EXPECT_EQ(host.keys_waited, c.keys) << c.in_terminal << c.out_terminal;
    // The first line end closes the report itself; the second leaves the blank line before the
    // prompt.
    bool prompted = host.stdout_bytes.ends_with("\r\n\r\nHit any key to return to system\r\n");
    EXPECT_EQ(prompted, c.keys == 1) << host.stdout_bytes;
  }
}

TEST_F(FatalTest, NormalEndShowsNothingAndPromptsNever) {
  os.stdin_terminal = os.stdout_terminal = true;
  RunState r(os, {}, {});
  START(r);
  int status = -1;
  try {
    ENDRUN(r);
  } catch (const RunEnded& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 0);
  // Even with both ends on a terminal, a normal end must leave the output empty, which also shows
  // that START writes nothing.
  EXPECT_EQ(os.stdout_bytes, "");
  EXPECT_EQ(os.keys_waited, 0);
}

TEST_F(FatalTest, EndStepsFlushWhatWasWrittenBeforeTheFailure) {
  ErrorOf(run, [&] {
    OPENCHANNEL(run, "O", 34, "OUT.RIP", -1);
    WRITELINE(run, 34, "KEPT");
    OPENCHANNEL(run, "I", 35, "MISSING.TXT", -1);
  });
  EXPECT_EQ(run.error_number, 53);
  // The program never closes channel 34, so the line reaches the file only through the end steps
  // that the failed open sets off.
  EXPECT_EQ(os.FileContent("/work/OUT.RIP"), "KEPT\r\n");
  EXPECT_EQ(os.OpenHandles(), 0);
}

TEST_F(FatalTest, FailureInsideTheEndStepsIsReportedAndTheRestStillCloses) {
  // The short lines wait in their buffers, so the first write to a file is channel 1's flush
  // during the end steps, not the WRITELINE call.
  os.fail_write_at = 1;
  os.fail_write_error = ENOSPC;
  ErrorOf(run, [&] {
    OPENCHANNEL(run, "O", 1, "A.RIP", -1);
    WRITELINE(run, 1, "LOST");
    OPENCHANNEL(run, "O", 2, "B.RIP", -1);
    WRITELINE(run, 2, "KEPT");
    FATALERROR(run, 53);
  });
  // The first report, then the disk-full report from flushing channel 1.
  std::string out = os.stdout_bytes;
  EXPECT_EQ(out.find("\r\nFile not found in "), 0u) << out;
  EXPECT_NE(out.find("\r\nDisk full in "), std::string::npos) << out;
  // The nested report overwrites the 53 with 61, and the close steps it runs again still get to
  // channel 2.
  EXPECT_EQ(run.error_number, 61);
  EXPECT_EQ(os.FileContent("/work/B.RIP"), "KEPT\r\n");
  EXPECT_EQ(os.OpenHandles(), 0);
}

TEST(ErrorAddressTest, NamesTheCallSiteTheSameWayEveryTime) {
  // The default argument is evaluated where the lambda is called, so each call of it yields its
  // own line and column.
  auto here = [](CallSite w = CallSite::current()) { return ERRORADDRESS(w); };
  ErrorAddress a = here();
  ErrorAddress b = here();
  const CallSite site = CallSite::current();
  EXPECT_NE(a.offset, b.offset);
  // The segment adds the column to the file hash, so this holds only while both calls above start
  // in the same column.
  EXPECT_EQ(a.segment, b.segment);  // the same file and column
  EXPECT_EQ(ERRORADDRESS(site).segment, ERRORADDRESS(site).segment);
  EXPECT_EQ(ERRORADDRESS(site).offset, ERRORADDRESS(site).offset);
  // Two calls on one line, as a conversion and the store of its result.
  ErrorAddress left = here(), right = here();
  EXPECT_EQ(left.offset, right.offset);
  // The line is equal for both calls, so only the column can tell them apart; they must stay on
  // one line of source.
  EXPECT_NE(left.segment, right.segment);
}

TEST(LowLevelFaultTest, ReportsTheCodeAndEndsWith255) {
  FakeOs os;
  RunState run(os, {}, {});
  START(run);
  int status = 0;
  try {
    LOWLEVELFAULT(run, 0);
  } catch (const RunEnded& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 255);
  // The text is message 0x9AFF followed by 0x9A00 | 0, with no module or address.
  EXPECT_EQ(os.stdout_bytes, "\r\nrun-time error R6000\r\n- stack overflow\r\n");
}

}  // namespace
}  // namespace glidebar::runtime
