// SPDX-License-Identifier: GPL-3.0-or-later
// The host stream: each session below fed whole, one byte a read and in
// pieces of every size from 2 to 9 gives the same screen and the same
// replies; the screen is the one the file player draws from the same
// bytes (so a capture played by ripplay ends as the call did); the
// replies are exact; a line without end costs no memory.
#include "player/view/host_stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "player/rip/player.h"
#include "player/rip/terminal.h"
#include "tests/play.h"

namespace glidebar::player {
namespace {

struct Fed {
  std::vector<std::uint8_t> pixels;
  std::string replies;
  bool rip_on = true;
};

// Feeds `bytes` in pieces of `piece` bytes (0: whole), then hangs up.
Fed Feed(const std::string& bytes, std::size_t piece) {
  Terminal terminal;
  Fed fed;
  HostStream stream(terminal, [&fed](std::string_view r) { fed.replies += r; });
  if (piece == 0) piece = bytes.size() + 1;
  for (std::size_t i = 0; i < bytes.size(); i += piece) stream.Feed(std::string_view(bytes).substr(i, piece));
  stream.Finish();
  fed.pixels = terminal.screen().pixels();
  fed.rip_on = terminal.text_window().rip_enabled();
  return fed;
}

struct Session {
  const char* name;
  std::string bytes;
  std::string replies;  // exactly what the terminal owes the host
};

const Session kSessions[] = {
    {"version query, both forms", "\x1b[!\x1b[0!", "RIPSCRIP015400RIPSCRIP015400"},
    {"cursor position after text", "Hello\r\nWorld\x1b[6n", "\x1b[2;6R"},
    {"cursor position after a move and a LF alone", "\x1b[10;20Habc\nd\x1b[6n", "\x1b[11;2R"},
    {"cursor position at the right margin, after text and after a restore",
     "\x1b[1;80HX\x1b[6n\x1b[3;1HABC\b\b\b\b\x1b[6n\x1b[4;5H\x1b[s\x1b[10;10H\x1b[u\x1b[6n",
     "\x1b[1;80R\x1b[3;1R\x1b[4;5R"},
    {"device attributes and status", "\x1b[c\x1b[5n\x1b[0c", "\x1b[?1;0c\x1b[0n\x1b[?1;0c"},
    {"private and unknown sequences answer nothing", "\x1b[?6n\x1b[>c\x1b[7n\x1b[3!", ""},
    {"RIP commands between text", "Menu:\r\n!|c0E|L00000Z9Q\r\n!|B0A0A1E1E\r\nPick one: ", ""},
    {"a query after a command line", "!|c02|L0000ZZZZ\r\n\x1b[!", "RIPSCRIP015400"},
    {"Ctrl-A commands after text", "text \x01|c09|L0A0A5050\r\nmore\r\n", ""},
    {"a first Ctrl-A not followed by a bar makes the line text", "a\x01x\x01|c09|L0A0A5050\r\n", ""},
    {"a bang not at a line's start is text", "ab!|c09|L0A0A5050\r\n", ""},
    {"CRs before a bang leave it at the line's start", "\r\r!|c09|L0A0A5050\r\nab\r!|c0C|L0B0B6060\r\n", ""},
    {"colours and a clear screen before a bang leave it at the line's start",
     "\x1b[2J\x1b[1;1H\x1b[0;1;34;40m\r\r!|c09|L0A0A5050\r\n\x1b[1;31mX\r!|c0C|L0B0B6060\r\n", ""},
    {"a bang that ends a sequence starts no commands", "\x1b[0!|c09|L0A0A5050\r\n", "RIPSCRIP015400"},
    {"a continued line", "!|c0C|L0000\\\r\n5050|B1010\\\r\n2020\r\nafter\r\n", ""},
    {"RIP off is text, on again is commands", "\x1b[1!\r\n!|c0E|L00000Z9Q\r\n\x1b[2!\r\n!|c0A|L0Z000Z9Q\r\n", ""},
    {"colours, moves, erase, save and restore", "\x1b[1;33;44mX\x1b[s\x1b[5;5HY\x1b[u\x1b[KZ\x1b[2J\x1b[0mW", ""},
    {"ANSI music shows nothing",
     "\x1b[MFT225O3L8GL8GL8GL2E\x0e"
     "after\r\n",
     ""},
    {"a Ctrl-Z is passed over",
     "a\x1a"
     "b\r\n!|c0E\x1a|L00000Z9Q\r\n",
     ""},
    {"a last line without its end", "!|c0E|L00000Z9Q\r\nprompt: \r", ""},
};

TEST(HostStreamTest, SameScreenAndRepliesInAnyPieces) {
  for (const Session& s : kSessions) {
    const Fed whole = Feed(s.bytes, 0);
    EXPECT_EQ(whole.replies, s.replies) << s.name;
    for (std::size_t piece = 1; piece <= 9; ++piece) {
      const Fed cut = Feed(s.bytes, piece);
      EXPECT_EQ(cut.replies, s.replies) << s.name << ", pieces of " << piece;
      EXPECT_TRUE(cut.pixels == whole.pixels) << s.name << ", pieces of " << piece;
    }
  }
}

// What a capture of the session draws in ripplay: the file player on the
// same bytes (Ctrl-Z, which ends a file, left out).
TEST(HostStreamTest, DrawsWhatTheFilePlayerDraws) {
  for (const Session& s : kSessions) {
    std::string file;
    for (char c : s.bytes)
      if (c != '\x1a') file += c;
    const auto played = testing::Play(file);
    const Fed fed = Feed(s.bytes, 1);
    EXPECT_TRUE(fed.pixels == played->screen.pixels()) << s.name;
    EXPECT_EQ(fed.rip_on, played->terminal.text_window().rip_enabled()) << s.name;
  }
}

TEST(HostStreamTest, DrawsTextAsItArrives) {
  Terminal terminal;
  HostStream stream(terminal, [](std::string_view) {});
  const std::vector<std::uint8_t> blank = terminal.screen().pixels();
  stream.Feed("login: ");
  EXPECT_FALSE(terminal.screen().pixels() == blank) << "a prompt without a line end shows at once";
  EXPECT_EQ(terminal.text_window().column(), 7);
}

TEST(HostStreamTest, ReadsBlockModeRequests) {
  const struct {
    std::string command;
    bool block, upload;
    int protocol, file_type;
    std::string name;
  } kCases[] = {
      {"9\x1b"
       "00010000ICONFILE.ICN<>",
       true, false, 0, 1, "ICONFILE.ICN"},
      {"9\x1b"
       "01010000filename.icn<>",
       true, false, 1, 1, "filename.icn"},
      {"9\x1b"
       "06040000<>",
       true, false, 6, 4, ""},
      {"9\x1b"
       "17000000UP.ZIP<>",
       true, true, 7, 0, "UP.ZIP"},
      {"9\x1b"
       "07<>",
       true, false, 7, 0, ""},
      {"9\x1b"
       "07000000",
       false, false, 0, 0, ""},
      {"9\x1b"
       "<>",
       false, false, 0, 0, ""},
      {"1\x1b"
       "07000000<>",
       false, false, 0, 0, ""},
      {"9K07000000<>", false, false, 0, 0, ""},
  };
  for (const auto& c : kCases) {
    const std::optional<BlockMode> b = ParseBlockMode(c.command);
    ASSERT_EQ(b.has_value(), c.block) << c.command;
    if (!b) continue;
    EXPECT_EQ(b->upload, c.upload) << c.command;
    EXPECT_EQ(b->protocol, c.protocol) << c.command;
    EXPECT_EQ(b->file_type, c.file_type) << c.command;
    EXPECT_EQ(b->name, c.name) << c.command;
  }
}

// The feed stops at the line end of a block-mode command, in whatever
// pieces it comes; what follows is the transfer's, and the stream goes on
// as before once it is over. Only the last command of a line of commands
// enters block mode.
TEST(HostStreamTest, StopsAtBlockModeInAnyPieces) {
  const std::string kTransfer =
      "rz\r**\x18"
      "B00\n\x8a";
  const struct {
    const char* name;
    std::string before;
    bool block;
  } kCases[] = {
      {"after other commands, CR LF",
       "Menu\r\n!|c0E|L00000Z9Q|9\x1b"
       "07000000<>\r\n",
       true},
      {"CR alone",
       "!|9\x1b"
       "00010000ICONFILE.ICN<>\r",
       true},
      {"LF alone, after Ctrl-A",
       "text \x01|9\x1b"
       "05000000<>\n",
       true},
      {"not the line's last command",
       "!|9\x1b"
       "07000000<>|c0E\r\n",
       false},
      {"text",
       "9\x1b"
       "07000000<>\r\n",
       false},
      {"RIP off",
       "\x1b[1!\r\n!|9\x1b"
       "07000000<>\r\n",
       false},
  };
  for (const auto& c : kCases) {
    for (std::size_t piece = 1; piece <= c.before.size() + kTransfer.size(); ++piece) {
      Terminal terminal;
      std::string replies;
      HostStream stream(terminal, [&replies](std::string_view r) { replies += r; });
      const std::string all = c.before + kTransfer;
      std::optional<BlockMode> block;
      std::string after;  // the bytes the stream did not take
      for (std::size_t i = 0; i < all.size(); i += piece) {
        const std::string_view bytes = std::string_view(all).substr(i, piece);
        if (block) {
          after += bytes;
          continue;
        }
        stream.Feed(bytes);
        std::string rest;
        block = stream.TakeBlockMode(&rest);
        after += rest;
      }
      ASSERT_EQ(block.has_value(), c.block) << c.name << ", pieces of " << piece;
      if (!c.block) continue;
      // An LF cut from the CR before it is the transfer's, as line noise.
      const bool lf_cut = c.before.ends_with("\r\n") && (c.before.size() - 1) % piece == 0;
      EXPECT_EQ(after, lf_cut ? "\n" + kTransfer : kTransfer) << c.name << ", pieces of " << piece;
      stream.Feed("\x1b[!");
      EXPECT_EQ(replies, kRipVersionReply) << c.name << ": the stream goes on after";
    }
  }
}

// A line of commands is carried out as its commands complete, before its
// end comes (the board may wait for the answer to one of them), whatever
// pieces it comes in: colours and a clear screen before it, its bar and
// its line drawn, the one that no bar has followed yet not.
TEST(HostStreamTest, CommandsAreCarriedOutBeforeTheLineEnds) {
  const Fed drawn = Feed("!|c0E|B0A0A1E1E|L00000Z9Q\r\n", 0);
  const Fed bar_only = Feed("!|c0E|B0A0A1E1E\r\n", 0);
  const std::string line = "\x1b[2J\x1b[0;1;34;40m\r\r!|c0E|B0A0A1E1E|L00000Z9Q|#";
  for (std::size_t piece = 1; piece <= line.size(); ++piece) {
    Terminal terminal;
    HostStream stream(terminal, [](std::string_view) {});
    for (std::size_t i = 0; i < line.size(); i += piece) stream.Feed(std::string_view(line).substr(i, piece));
    EXPECT_TRUE(terminal.screen().pixels() == drawn.pixels) << "pieces of " << piece;
    stream.Feed("\r\n");
    EXPECT_TRUE(terminal.screen().pixels() == drawn.pixels) << "pieces of " << piece;
  }
  Terminal terminal;
  HostStream stream(terminal, [](std::string_view) {});
  stream.Feed("!|c0E|B0A0A1E1E|L00000Z9Q");
  EXPECT_TRUE(terminal.screen().pixels() == bar_only.pixels) << "the line, with no bar after it, is not yet drawn";
}

long MaxRssKb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// 64 MB of text and 64 MB of one command line, neither with a line end:
// the memory the process peaks at grows by far less.
TEST(HostStreamTest, ALineWithoutEndCostsNoMemory) {
  Terminal terminal;
  HostStream stream(terminal, [](std::string_view) {});
  const std::string piece(1 << 16, 'A');
  stream.Feed("x");  // the text window and the splitter at their working size
  const long before = MaxRssKb();
  for (int i = 0; i < 1024; ++i) stream.Feed(piece);
  stream.Feed("\r\n!|c0E|L");
  for (int i = 0; i < 1024; ++i) stream.Feed(piece);
  stream.Feed("\r\n\x1b[!");
  const long grown = MaxRssKb() - before;
  EXPECT_LT(grown, 8 * 1024) << "kB";
}

}  // namespace
}  // namespace glidebar::player
