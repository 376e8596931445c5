// SPDX-License-Identifier: GPL-3.0-or-later
// The SAUCE record at the end of a file: read where it is whole, and
// everything out of shape left out with one warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "player/rip/sauce.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using testing::CommentBlock;
using testing::SauceFields;
using testing::SauceRecord;

// Builds files in memory from art, a Ctrl-Z, comment blocks and records, passes them through
// SauceTail and ReadSauce, and compares what comes back field by field. Nap gives the usual
// record, With makes a changed copy of it for one case, and Check holds the result against an
// Expected. The later tests feed one long file in pieces of several sizes, read a file from disk,
// and read published art where a corpus is present. The art here is 13 bytes long, so a Ctrl-Z
// right after it is at offset 13 and what follows starts at 14.
const std::string kArt = "!|L00000A00\r\n";

// The data type, file type and TInfo are left as SauceFields has them; FromAFile relies on those
// being 1, 3 and 640, 350, 16, 0.
SauceFields Nap() {
  SauceFields f;
  f.title = "a nap in the grass";
  f.author = "Multiple Artists";
  f.group = "poffelipoff";
  f.date = "19990725";
  f.file_size = static_cast<std::uint32_t>(kArt.size());
  return f;
}

// `f` is a copy, so a case can change it without touching another case's record. `change` is a
// plain function pointer: a lambda passed here cannot capture anything.
SauceFields With(SauceFields f, void (*change)(SauceFields&)) {
  change(f);
  return f;
}

// The ScriptEnd views bytes that `tail` owns, so `tail` must live until ReadSauce returns. The
// reading itself holds its own strings and may leave this function.
SauceReading Read(const std::string& file) {
  SauceTail tail;
  tail.Feed(file);
  return ReadSauce(tail.End());
}

// When `record` is false, Check stops before the fields and comments, so such cases leave them
// empty. The warning is still compared.
struct Expected {
  bool record;
  std::string title, author, group, date;  // date as CCYY-MM-DD, "" for none
  std::vector<std::string> comments;
  std::string warning;  // a part the warning must hold; "" for no warning
};

void Check(const char* name, const std::string& file, const Expected& want) {
  const SauceReading r = Read(file);
  // An empty `want.warning` needs its own exact test: find("") succeeds in any string, so the
  // search below would let an unexpected warning pass.
  if (want.warning.empty()) {
    EXPECT_EQ(r.warning, "") << name;
  } else {
    EXPECT_NE(r.warning.find(want.warning), std::string::npos) << name << ": " << r.warning;
  }
  // A failed ASSERT returns from Check alone, so the table's remaining cases still run. It comes
  // after the warning checks, so that a record wrongly missing or present is reported along with
  // its warning.
  ASSERT_EQ(r.sauce.has_value(), want.record) << name;
  if (!r.sauce) return;
  EXPECT_EQ(r.sauce->title, want.title) << name;
  EXPECT_EQ(r.sauce->author, want.author) << name;
  EXPECT_EQ(r.sauce->group, want.group) << name;
  // A missing date compares as "", which covers a blank date and a bad one alike; the warning
  // tells the two apart.
  EXPECT_EQ(r.sauce->date ? r.sauce->date->Iso() : "", want.date) << name;
  EXPECT_EQ(r.sauce->comments, want.comments) << name;
}

TEST(SauceTest, RecordsAndTheirFields) {
  // The whole 128-byte record, kept as bytes so that cases can cut it or change its version. Its
  // first 60 bytes after the art and Ctrl-Z make a file of 74 bytes, too short for a record in
  // place, and the search past offset 13 finds "SAUCE00" at 14 with 60 bytes left.
  const std::string nap = SauceRecord(Nap());
  const Expected kNap{true, "a nap in the grass", "Multiple Artists", "poffelipoff", "1999-07-25", {}, ""};
  struct Case {
    const char* name;
    std::string file;
    Expected want;
  };
  const Case kCases[] = {
      {"no record", kArt, {false, "", "", "", "", {}, ""}},
      {"no record, text after the Ctrl-Z",
       kArt + "\x1A"
              "downloaded from the board\r\n",
       {false, "", "", "", "", {}, ""}},
      {"an empty file", "", {false, "", "", "", "", {}, ""}},
      {"a record after the Ctrl-Z", kArt + "\x1A" + nap, kNap},
      {"a record with NUL padding", kArt + "\x1A" + SauceRecord(With(Nap(), [](SauceFields& f) { f.pad = '\0'; })),
       kNap},
      {"blank fields", kArt + "\x1A" + SauceRecord(SauceFields{}), {true, "", "", "", "", {}, ""}},
      {"text in code page 437",
       kArt + "\x1A" +
           SauceRecord(With(Nap(),
                            [](SauceFields& f) {
                              // The literal is split after \x80 because a hex escape takes in
                              // every hex digit that follows, and the "a" would become part of it.
                              // The bytes 0x01 and 0x1B must come out as the glyphs ☺ and ←, so a
                              // title cannot send a terminal an escape sequence.
                              f.title =
                                  "\x80"
                                  "a caf\x82 \x01\x1B[2J";
                              // The two leading spaces must go, as title, author and group are
                              // trimmed at both ends. Comment lines keep theirs, as the "two
                              // comment lines" case shows.
                              f.author = "  Bj\x94rn";
                              f.group = "\xC9\xCD\xBB";
                            })),
       {true, "Ça café ☺←[2J", "Björn", "╔═╗", "1999-07-25", {}, ""}},
      {"text up to its first NUL",
       kArt + "\x1A" + SauceRecord(With(Nap(), [](SauceFields& f) { f.title = std::string("short\0garbage", 13); })),
       {true, "short", "Multiple Artists", "poffelipoff", "1999-07-25", {}, ""}},
      {"two comment lines",
       kArt + "\x1A" + CommentBlock({"  drawn in RIPaint", "for the 1999 pack"}) +
           SauceRecord(With(Nap(), [](SauceFields& f) { f.comments = 2; })),
       {true,
        "a nap in the grass",
        "Multiple Artists",
        "poffelipoff",
        "1999-07-25",
        {"  drawn in RIPaint", "for the 1999 pack"},
        ""}},
      {"a blank comment line kept",
       kArt + "\x1A" + CommentBlock({"one", "", "three"}) +
           SauceRecord(With(Nap(), [](SauceFields& f) { f.comments = 3; })),
       {true, "a nap in the grass", "Multiple Artists", "poffelipoff", "1999-07-25", {"one", "", "three"}, ""}},
      {"the last of two records",
       kArt + "\x1A" + SauceRecord(With(Nap(), [](SauceFields& f) { f.title = "old"; })) + "\r\n\x1A" + nap, kNap},
      {"a leap day",
       kArt + "\x1A" + SauceRecord(With(Nap(), [](SauceFields& f) { f.date = "19960229"; })),
       {true, "a nap in the grass", "Multiple Artists", "poffelipoff", "1996-02-29", {}, ""}},
      {"a day with a space for its zero",
       kArt + "\x1A" + SauceRecord(With(Nap(), [](SauceFields& f) { f.date = "199808 5"; })),
       {true, "a nap in the grass", "Multiple Artists", "poffelipoff", "1998-08-05", {}, ""}},
      // Parts out of shape: left out, the rest kept.
      {"comment count with no block",
       kArt + "\x1A" + SauceRecord(With(Nap(), [](SauceFields& f) { f.comments = 2; })),
       {true,
        "a nap in the grass",
        "Multiple Artists",
        "poffelipoff",
        "1999-07-25",
        {},
        "comments ignored, no COMNT block where their count of 2 puts it"}},
      {"comment count one too many",
       kArt + "\x1A" + CommentBlock({"one", "two"}) + SauceRecord(With(Nap(), [](SauceFields& f) { f.comments = 3; })),
       {true, "a nap in the grass", "Multiple Artists", "poffelipoff", "1999-07-25", {}, "count of 3"}},
      {"comment count larger than the file",
       "\x1A" + SauceRecord(With(Nap(), [](SauceFields& f) { f.comments = 255; })),
       {true, "a nap in the grass", "Multiple Artists", "poffelipoff", "1999-07-25", {}, "count of 255"}},
      {"month 13",
       kArt + "\x1A" + SauceRecord(With(Nap(), [](SauceFields& f) { f.date = "19991325"; })),
       {true, "a nap in the grass", "Multiple Artists", "poffelipoff", "", {}, "date '19991325' ignored"}},
      {"29 February of a common year",
       kArt + "\x1A" + SauceRecord(With(Nap(), [](SauceFields& f) { f.date = "19000229"; })),
       {true, "a nap in the grass", "Multiple Artists", "poffelipoff", "", {}, "date '19000229' ignored"}},
      {"a date of two-digit years",
       kArt + "\x1A" + SauceRecord(With(Nap(), [](SauceFields& f) { f.date = "990725"; })),
       {true, "a nap in the grass", "Multiple Artists", "poffelipoff", "", {}, "date '990725  ' ignored"}},
      {"a space for a digit of the year",
       kArt + "\x1A" + SauceRecord(With(Nap(), [](SauceFields& f) { f.date = "199 0725"; })),
       {true, "a nap in the grass", "Multiple Artists", "poffelipoff", "", {}, "date '199 0725' ignored"}},
      {"a date of zeros",
       kArt + "\x1A" + SauceRecord(With(Nap(), [](SauceFields& f) { f.date = "00000000"; })),
       {true, "a nap in the grass", "Multiple Artists", "poffelipoff", "", {}, "not CCYYMMDD"}},
      {"a record with no Ctrl-Z before it",
       kArt + nap,
       {true, "a nap in the grass", "Multiple Artists", "poffelipoff", "1999-07-25", {}, "played as text"}},
      {"a date and a count both wrong",
       kArt + "\x1A" +
           SauceRecord(With(Nap(),
                            [](SauceFields& f) {
                              // Two faults in one record check that the warning joins them with ";
                              // ", the date first because the fields are read before the comments.
                              f.date = "1999XX25";
                              // One line needs a block of 5 + 64 = 69 bytes, but only 14 stand
                              // before the record, so the count is refused on size before any text
                              // is compared.
                              f.comments = 1;
                            })),
       {true,
        "a nap in the grass",
        "Multiple Artists",
        "poffelipoff",
        "",
        {},
        "date '1999XX25' ignored, not CCYYMMDD; comments ignored"}},
      // Records out of shape: no record.
      {"a record cut short",
       kArt + "\x1A" + nap.substr(0, 60),
       {false, "", "", "", "", {}, "cut short (60 bytes, not 128)"}},
      {"a record with bytes after it", kArt + "\x1A" + nap + "\r\n", {false, "", "", "", "", {}, "2 bytes follow it"}},
      {"a record of another version",
       kArt + "\x1A" + "SAUCE01" + nap.substr(7),
       {false, "", "", "", "", {}, "version '01', not 00"}},
      {"a record's name in the art, none at its end",
       "SAUCE00" + kArt + std::string(200, ' ') + "\x1A",
       {false, "", "", "", "", {}, ""}},
      {"a record alone, shorter than 128 bytes", "SAUCE00", {false, "", "", "", "", {}, ""}},
  };
  for (const Case& c : kCases) Check(c.name, c.file, c.want);
}

// The tail keeps what a record needs however the bytes arrive: a big file
// in small pieces and in one piece read the same, up to 255 comment lines.
TEST(SauceTest, TheTailOfALongFileInPieces) {
  // The numbered lines all differ, so a lost, repeated or shifted line shows up in the final
  // comparison.
  std::vector<std::string> lines;
  for (int i = 0; i < kMaxCommentLines; ++i) lines.push_back("line " + std::to_string(i));
  // The block is 5 + 255 * 64 = 16325 bytes and the record 128, together exactly kSauceTailSize
  // (16453): a tail one byte shorter would lose the start of "COMNT". The 70000 bytes of "y" push
  // the Ctrl-Z out of the tail, so its place can only come from what Feed noted as it went by.
  const std::string file = std::string(100000, 'x') + "\x1A" + std::string(70000, 'y') + CommentBlock(lines) +
                           SauceRecord(With(Nap(), [](SauceFields& f) { f.comments = kMaxCommentLines; }));
  // The first size exceeds the file's 186454 bytes, so one Feed replaces the buffer outright. The
  // others are below 16453 and are appended, with the buffer cut back once it passes 32906 bytes.
  // With pieces of 1, the Ctrl-Z is at index 0 of its own piece, and its offset comes wholly from
  // the size counted so far.
  for (std::size_t piece : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{997}, std::size_t{1}}) {
    SauceTail tail;
    for (std::size_t i = 0; i < file.size(); i += piece) tail.Feed(std::string_view(file).substr(i, piece));
    const ScriptEnd end = tail.End();
    EXPECT_EQ(end.size, file.size()) << piece;
    EXPECT_EQ(end.end_mark, std::optional<std::uint64_t>(100000)) << piece;
    // The buffer may hold up to twice the tail between cuts, so this also checks that End trims it
    // to the last 16453 bytes.
    EXPECT_EQ(end.tail, std::string_view(file).substr(file.size() - kSauceTailSize)) << piece;
    const SauceReading r = ReadSauce(end);
    ASSERT_TRUE(r.sauce) << piece;
    EXPECT_EQ(r.warning, "") << piece;
    EXPECT_EQ(r.sauce->comments, lines) << piece;
  }
}

TEST(SauceTest, FromAFile) {
  glidebar::testing::TempDir dir;
  glidebar::testing::WriteFile(dir / "nap.rip", kArt + "\x1A" + SauceRecord(Nap()));
  const SauceReading r = ReadSauceFile(dir / "nap.rip");
  ASSERT_TRUE(r.sauce) << r.warning;
  EXPECT_EQ(r.sauce->title, "a nap in the grass");
  EXPECT_EQ(r.sauce->file_size, kArt.size());
  EXPECT_EQ(r.sauce->data_type, 1);
  EXPECT_EQ(r.sauce->file_type, 3);
  EXPECT_EQ(r.sauce->tinfo, (std::array<int, 4>{640, 350, 16, 0}));
  // A failure to open and a failure to read take different ways out of ReadSauceFile; either must
  // give no record and a reason that is not empty.
  for (const char* bad : {"missing.rip", ""}) {
    const SauceReading none = ReadSauceFile(dir / bad);
    EXPECT_FALSE(none.sauce) << bad;
    EXPECT_NE(none.warning, "") << bad;
  }
}

// The paths of the files in `dir`, sorted.
std::vector<std::string> Scripts(const std::string& dir) {
  // Nothing is sorted or filtered here: the order and the choice of names are those FolderNames
  // gives.
  std::vector<std::string> paths;
  for (const std::string& name : testing::FolderNames(dir)) paths.push_back(dir + "/" + name);
  return paths;
}

// The published art beside the project: every record it holds is read
// whole, as a RIPscrip file's, and the files without one give nothing.
TEST(SauceTest, ThePublishedArt) {
  const std::string corpus = testing::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus beside the project";
  struct Folder {
    std::string dir;
    // `records` is how many of the folder's `files` carry a record; both are exact, so adding or
    // removing art means changing them.
    int records, files;
  };
  // The second folder is beside the corpus, not inside it: "-packs" is added to the corpus's own
  // name.
  const Folder kFolders[] = {{corpus + "/rips/set3", 4, 6}, {corpus + "-packs/rips/packs", 25, 38}};
  for (const Folder& folder : kFolders) {
    const std::vector<std::string> files = Scripts(folder.dir);
    // A folder that lists no files is passed over, counts included, so one set can be tested
    // without the other.
    if (files.empty()) continue;
    EXPECT_EQ(static_cast<int>(files.size()), folder.files) << folder.dir;
    int records = 0;
    for (const std::string& file : files) {
      const SauceReading r = ReadSauceFile(file);
      // Checked before files without a record are skipped, because those must give no warning
      // either.
      EXPECT_EQ(r.warning, "") << file;
      if (!r.sauce) continue;
      ++records;
      EXPECT_NE(r.sauce->title, "") << file;
      EXPECT_TRUE(r.sauce->date) << file;
      EXPECT_EQ(r.sauce->data_type, 1) << file;
      EXPECT_EQ(r.sauce->file_type, 3) << file;
      EXPECT_EQ(r.sauce->tinfo, (std::array<int, 4>{640, 350, 16, 0})) << file;
    }
    EXPECT_EQ(records, folder.records) << folder.dir;
  }
  // If this file cannot be read there is no record, and its checks are passed over without a
  // failure.
  const SauceReading succotash = ReadSauceFile(corpus + "-packs/rips/packs/69-SUCCO.RIP");
  if (succotash.sauce) {
    EXPECT_EQ(succotash.sauce->title, "Succotash");
    EXPECT_EQ(succotash.sauce->author, "Malebolgia");
    EXPECT_EQ(succotash.sauce->group, "ACiD Productions");
    EXPECT_EQ(succotash.sauce->date->Iso(), "1995-05-24");
    // 101618 is 1 * 65536 + 36082, so it comes out right only when both 16-bit halves of the size
    // are read and put in order.
    EXPECT_EQ(succotash.sauce->file_size, 101618u);
  }
}

}  // namespace
}  // namespace glidebar::player
