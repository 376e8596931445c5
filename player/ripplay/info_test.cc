// SPDX-License-Identifier: GPL-3.0-or-later
// Published art through the real binary: the play ends at the Ctrl-Z, the
// SAUCE record after it is read (whole, in part, or not at all, with one
// warning), `--info` tells it with what the script needs, and the PNG's
// text chunks and the GIF's comment carry it.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::FileExists;
using glidebar::testing::TempDir;
using glidebar::testing::ToolOptions;
using glidebar::testing::ToolResult;
using glidebar::testing::WriteFile;
using testing::CommentBlock;
using testing::RunRipplay;
using testing::SauceFields;
using testing::SauceRecord;

// A white line along the top, a blue box.
const std::string kArt = "!|c0F|L00000Z00\r\n!|S0101|B0A0A1E1E\r\n";
// Drawing that covers it all: were it played, no pixel would stay.
const std::string kCover = "!|S010C|B00001Z9Q\r\n";

SauceFields Nap() {
  SauceFields f;
  f.title = "a nap in the grass";
  f.author = "Multiple Artists";
  f.group = "poffelipoff";
  f.date = "19990725";
  f.file_size = static_cast<std::uint32_t>(kArt.size());
  return f;
}

// A PNG's pixels and its text chunks.
struct Png {
  bool read = false;
  std::vector<std::uint8_t> rgb;
  std::map<std::string, std::string> text;
  std::map<std::string, int> compression;  // PNG_TEXT_COMPRESSION_NONE for tEXt, PNG_ITXT_COMPRESSION_NONE for iTXt
};

Png ReadPng(const std::string& path) {
  Png out;
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f.get());
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_bytepp rows = png_get_rows(png, info);
    const std::size_t width = png_get_rowbytes(png, info);
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
      out.rgb.insert(out.rgb.end(), rows[y], rows[y] + width);
    png_textp text = nullptr;
    const int n = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < n; ++i) {
      const std::size_t length = text[i].compression > 0 ? text[i].itxt_length : text[i].text_length;
      out.text[text[i].key] = std::string(text[i].text, length);
      out.compression[text[i].key] = text[i].compression;
    }
    out.read = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

// The text of a GIF's comment extensions, all of them; "-" when the GIF
// cannot be read.
std::string ReadGifComment(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return "-";
  std::string comment = "-";
  if (DGifSlurp(gif) == GIF_OK) {
    comment.clear();
    auto take = [&comment](const ExtensionBlock* blocks, int count) {
      bool in_comment = false;
      for (int i = 0; i < count; ++i) {
        const ExtensionBlock& b = blocks[i];
        if (b.Function == COMMENT_EXT_FUNC_CODE) in_comment = true;
        else if (b.Function != CONTINUE_EXT_FUNC_CODE) in_comment = false;
        if (in_comment) comment.append(reinterpret_cast<const char*>(b.Bytes), static_cast<std::size_t>(b.ByteCount));
      }
    };
    for (int k = 0; k < gif->ImageCount; ++k)
      take(gif->SavedImages[k].ExtensionBlocks, gif->SavedImages[k].ExtensionBlockCount);
    take(gif->ExtensionBlocks, gif->ExtensionBlockCount);
  }
  DGifCloseFile(gif, &error);
  return comment;
}

ToolResult RunIn(const TempDir& dir, const std::vector<std::string>& args, const std::string& in = "") {
  ToolOptions o;
  o.cwd = dir.path();
  o.stdin_bytes = in;
  return RunRipplay(args, o);
}

// Scripts as published, played from a file and from standard input: the
// picture is the art's, drawn up to the Ctrl-Z whatever follows it; the
// record gives --info's lines, and a broken one one warning.
TEST(PublishedArtTest, ScriptsWithAndWithoutARecord) {
  const std::string nap = SauceRecord(Nap());
  auto with = [](void (*change)(SauceFields&)) {
    SauceFields f = Nap();
    change(f);
    return SauceRecord(f);
  };
  struct Case {
    const char* name;
    std::string tail;               // after the art
    std::vector<std::string> info;  // lines --info prints, among others
    std::string warning;            // the one warning's reason; "" for none
    bool art_alone = true;          // the picture is the art's
  };
  const std::string art_bytes = std::to_string(kArt.size());
  const std::string played = "bytes:     " + art_bytes + " played, ";
  const Case kCases[] = {
      {"no record", "", {"file:      art.rip", "sauce:     none", "bytes:     " + art_bytes, "commands:  4"}, ""},
      {"a Ctrl-Z at the end",
       "\x1A",
       {"sauce:     none", played + std::to_string(kArt.size() + 1) + " in the file"},
       ""},
      {"a record",
       "\x1A" + nap,
       {"title:     a nap in the grass", "author:    Multiple Artists", "group:     poffelipoff",
        "date:      1999-07-25", "comments:  none", played + std::to_string(kArt.size() + 129) + " in the file",
        "commands:  4"},
       ""},
      {"a record with comments",
       "\x1A" + CommentBlock({"drawn for the July pack", "  thanks to all"}) +
           with([](SauceFields& f) { f.comments = 2; }),
       {"title:     a nap in the grass", "comments:  drawn for the July pack", "             thanks to all"},
       ""},
      {"a record whose bytes hold a form feed",
       "\x1A" + with([](SauceFields& f) { f.file_size = 0x0C0C0C0C; }),
       {"title:     a nap in the grass"},
       ""},
      {"a Ctrl-Z in the middle of drawing",
       "\x1A" + kCover + nap,
       {"title:     a nap in the grass", "commands:  4",
        played + std::to_string(kArt.size() + 1 + kCover.size() + 128) + " in the file"},
       ""},
      // The command cut short is counted, though the terminal drops it.
      {"a Ctrl-Z in the middle of a command",
       "!|S010C|B0000\x1A"
       "1Z9Q\r\n" +
           nap,
       {"commands:  6"},
       ""},
      {"a record cut short",
       "\x1A" + nap.substr(0, 90),
       {"sauce:     none"},
       "SAUCE record ignored: cut short (90 bytes, not 128)"},
      {"a comment count with no block",
       "\x1A" + with([](SauceFields& f) { f.comments = 3; }),
       {"title:     a nap in the grass", "comments:  none"},
       "SAUCE record: comments ignored, no COMNT block where their count of 3 puts it"},
      {"a comment count one short",
       "\x1A" + CommentBlock({"one", "two"}) + with([](SauceFields& f) { f.comments = 1; }),
       {"comments:  none"},
       "SAUCE record: comments ignored, no COMNT block where their count of 1 puts it"},
      {"a bad date",
       "\x1A" + with([](SauceFields& f) { f.date = "19990732"; }),
       {"title:     a nap in the grass", "date:"},
       "SAUCE record: date '19990732' ignored, not CCYYMMDD"},
      {"a record with no Ctrl-Z before it",
       "\r\n" + nap,
       {"title:     a nap in the grass"},
       "SAUCE record: no Ctrl-Z before it, so it was played as text",
       false},
  };
  TempDir dir;
  WriteFile(dir / "alone.rip", kArt);
  ASSERT_EQ(RunIn(dir, {"--no-gif", "alone.rip"}).status, 0);
  const Png alone = ReadPng(dir / "alone.png");
  ASSERT_TRUE(alone.read);
  for (const Case& c : kCases) {
    const std::string file = kArt + c.tail;
    WriteFile(dir / "art.rip", file);
    ToolResult info = RunIn(dir, {"--info", "art.rip"});
    EXPECT_EQ(info.status, 0) << c.name;
    EXPECT_EQ(info.err, c.warning.empty() ? "" : "ripplay: art.rip: " + c.warning + "\n") << c.name;
    for (const std::string& line : c.info)
      EXPECT_NE(("\n" + info.out).find("\n" + line + "\n"), std::string::npos) << c.name << ": " << line << "\n"
                                                                               << info.out;
    EXPECT_FALSE(FileExists(dir / "art.png")) << c.name << ": --info draws nothing";
    const bool titled = info.out.find("\ntitle:     a nap in the grass\n") != std::string::npos;
    for (const bool piped : {false, true}) {
      const std::string name = std::string(c.name) + (piped ? ", from standard input" : "");
      ToolResult r = piped ? RunIn(dir, {"--png", "in.png", "-"}, file) : RunIn(dir, {"--no-gif", "art.rip"});
      EXPECT_EQ(r.status, 0) << name << "\n" << r.err;
      const std::string shown = piped ? "-" : "art.rip";
      EXPECT_EQ(r.err, c.warning.empty() ? "" : "ripplay: " + shown + ": " + c.warning + "\n") << name;
      const Png png = ReadPng(dir / (piped ? "in.png" : "art.png"));
      ASSERT_TRUE(png.read) << name;
      EXPECT_EQ(png.rgb == alone.rgb, c.art_alone) << name;
      EXPECT_EQ(png.text.count("Title") ? png.text.at("Title") : "", titled ? "a nap in the grass" : "") << name;
    }
    std::remove((dir / "art.png").c_str());
  }
}

// What --info prints of one script, every line of it, and what it knows
// of the fonts and icons: those in the folders and those missing.
TEST(PublishedArtTest, InfoLines) {
  TempDir dir, fonts, icons;
  WriteFile(fonts / "TRIP.CHR", "found, not read");
  WriteFile(icons / "meow.icn", "found, not read");
  SauceFields f = Nap();
  f.comments = 2;
  // 9,600 bytes: 100 seconds at 960 baud.
  std::string script = "!|Y01000100|@0000HELLO|Y02000100|THI\r\n!|1I000000000MEOW|1I000000000GONE\r\n";
  script += std::string(9600 - script.size() - 2, ' ') + "\r\n";
  WriteFile(dir / "full.rip", script + "\x1A" + CommentBlock({"first line", "second line"}) + testing::SauceRecord(f));
  ToolResult r = RunIn(dir, {"-i", "--fonts", fonts.path(), "--icons", icons.path(), "--baud", "960", "full.rip"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "file:      full.rip\n"
            "title:     a nap in the grass\n"
            "author:    Multiple Artists\n"
            "group:     poffelipoff\n"
            "date:      1999-07-25\n"
            "comments:  first line\n"
            "           second line\n"
            "bytes:     9600 played, 9862 in the file\n"
            "commands:  6\n"
            "play time: 1:40 at 960 baud\n"
            "fonts:     TRIP.CHR, LITT.CHR (not found: LITT.CHR)\n"
            "icons:     GONE.ICN, MEOW.ICN (not found: GONE.ICN)\n");
  // The play time follows the line and the speed; --baud 0 plays at once.
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case kCases[] = {
      {{}, "play time: 0:10 at 9600 baud"},
      {{"--baud", "300"}, "play time: 5:20 at 300 baud"},
      {{"--baud", "30"}, "play time: 53:20 at 30 baud"},
      {{"--baud", "10"}, "play time: 2:40:00 at 10 baud"},
      {{"--baud", "7"}, "play time: 3:48:34 at 7 baud"},
      {{"--speed", "0.6"}, "play time: 0:17 at 9600 baud, --speed 0.6"},
      {{"--speed", "4", "--baud", "2400"}, "play time: 0:10 at 2400 baud, --speed 4"},
      {{"--baud", "0"}, "play time: 0:00, at once (--baud 0)"},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--info", "full.rip"});
    const std::string out = RunIn(dir, args).out;
    EXPECT_NE(out.find("\n" + c.line + "\n"), std::string::npos) << c.line << "\n" << out;
  }
}

// The fonts and icons a script needs, with those not found: all, some,
// none of several, or the one it needs.
TEST(PublishedArtTest, InfoTellsWhichFilesAreMissing) {
  TempDir dir, folder;
  WriteFile(folder / "TRIP.CHR", "found, not read");
  WriteFile(folder / "MEOW.ICN", "found, not read");
  const struct {
    const char* name;
    std::string script;
    std::string fonts, icons;  // the lines
  } kCases[] = {
      {"all found", "!|Y01000100|@0000A|1I000000000MEOW\r\n", "TRIP.CHR", "MEOW.ICN"},
      {"some found", "!|Y01000100|@0000A|Y02000100|@0000B|1I000000000MEOW|1I000000000GONE\r\n",
       "TRIP.CHR, LITT.CHR (not found: LITT.CHR)", "GONE.ICN, MEOW.ICN (not found: GONE.ICN)"},
      {"none of several found", "!|Y02000100|@0000A|Y03000100|@0000B|1I000000000GONE|1I000000000LOST\r\n",
       "LITT.CHR, SANS.CHR (none found)", "GONE.ICN, LOST.ICN (none found)"},
      {"the one needed not found", "!|Y02000100|@0000A|1I000000000GONE\r\n", "LITT.CHR (not found)",
       "GONE.ICN (not found)"},
  };
  for (const auto& c : kCases) {
    WriteFile(dir / "art.rip", c.script);
    ToolResult r = RunIn(dir, {"--info", "--fonts", folder.path(), "--icons", folder.path(), "art.rip"});
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_NE(r.out.find("\nfonts:     " + c.fonts + "\nicons:     " + c.icons + "\n"), std::string::npos)
        << c.name << "\n"
        << r.out;
  }
}

// A batch: one record a script, apart by a blank line, and the scripts that
// cannot be read only as messages; as JSON one array, an object a line.
TEST(PublishedArtTest, InfoOfABatch) {
  TempDir dir;
  WriteFile(dir / "a.rip", kArt);
  WriteFile(dir / "b.rip", kArt + "\x1A" + SauceRecord(Nap()));
  ToolResult text = RunIn(dir, {"--info", "a.rip", "gone.rip", "-", "b.rip"}, kArt);
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err, "ripplay: gone.rip: No such file or directory\n");
  const std::string tail = "commands:  4\nplay time: 0:00 at 9600 baud\nfonts:     none\nicons:     none\n";
  const std::string bytes = "bytes:     " + std::to_string(kArt.size()) + "\n";
  EXPECT_EQ(text.out, "file:      a.rip\nsauce:     none\n" + bytes + tail + "\nfile:      -\nsauce:     none\n" +
                          bytes + tail +
                          "\nfile:      b.rip\ntitle:     a nap in the grass\nauthor:    Multiple Artists\n"
                          "group:     poffelipoff\ndate:      1999-07-25\ncomments:  none\nbytes:     " +
                          std::to_string(kArt.size()) + " played, " + std::to_string(kArt.size() + 129) +
                          " in the file\n" + tail);

  ToolResult json = RunIn(dir, {"--info=json", "a.rip", "gone.rip", "b.rip"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err, "ripplay: gone.rip: No such file or directory\n");
  const std::string size = std::to_string(kArt.size());
  // 36 bytes at 9600 baud.
  ASSERT_EQ(kArt.size(), 36u);
  const std::string rest =
      ",\"commands\":4,\"play_seconds\":0.037,\"baud\":9600,\"speed\":1,\"fonts\":[],"
      "\"icons\":[],\"warnings\":[]}";
  EXPECT_EQ(json.out,
            "[\n"
            "{\"file\":\"a.rip\",\"sauce\":null,\"bytes\":" +
                size + ",\"file_bytes\":" + size + rest +
                ",\n"
                "{\"file\":\"gone.rip\",\"error\":\"No such file or directory\"},\n"
                "{\"file\":\"b.rip\",\"sauce\":{\"title\":\"a nap in the grass\",\"author\":\"Multiple Artists\","
                "\"group\":\"poffelipoff\",\"date\":\"1999-07-25\",\"comments\":[],\"file_size\":" +
                size + ",\"data_type\":1,\"file_type\":3,\"tinfo\":[640,350,16,0],\"flags\":0},\"bytes\":" + size +
                ",\"file_bytes\":" + std::to_string(kArt.size() + 129) + rest +
                "\n"
                "]\n");
}

// JSON for archive tools: every string escaped, the record's code page 437
// as UTF-8, a file name that is not UTF-8 made so, DEL and a C1 control
// escaped as the other controls are, a warning kept.
TEST(PublishedArtTest, InfoJsonEscapes) {
  TempDir dir;
  SauceFields f = Nap();
  f.title = "say \"hi\" \\ caf\x82";
  f.author = "\xC9\xCD\xBB \x01";
  f.date = "1999\t725";
  f.comments = 1;
  const std::string name = "q\"\\\x01\xFF\x7F\xC2\x9B.rip";
  WriteFile(dir / name, kArt + "\x1A" + CommentBlock({"tab\there"}) + SauceRecord(f));
  ToolResult r = RunIn(dir, {"--info=json", "--speed", "0.6", name});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(",\"speed\":0.6,"), std::string::npos) << r.out;
  const std::string expected_start =
      "[\n{\"file\":\"q\\\"\\\\\\u0001\xEF\xBF\xBD\\u007f\\u009b.rip\",\"sauce\":{\"title\":\"say \\\"hi\\\" \\\\ "
      "café\","
      "\"author\":\"╔═╗ ☺\",\"group\":\"poffelipoff\",\"date\":null,\"comments\":[\"tab○here\"],";
  EXPECT_EQ(r.out.substr(0, expected_start.size()), expected_start) << r.out;
  EXPECT_NE(r.out.find(",\"warnings\":[\"SAUCE record: date '1999○725' ignored, not CCYYMMDD\"]}\n]\n"),
            std::string::npos)
      << r.out;
}

// The PNG's text chunks and the GIF's comment, read back with libpng and
// giflib: Latin-1 text in tEXt, the rest in iTXt; without a record only
// the source.
TEST(PublishedArtTest, PicturesCarryTheRecord) {
  TempDir dir;
  SauceFields f = Nap();
  f.title = "caf\x82 au lait";
  f.author = "\xC9\xCD\xBB Box";
  f.comments = 2;
  WriteFile(dir / "meta.rip", kArt + "\x1A" + CommentBlock({"first line", "second line"}) + SauceRecord(f));
  WriteFile(dir / "bare.rip", kArt);
  for (const char* piped : {"", "-"}) {
    ToolResult r = *piped ? RunIn(dir, {"--gif", "meta.gif", "--png", "meta.png", "-"},
                                  glidebar::testing::ReadFile(dir / "meta.rip"))
                          : RunIn(dir, {"meta.rip"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Png png = ReadPng(dir / "meta.png");
    ASSERT_TRUE(png.read) << piped;
    const std::map<std::string, std::string> kText = {
        {"Title", "caf\xE9 au lait"},
        {"Author", "╔═╗ Box"},
        {"Group", "poffelipoff"},
        {"Creation Time", "1999-07-25"},
        {"Description", "first line\nsecond line"},
        {"Source", "RIPscrip 1.54"},
    };
    EXPECT_EQ(png.text, kText) << piped;
    EXPECT_EQ(png.compression.at("Title"), PNG_TEXT_COMPRESSION_NONE) << piped;
    EXPECT_EQ(png.compression.at("Author"), PNG_ITXT_COMPRESSION_NONE) << piped;
    EXPECT_EQ(ReadGifComment(dir / "meta.gif"),
              "Title: café au lait\nAuthor: ╔═╗ Box\nGroup: poffelipoff\nCreation Time: 1999-07-25\n"
              "Source: RIPscrip 1.54\n\nfirst line\nsecond line\n")
        << piped;
  }
  ASSERT_EQ(RunIn(dir, {"bare.rip"}).status, 0);
  EXPECT_EQ(ReadPng(dir / "bare.png").text, (std::map<std::string, std::string>{{"Source", "RIPscrip 1.54"}}));
  EXPECT_EQ(ReadGifComment(dir / "bare.gif"), "Source: RIPscrip 1.54\n");
  EXPECT_EQ(testing::ReadGif(dir / "bare.gif").frames, testing::ReadGif(dir / "meta.gif").frames);
}

}  // namespace
}  // namespace glidebar::player
