// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/messages.h"

#include <gtest/gtest.h>

#include <set>

namespace glidebar::runtime {
namespace {

// Checks the message table in two ways: by looking up sample numbers from several groups, gaps
// included, and by walking the whole table to verify that numbers are unique, the counts are right
// and the end mark is last. Adding or removing an entry means changing the counts in the second
// test.
TEST(MessagesTest, ErrorTexts) {
  struct Case {
    std::uint16_t number;
    const char* text;
  };
  const Case kCases[] = {
      {2, "Syntax error"},
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {13, "Type mismatch"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {61, "Disk full"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {255, "Unprintable error"},
      {0x8007, "Hit any key to return to system"},
      {0x800C, " at address "},
      {0x9007, "Out of stack space"},
      {0x9802, "Out of memory"},
      {0x9804, "Far heap corrupt"},
      {0x9A00, "R6000\r\n- stack overflow\r\n"},
      {0x9AFF, "\r\nrun-time error "},
      // Numbers without an entry of their own.
      {1, "Unprintable error"},
      {8, "Unprintable error"},
      {60, "Unprintable error"},
      {77, "Unprintable error"},
      {254, "Unprintable error"},
      {0x9001, "Unprintable error"},
  };
  for (const Case& c : kCases) EXPECT_EQ(MESSAGETEXT(c.number), c.text) << c.number;
}

TEST(MessagesTest, TableHoldsEveryErrorOnceAndEndsWithTheMark) {
  std::span<const MessageEntry> table = MESSAGETABLE();
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.back().number, msg::kEndMark);
  std::set<std::uint16_t> seen;
  int errors = 0;
  for (const MessageEntry& e : table) {
    // A repeated number would leave its second text out of reach, since the lookup returns the
    // first match.
    EXPECT_TRUE(seen.insert(e.number).second) << e.number;
    if ((e.number >> 8) == 0x10) ++errors;
  }
  EXPECT_EQ(errors, 44);  // 43 error texts and "Unprintable error"
  // The 44 entries of group 0x10, 30 from the other groups and the end mark.
  EXPECT_EQ(seen.size(), 75u);
}

}  // namespace
}  // namespace glidebar::runtime
