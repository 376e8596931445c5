// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a script: logical lines cut into the parts a terminal carries
// out as they arrive, and commands whose arguments run short (a short last
// argument is read with the digits that are there, a command missing more
// than that is dropped).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "player/rip/parse.h"

#include "tests/play.h"

namespace glidebar::player {
namespace {

using testing::Play;

TEST(ShortArgumentTest, LastArgumentTakesTheDigitsThereAre) {
  const testing::PixelCase kCases[] = {
      {"one-digit colour", "!|cA|L00000A00\r\n", {{5, 0, 10}}},
      {"one-digit colour F", "!|cF|c0E|cF|L00000A00\r\n", {{5, 0, 15}}},
      {"one-digit fill colour", "!|S017|B00000505\r\n", {{3, 3, 7}}},
      {"one-digit fill colour, then more commands", "!|S014|B00000505|c02|L0A0A0K0A\r\n", {{3, 3, 4}, {15, 10, 2}}},
      {"one-digit last coordinate", "!|L00000A5\r\n", {{0, 0, 15}, {10, 5, 15}, {10, 0, 0}}},
      {"one-digit thickness", "!|=0000003|L0A0A1E0A\r\n", {{15, 11, 15}, {15, 12, 0}}},
      {"one-digit last point", "!|c0C|l0200000A5\r\n", {{10, 5, 12}, {0, 0, 12}}},
      // Whole arguments missing: the command does nothing.
      {"colour with no digits", "!|c0E|c|L00000A00\r\n", {{5, 0, 14}}},
      {"line missing a coordinate", "!|L00000A|X0505\r\n", {{10, 0, 0}, {5, 5, 15}}},
      {"fill style missing its colour", "!|S0104|S01|B00000505\r\n", {{3, 3, 4}}},
      {"bar short in two places", "!|S0104|B00001\r\n", {{0, 0, 0}, {1, 1, 0}}},
      {"bad digit in a short argument", "!|c0E|c-|L00000A00\r\n", {{5, 0, 14}}},
  };
  for (const testing::PixelCase& c : kCases) testing::ExpectPixels(Play(c.script)->screen, c);
}

// A part as "[text]@bytes": "[" when it starts its line, "]" when it
// ends it.
std::string Shown(const LinePart& part) {
  return (part.first ? "[" : "") + std::string(part.text) + (part.last ? "]" : "") + "@" + std::to_string(part.bytes);
}

// The parts of `script` fed in pieces of `piece` bytes (0: at once).
std::vector<std::string> Parts(std::string_view script, std::size_t piece) {
  std::vector<std::string> parts;
  LineSplitter lines([&](const LinePart& part) { parts.push_back(Shown(part)); });
  if (piece == 0) piece = script.size();
  for (std::size_t i = 0; i < script.size(); i += piece) lines.Feed(script.substr(i, piece));
  lines.Finish();
  return parts;
}

// A line of commands continued with backslashes is handed on as each of
// its physical lines completes commands, whatever pieces the bytes come
// in; lines of text, and lines not continued, whole, as the whole-line
// reader has them.
// Where a line's commands start; CRs before a "!" keep it at the line's
// start, as boards send it ("\r\r!|1K" after text), text before it does not.
TEST(CommandsStartTest, WhereCommandsStart) {
  constexpr std::size_t kText = std::string_view::npos;
  const struct {
    std::string_view line;
    std::size_t start;
  } kCases[] = {
      {"!|c0E", 1},
      {"\r\r!|1K", 3},
      {"\r!", kText},
      {"a\r!|c0E", kText},
      {" !|c0E", kText},
      {"!c0E", kText},
      {"ab\x01|c0E", 3},
      {"\x02x\x01|c", kText},
      {"\r", kText},
      {"", kText},
      // Sequences put no text on the line; a "!" that ends one is no start.
      {"\x1b[2J\x1b[1;1H\x1b[0;1;34;40m\r\r!|w0", 25},
      {"\x1b[1;31mX\r!|c0E", kText},
      {"\x1b[0!|c0E", kText},
      {"\x1b[1;3\r!|c0E", 7},
      {"\x1b(B!|c0E", 4},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(CommandsStart(c.line), c.start) << ::testing::PrintToString(std::string(c.line));
}

TEST(LineSplitterTest, ContinuedCommandsComeInParts) {
  const struct {
    const char* name;
    std::string script;
    std::vector<std::string> parts;
  } kCases[] = {
      {"a line not continued", "!|X0000|X0101\r\n", {"[!|X0000|X0101]@15"}},
      {"commands ending at each join", "!|X0000\\\r\n|X0101\\\r\n|X0202\r\n", {"[!|X0000@10", "|X0101@9", "|X0202]@8"}},
      {"a command split in its arguments",
       "!|L0000\\\r\n0A00|X0101\\\r\n0202\r\n",
       {"[!|L00000A00@23", "|X01010202]@6"}},
      {"an escaped bar before the join", "!|@0000a\\|\\\r\n|X0101\r\n", {"[!|@0000a\\|@13", "|X0101]@8"}},
      {"an escaped bar is no command's start", "!|@0000a\\|b\\\r\nc|X0101\r\n", {"[!|@0000a\\|bc|X0101]@23"}},
      {"an escaped backslash is no join", "!|@0000a\\\\\r\n!|X0101\r\n", {"[!|@0000a\\\\]@12", "[!|X0101]@9"}},
      {"an escaped backslash, then a join", "!|@0000a\\\\\\\r\n|X0101\r\n", {"[!|@0000a\\\\@13", "|X0101]@8"}},
      {"text is whole", "hello \\\r\n|world\r\n", {"[hello |world]@17"}},
      {"commands after a Ctrl-A", "ab\x01|X0000\\\r\n|X0101\r\n", {"[ab\x01|X0000@12", "|X0101]@8"}},
      {"one command over three lines", "!|@0000ab\\\r\ncd\\\r\n|ef\r\n", {"[!|@0000abcd@17", "|ef]@5"}},
      {"a join at the script's end", "!|X0000|X0101\\\r\n", {"[!|X0000|X0101]@16"}},
      {"a join before the Ctrl-Z", "!|X0000\\\r\n|X0101\\\r\n\x1A|X0202\r\n", {"[!|X0000@10", "|X0101]@9"}},
  };
  for (const auto& c : kCases) {
    for (const std::size_t piece : {0, 1, 7}) {
      EXPECT_EQ(Parts(c.script, piece), c.parts) << c.name << ", in pieces of " << piece;
    }
    // The parts joined are the line the whole-line reader hands on.
    std::string whole, joined;
    std::size_t whole_bytes = 0, joined_bytes = 0;
    LineSplitter lines([&](std::string_view line, std::size_t bytes) { whole += line, whole_bytes += bytes; });
    LineSplitter parts([&](const LinePart& part) { joined += part.text, joined_bytes += part.bytes; });
    for (LineSplitter* s : {&lines, &parts}) {
      s->Feed(c.script);
      s->Finish();
    }
    EXPECT_EQ(joined, whole) << c.name;
    EXPECT_EQ(joined_bytes, whole_bytes) << c.name;
  }
}

// The commands of a line under way that a "|" has followed are handed on
// before the line ends, whatever pieces the bytes come in: never inside an
// escape, and never text; the line's end hands on the rest, and the parts
// joined are the line the whole-line reader hands on.
TEST(LineSplitterTest, PassArrivedHandsOnWhatIsComplete) {
  const struct {
    const char* name;
    std::string before_end;  // fed, with no line end yet
    std::string passed;      // the parts joined, before the end
  } kCases[] = {
      {"a query and the scene's ends",
       "!|1\x1b"
       "0000((*Sex?::m@Male,f@Female))|#|#|#",
       "!|1\x1b"
       "0000((*Sex?::m@Male,f@Female))|#|#"},
      {"an escaped bar", "!|@0000a\\|b|#", "!|@0000a\\|b"},
      {"one command, not yet followed", "!|c0E", ""},
      {"an escaped backslash before a bar", "!|@0000a\\\\|#", "!|@0000a\\\\"},
      {"a command over a join", "!|c0E|L00\\\r\n0000|B00", "!|c0E|L000000"},
      {"a join before the line's second bar", "!|c0\\\r\nE|L00", "!|c0E"},
      {"text", "ab|cd|ef", ""},
  };
  for (const auto& c : kCases) {
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
      std::string joined, whole, first;
      bool ended = false;
      LineSplitter parts([&](const LinePart& part) {
        if (part.first) first = part.text;
        joined += part.text;
        ended = part.last;
      });
      const std::size_t step = piece == 0 ? c.before_end.size() : piece;
      for (std::size_t i = 0; i < c.before_end.size(); i += step) {
        parts.Feed(std::string_view(c.before_end).substr(i, step));
        parts.PassArrived();
      }
      EXPECT_EQ(joined, c.passed) << c.name << ", in pieces of " << piece;
      EXPECT_FALSE(ended) << c.name;
      parts.Feed("\r\n");
      LineSplitter lines([&](std::string_view line, std::size_t) { whole += line; });
      lines.Feed(c.before_end + "\r\n");
      EXPECT_TRUE(ended) << c.name << ", in pieces of " << piece;
      EXPECT_GT(first.size(), 2u) << c.name << ", in pieces of " << piece << ": a part holds whole commands";
      EXPECT_EQ(joined, whole) << c.name << ", in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace glidebar::player
