// SPDX-License-Identifier: GPL-3.0-or-later
// ripplay through its real binary: the command line, what it writes and
// where its words go.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "player/picture/gif_writer.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::FileExists;
using glidebar::testing::ReadFile;
using glidebar::testing::TempDir;
using glidebar::testing::ToolOptions;
using glidebar::testing::ToolResult;
using glidebar::testing::WriteFile;
using testing::CrawlScript;
using testing::PngSize;
using testing::ReadGif;
using testing::RunRipplay;

// Five changes, each after a pause long enough for a frame of its own.
std::string ArtScript() {
  // The play's clock runs on bytes, so a line of 64 of them (4, then 58 dashes, then the line end)
  // is a wait. Four such lines stand between the five changes; the tests that expect 5 frames, or
  // fewer at a higher speed or a lower frame rate, depend on this length.
  const std::string pause = "!|9Q" + std::string(58, '-') + "\r\n";
  return "!|S0102|B0A0A1E1E\r\n" + pause + "!|c0E|L00000Z9Q\r\n" + pause + "!|S0104|o5K5K1E1E\r\n" + pause +
         "!|a0104\r\n" + pause + "!|X1010\r\n";
}

// Text without a newline comes back whole, as find gives npos, and empty text stays empty: the
// quiet rows of the option table rely on that.
std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

// A folder with scripts to play: art.rip, b.rip, bin.dat (no RIPscrip)
// and a folder sub/.
struct Fixture {
  TempDir dir;
  Fixture() {
    WriteFile(dir / "art.rip", ArtScript());
    WriteFile(dir / "b.rip", "!|L00000A0A\r\n");
    std::string binary(6000, '\0');
    // Each byte is 7 more than the one before, modulo 251, so the byte after '!' (33) is 40 and
    // never '|' (124). The file therefore holds no "!|" anywhere, and its 6,000 bytes reach past
    // the 4 KiB that the warning speaks of.
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7 % 251);
    WriteFile(dir / "bin.dat", binary);
    std::filesystem::create_directory(dir / "sub");
  }
  ToolResult Run(const std::vector<std::string>& args, const std::string& stdin_bytes = "") {
    ToolOptions o;
    // Scripts are named relative to this folder, so the messages hold short names such as art.gif
    // that the tests can compare word for word.
    o.cwd = dir.path();
    o.stdin_bytes = stdin_bytes;
    return RunRipplay(args, o);
  }
};

// Each option and each misuse: its exit status and the first line it
// writes (on standard error when `err`), and the picture size of a PNG it
// writes, when given.
TEST(RipplayTest, OptionTable) {
  // `err` picks the one stream whose first line is compared. An empty `first_line` asks for a
  // silent stream, and an empty `png` leaves the picture's size unchecked; `size` is width, then
  // height.
  struct Case {
    std::vector<std::string> args;
    int status;
    bool err;
    std::string first_line;
    std::string png = "";
    std::pair<int, int> size = {0, 0};
  };
  const std::string art = "ripplay: 5 frames in art.gif, last frame in art.png";
  const std::string bad_scale = "ripplay: --scale takes a whole number from 1 to 8, not ";
  const std::string one_file = "ripplay: -o, --gif and --png name one file: give one SCRIPT";
  const std::string info_alone =
      "ripplay: --info writes no pictures: -o, --gif, --png, --no-gif and -O cannot be used with it";
  const std::string bad_speed = "ripplay: --speed takes a number above 0 (such as 4, 0.5 or 1e2), not ";
  const std::string bad_jobs = "ripplay: --jobs takes a whole number from 1 to 256, not ";
  const std::string outdir_named =
      "ripplay: -O puts the outputs of each SCRIPT in a folder: it cannot be used with -o, --gif or --png";
  // The sizes start from 640 x 350: scale 3 gives 1920 x 1050. --aspect makes the height 480, and
  // scale 2 doubles that to 960. A long option may be cut short while it fits one name only, so
  // --he is help but --s and --i are refused. The value of -i is joined to it: -qi is two options,
  // while -iq asks for the format 'q'. Rows with "-" play the script that the loop feeds to
  // standard input.
  const Case kCases[] = {
      // Plays and writes.
      {{"art.rip"}, 0, false, art, "art.png", {640, 350}},
      {{"-q", "art.rip"}, 0, false, "", "art.png", {640, 350}},
      {{"--quiet", "art.rip"}, 0, false, ""},
      {{"-o", "x.png", "art.rip"}, 0, false, "ripplay: last frame in x.png", "x.png", {640, 350}},
      {{"-ox.gif", "art.rip"}, 0, false, "ripplay: 5 frames in x.gif"},
      {{"--output=x.GIF", "art.rip"}, 0, false, "ripplay: 5 frames in x.GIF"},
      {{"--gif", "g.gif", "--png=p.png", "art.rip"}, 0, false, "ripplay: 5 frames in g.gif, last frame in p.png"},
      {{"art.rip", "--no-gif"}, 0, false, "ripplay: last frame in art.png"},
      {{"-s", "2", "art.rip"}, 0, false, art, "art.png", {1280, 700}},
      {{"-s3", "art.rip"}, 0, false, art, "art.png", {1920, 1050}},
      {{"--scale=8", "art.rip"}, 0, false, art, "art.png", {5120, 2800}},
      {{"--aspect", "art.rip"}, 0, false, art, "art.png", {640, 480}},
      {{"--aspect", "-s", "2", "art.rip"}, 0, false, art, "art.png", {1280, 960}},
      {{"--baud", "0", "art.rip"}, 0, false, "ripplay: 1 frame in art.gif, last frame in art.png"},
      {{"--baud", "300", "--fps", "100", "art.rip"}, 0, false, art},
      {{"--speed", "4", "art.rip"}, 0, false, "ripplay: 3 frames in art.gif, last frame in art.png"},
      {{"--speed=0.5", "art.rip"}, 0, false, art},
      {{"--speed", "4e0", "art.rip"}, 0, false, "ripplay: 3 frames in art.gif, last frame in art.png"},
      {{"--speed=0x4", "art.rip"}, 0, false, "ripplay: 3 frames in art.gif, last frame in art.png"},
      {{"--speed", "1e2", "art.rip"}, 0, false, "ripplay: 1 frame in art.gif, last frame in art.png"},
      {{"--fps", "5", "art.rip"}, 0, false, "ripplay: 2 frames in art.gif, last frame in art.png"},
      {{"--duration", "0.2", "art.rip"}, 0, false, "ripplay: 3 frames in art.gif, last frame in art.png"},
      {{"--duration", "2e-1", "art.rip"}, 0, false, "ripplay: 3 frames in art.gif, last frame in art.png"},
      {{"-O", "sub", "art.rip"}, 0, false, "ripplay: 5 frames in sub/art.gif, last frame in sub/art.png"},
      {{"--outdir=sub/", "--no-gif", "art.rip"}, 0, false, "ripplay: last frame in sub/art.png"},
      {{"-j", "3", "art.rip"}, 0, false, art},
      {{"--jobs=256", "art.rip"}, 0, false, art},
      {{"--fonts", "sub", "--icons", "sub", "b.rip"}, 0, false, "ripplay: 1 frame in b.gif, last frame in b.png"},
      {{"--progress", "b.rip"}, 0, true, "b.rip [##############################] 100%  1 frame  0:00 left"},
      {{"--gif", "in.gif", "-"}, 0, false, "ripplay: 5 frames in in.gif"},
      {{"--no-gif", "--png", "in.png", "-"}, 0, false, "ripplay: last frame in in.png"},
      {{"bin.dat"}, 0, true, "ripplay: bin.dat: not RIPscrip (no \"!|\" in its first 4 KiB); played as it is"},
      {{"-h"}, 0, false, "Usage: ripplay [OPTION]... SCRIPT..."},
      {{"--help", "--bogus"}, 0, false, "Usage: ripplay [OPTION]... SCRIPT..."},
      {{"--he"}, 0, false, "Usage: ripplay [OPTION]... SCRIPT..."},
      {{"-V"}, 0, false, "ripplay (glidebar) " GLIDEBAR_VERSION},
      {{"--version"}, 0, false, "ripplay (glidebar) " GLIDEBAR_VERSION},
      // --info: no play, what the script holds.
      {{"--info", "b.rip"}, 0, false, "file:      b.rip"},
      {{"-i", "-"}, 0, false, "file:      -"},
      {{"--inf=text", "b.rip"}, 0, false, "file:      b.rip"},
      {{"--info=json", "b.rip"}, 0, false, "["},
      {{"-ijson", "b.rip"}, 0, false, "["},
      {{"-qi", "b.rip"}, 0, false, "file:      b.rip"},
      // A file that fails: status 1, one message.
      {{"missing.rip"}, 1, true, "ripplay: missing.rip: No such file or directory"},
      {{"sub"}, 1, true, "ripplay: sub: Is a directory"},
      {{"--", "-q"}, 1, true, "ripplay: -q: No such file or directory"},
      {{"--gif", "nodir/x.gif", "art.rip"}, 1, true, "ripplay: nodir/x.gif: No such file or directory"},
      {{"--gif", "sub", "art.rip"}, 1, true, "ripplay: sub: Is a directory"},
      {{"--gif", "/dev/full", "art.rip"}, 1, true, "ripplay: /dev/full: No space left on device"},
      {{"--gif", "art.rip", "art.rip"},
       1,
       true,
       "ripplay: art.rip: the GIF would be written over the script; nothing written"},
      {{"-O", "nodir", "art.rip"}, 1, true, "ripplay: nodir: No such file or directory"},
      {{"-O", "b.rip", "art.rip"}, 1, true, "ripplay: b.rip: Not a directory"},
      // Usage errors: status 2, the message and "Try 'ripplay --help'."
      {{}, 2, true, "ripplay: no SCRIPT given"},
      {{"--x"}, 2, true, "ripplay: unrecognized option '--x'"},
      {{"art.rip", "--x=1"}, 2, true, "ripplay: unrecognized option '--x=1'"},
      {{"-z", "art.rip"}, 2, true, "ripplay: invalid option -- 'z'"},
      {{"-qz", "art.rip"}, 2, true, "ripplay: invalid option -- 'z'"},
      {{"--s", "2", "art.rip"}, 2, true, "ripplay: option '--s' is ambiguous; possibilities: '--scale' '--speed'"},
      {{"art.rip", "--gif"}, 2, true, "ripplay: option '--gif' requires an argument"},
      {{"art.rip", "-s"}, 2, true, "ripplay: option requires an argument -- 's'"},
      {{"--quiet=yes", "art.rip"}, 2, true, "ripplay: option '--quiet' doesn't allow an argument"},
      {{"--scale", "9", "art.rip"}, 2, true, bad_scale + "'9'"},
      {{"-s0", "art.rip"}, 2, true, bad_scale + "'0'"},
      {{"-s", "2x", "art.rip"}, 2, true, bad_scale + "'2x'"},
      {{"--baud", "-1", "art.rip"}, 2, true, "ripplay: --baud takes a whole number from 0 to 1000000000, not '-1'"},
      {{"--speed", "0", "art.rip"}, 2, true, bad_speed + "'0'"},
      {{"--speed", "inf", "art.rip"}, 2, true, bad_speed + "'inf'"},
      {{"--speed", "1e999", "art.rip"}, 2, true, bad_speed + "'1e999'"},
      {{"--speed", " 2", "art.rip"}, 2, true, bad_speed + "' 2'"},
      {{"--speed", "2x", "art.rip"}, 2, true, bad_speed + "'2x'"},
      {{"--fps", "0", "art.rip"}, 2, true, "ripplay: --fps takes a whole number from 1 to 100, not '0'"},
      {{"--fps", "101", "art.rip"}, 2, true, "ripplay: --fps takes a whole number from 1 to 100, not '101'"},
      {{"--duration", "-2", "art.rip"},
       2,
       true,
       "ripplay: --duration takes a number above 0 (such as 4, 0.5 or 1e2), not '-2'"},
      {{"-j", "0", "art.rip"}, 2, true, bad_jobs + "'0'"},
      {{"--jobs", "257", "art.rip"}, 2, true, bad_jobs + "'257'"},
      {{"-jx", "art.rip"}, 2, true, bad_jobs + "'x'"},
      {{"-O", "sub", "-o", "x.png", "art.rip"}, 2, true, outdir_named},
      {{"--png", "x.png", "--outdir", "sub", "art.rip"}, 2, true, outdir_named},
      {{"--gif", "x.gif", "--no-gif", "art.rip"}, 2, true, "ripplay: --no-gif cannot be used with --gif"},
      {{"--info=xml", "b.rip"}, 2, true, "ripplay: --info takes text or json, not 'xml'"},
      {{"-iq", "b.rip"}, 2, true, "ripplay: --info takes text or json, not 'q'"},
      {{"--info=", "b.rip"}, 2, true, "ripplay: --info needs a name or a value, not ''"},
      {{"--i", "b.rip"}, 2, true, "ripplay: option '--i' is ambiguous; possibilities: '--icons' '--info'"},
      {{"--info", "-o", "x.png", "b.rip"}, 2, true, info_alone},
      {{"--gif", "g.gif", "-i", "b.rip"}, 2, true, info_alone},
      {{"--no-gif", "--info=json", "b.rip"}, 2, true, info_alone},
      {{"-O", "sub", "--info", "b.rip"}, 2, true, info_alone},
      {{"--gif=", "art.rip"}, 2, true, "ripplay: --gif needs a name or a value, not ''"},
      {{"-o", "x.jpg", "art.rip"}, 2, true, "ripplay: -o needs a name ending in .gif or .png, not 'x.jpg'"},
      {{"-o", "-", "art.rip"}, 2, true, "ripplay: -o needs a name ending in .gif or .png, not '-'"},
      {{"-o", "x.png", "--gif", "y.gif", "art.rip"},
       2,
       true,
       "ripplay: -o cannot be used with --gif, --png or --no-gif"},
      {{"-o", "x.png", "art.rip", "b.rip"}, 2, true, one_file},
      {{"--gif", "g.gif", "art.rip", "b.rip"}, 2, true, one_file},
      {{"-"}, 2, true, "ripplay: standard input has no folder to write beside: name an output with -o, --gif or --png"},
      {{"--no-gif", "-"},
       2,
       true,
       "ripplay: standard input has no folder to write beside: name an output with -o, --gif or --png"},
  };
  for (const Case& c : kCases) {
    std::string name;
    for (const std::string& a : c.args) name += " " + a;
    // A new folder for each case, so a picture written by an earlier row can neither satisfy nor
    // fail the checks of this one.
    Fixture f;
    // The art script is on standard input for every row, though only those naming "-" ask for it.
    ToolResult r = f.Run(c.args, ArtScript());
    EXPECT_EQ(r.status, c.status) << name << "\n" << r.err;
    EXPECT_EQ(FirstLine(c.err ? r.err : r.out), c.first_line) << name;
    // A usage error is compared whole and not by its first line alone: the message, the hint, and
    // nothing on standard output.
    if (c.status == 2) {
      EXPECT_EQ(r.err, c.first_line + "\nTry 'ripplay --help'.\n") << name;
      EXPECT_EQ(r.out, "") << name;
    }
    // Fixture makes none of the names checked here, so one that is found was left behind by the
    // failed run.
    if (c.status != 0) {
      // Nothing is written for a script that failed.
      for (const char* out : {"art.gif", "art.png", "x.png", "x.gif", "g.gif", "in.gif", "sub/art.gif", "sub/art.png"})
        EXPECT_FALSE(FileExists(f.dir / out)) << name << ": " << out;
    }
    // Only rows with status 0 name a PNG. The -q row is among them: quiet silences the words but
    // still writes the pictures.
    if (!c.png.empty()) {
      EXPECT_EQ(PngSize(f.dir / c.png), c.size) << name;
    }
  }
}

TEST(RipplayTest, WritesGifAndPngBesideTheScript) {
  TempDir dir;
  WriteFile(dir / "OUT.RIP", CrawlScript("HI\r\n", "2"));
  ToolResult r = RunRipplay({dir / "OUT.RIP"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The script was named by its full path, and the line repeats that folder in front of both
  // outputs.
  EXPECT_EQ(r.out, "ripplay: 58 frames in " + (dir / "OUT.GIF") + ", last frame in " + (dir / "OUT.PNG") + "\n");
  testing::GifInfo gif = ReadGif(dir / "OUT.GIF");
  EXPECT_EQ(gif.width, 640);
  EXPECT_EQ(gif.height, 350);
  // This one is an ASSERT because the delays are indexed next, and a GIF with too few frames would
  // be read past its end.
  ASSERT_EQ(gif.frames, 1 + 54 + 3);
  EXPECT_GT(gif.delays[1], 0);
  // The last frame has no change after it to time it by, so it is held for the fixed
  // kFinalDelayCs.
  EXPECT_EQ(gif.delays.back(), kFinalDelayCs);

  const testing::RgbPicture png = testing::ReadPng(dir / "OUT.PNG");
  EXPECT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 350);
  // The index is (row * width + column) * 3 and lands on the red byte of a pixel: row 195, last
  // column, is (124,800 + 639) * 3 = 376,317. Row 100 in the same column is read next and has to
  // be black, which shows that the white is confined to the band and does not fill the picture.
  EXPECT_EQ(png.rgb[(195 * 640 + 639) * 3], 0xFF);  // the band's white
  EXPECT_EQ(png.rgb[(100 * 640 + 639) * 3], 0x00);
}

// The outputs beside a script are in capitals only when its extension is.
TEST(RipplayTest, OutputsBesideAScriptTakeTheCaseOfItsExtension) {
  struct Case {
    std::string script, gif, png;
  };
  // Capitals need an extension with a letter in it and no small letter: R1P counts, while 123 has
  // no letter and Rip is mixed, so both get small ones. A name without an extension gets small
  // letters even when it is NOEXT itself. In the last row the dot belongs to the folder, so the
  // name still counts as having no extension.
  const Case kCases[] = {
      {"OUT.RIP", "OUT.GIF", "OUT.PNG"},
      {"art.rip", "art.gif", "art.png"},
      {"Art.Rip", "Art.gif", "Art.png"},
      {"my.art.Rip", "my.art.gif", "my.art.png"},
      {"noext", "noext.gif", "noext.png"},
      {"NOEXT", "NOEXT.gif", "NOEXT.png"},
      {"X.R1P", "X.GIF", "X.PNG"},
      {"x.123", "x.gif", "x.png"},
      {"DIR.D/noext", "DIR.D/noext.gif", "DIR.D/noext.png"},
  };
  for (const Case& c : kCases) {
    Fixture f;
    std::filesystem::create_directory(f.dir / "DIR.D");
    // For the art.rip row this replaces the fixture's script of five changes with a single line,
    // which is why one frame is expected of every row.
    WriteFile(f.dir / c.script, "!|L00000A0A\r\n");
    ToolResult r = f.Run({c.script});
    EXPECT_EQ(r.status, 0) << c.script << ": " << r.err;
    EXPECT_EQ(r.out, "ripplay: 1 frame in " + c.gif + ", last frame in " + c.png + "\n") << c.script;
    EXPECT_EQ(ReadGif(f.dir / c.gif).frames, 1) << c.script;
    EXPECT_EQ(PngSize(f.dir / c.png), std::make_pair(640, 350)) << c.script;
  }
}

// A frame's delay is capped at a GIF's most, 65,535 hundredths, however
// long the gap, and is never below one hundredth however fast the play.
TEST(RipplayTest, FrameDelaysAreCappedAtBothEnds) {
  struct Case {
    std::vector<std::string> args;
    int frames;
    int delay;  // of every frame but the last
  };
  // The cap of 65,535 hundredths is 655.35 s, and a pause of some 800 s would need 80,000. At the
  // other end, speed 6.25 brings a pause down to 1/100 s, and --fps 100 is needed beside it: at
  // the default rate, changes so close together would share frames, as --speed 4 shows in the
  // option table with 3 frames for 5 changes.
  const Case kCases[] = {
      {{"--baud", "1"}, 5, 65535},                  // each pause is some 800 s
      {{"--speed", "1e-9"}, 5, 65535},              // and here years
      {{"--speed", "6.25", "--fps", "100"}, 5, 1},  // each pause is 1/100 s
  };
  for (const Case& c : kCases) {
    std::vector<std::string> args = c.args;
    // The shared arguments go after the case's own, so args[1] stays the value of the first option
    // and can name the case in a failure.
    for (const char* a : {"--gif", "g.gif", "art.rip"}) args.emplace_back(a);
    Fixture f;
    ToolResult r = f.Run(args);
    ASSERT_EQ(r.status, 0) << args[1] << ": " << r.err;
    testing::GifInfo gif = ReadGif(f.dir / "g.gif");
    // The exact count matters as much as the delays: a long gap has to be cut down to the cap, not
    // filled with more frames. It is also what keeps the indexing below within the delays.
    ASSERT_EQ(gif.frames, c.frames) << args[1];
    for (int k = 0; k + 1 < gif.frames; ++k) EXPECT_EQ(gif.delays[k], c.delay) << args[1] << " frame " << k;
    EXPECT_EQ(gif.delays.back(), kFinalDelayCs) << args[1];
  }
}

// Warnings come once a kind with a count of the others alike; the fonts
// found nowhere are named once a run, only those the scripts use; -q
// keeps the errors only.
TEST(RipplayTest, WarningsComeOnceAKindAndMissingFontsOnceARun) {
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  };
  const std::string written =
      "ripplay: 1 frame in w.gif, last frame in w.png\n"
      "ripplay: 1 frame in v.gif, last frame in v.png\n"
      "ripplay: 1 frame in u.gif, last frame in u.png\n";
  // The script asks for 5,000 icons that do not exist, I0 to I4999, so the first is named and
  // 4,999 are counted. BAD1 and BAD2 exist but cannot be read; that is another kind of warning,
  // with a count of its own.
  const std::string w =
      "ripplay: w.rip: icon I0.ICN not found in icons, and 4,999 more\n"
      "ripplay: w.rip: icon icons/BAD1.ICN not read: too short for an icon header (2 bytes), "
      "and 1 more\n"
      "ripplay: w.rip: stroked fonts TRIP.CHR, SANS.CHR not found in fonts; drawing them with "
      "the built-in Hershey fonts\n";
  // v.rip uses TRIP.CHR as well, but w.rip has already reported it, so only GOTH.CHR is left to
  // name. u.rip uses SANS.CHR alone, also reported, and says nothing.
  const std::string v =
      "ripplay: v.rip: stroked font GOTH.CHR not found in fonts; drawing it with the built-in "
      "Hershey font\n";
  // Which script reports a font depends on the order of the scripts: with u.rip first, SANS.CHR is
  // its to name, v.rip adds TRIP.CHR and GOTH.CHR, and w.rip has only its icons left. With three
  // jobs the words must be the same and in the same order as with one. Under -q the warnings go,
  // but the error for missing.rip stays.
  const Case kCases[] = {
      {{"w.rip", "v.rip", "u.rip"}, written, w + v},
      {{"-j", "3", "w.rip", "v.rip", "u.rip"}, written, w + v},
      {{"u.rip", "v.rip", "w.rip"},
       "ripplay: 1 frame in u.gif, last frame in u.png\nripplay: 1 frame in v.gif, last frame in v.png\n"
       "ripplay: 1 frame in w.gif, last frame in w.png\n",
       "ripplay: u.rip: stroked font SANS.CHR not found in fonts; drawing it with the built-in Hershey font\n"
       "ripplay: v.rip: stroked fonts TRIP.CHR, GOTH.CHR not found in fonts; drawing them with the built-in "
       "Hershey fonts\n"
       "ripplay: w.rip: icon I0.ICN not found in icons, and 4,999 more\n"
       "ripplay: w.rip: icon icons/BAD1.ICN not read: too short for an icon header (2 bytes), and 1 more\n"},
      {{"-q", "w.rip", "v.rip", "u.rip"}, "", ""},
      {{"-q", "w.rip", "missing.rip"}, "", "ripplay: missing.rip: No such file or directory\n"},
  };
  std::string many = "!|Y01000400|@0A0AHi|Y03000400|@0A2AHo\r\n";
  for (int i = 0; i < 5000; ++i) many += "!|1I000000010I" + std::to_string(i) + "\r\n";
  // One name comes without its extension and one with it; both have to lead to a file ending in
  // .ICN.
  many += "!|1I000000010BAD1\r\n!|1I000000010BAD2.ICN\r\n";
  for (const Case& c : kCases) {
    std::string name;
    for (const std::string& a : c.args) name += " " + a;
    Fixture f;
    std::filesystem::create_directory(f.dir / "icons");
    std::filesystem::create_directory(f.dir / "fonts");
    WriteFile(f.dir / "icons/BAD1.ICN", "xx");
    // The file's name is in small letters while the script asks for BAD2.ICN. It is counted with
    // the unreadable icons, not the missing ones, only if the lookup ignores case.
    WriteFile(f.dir / "icons/bad2.icn", "yy");
    WriteFile(f.dir / "w.rip", many);
    WriteFile(f.dir / "v.rip", "!|Y01000400|@0A0AHi|Y04000400|@0A2AHo\r\n");
    WriteFile(f.dir / "u.rip", "!|Y03000400|@0A0AHi\r\n");
    // The fonts folder exists but is left empty, so every stroked font a script uses is missing
    // from it.
    std::vector<std::string> args = {"--icons", "icons", "--fonts", "fonts"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolResult r = f.Run(args);
    EXPECT_EQ(r.err, c.err) << name;
    EXPECT_EQ(r.out, c.out) << name;
    // Every row plays w.rip, so its PNG is always there to measure: thousands of missing icons do
    // not stop the play.
    EXPECT_EQ(PngSize(f.dir / "w.png"), std::make_pair(640, 350)) << name;
  }
}

// A script that fails does not stop the others; the status tells.
TEST(RipplayTest, SeveralScriptsEachBesideItself) {
  Fixture f;
  // --no-gif comes after the scripts and still applies to all of them. The name sub/../b.rip is
  // kept as it was given in the line written, although the picture lands beside art.png.
  ToolResult r = f.Run({"art.rip", "missing.rip", "sub/../b.rip", "--no-gif"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "ripplay: last frame in art.png\nripplay: last frame in sub/../b.png\n");
  EXPECT_EQ(r.err, "ripplay: missing.rip: No such file or directory\n");
  EXPECT_EQ(PngSize(f.dir / "art.png"), std::make_pair(640, 350));
  EXPECT_EQ(PngSize(f.dir / "b.png"), std::make_pair(640, 350));
  EXPECT_FALSE(FileExists(f.dir / "art.gif"));
  // Run again in the same folder, now with GIFs, so this has to follow the check that art.gif is
  // absent.
  EXPECT_EQ(f.Run({"art.rip", "b.rip"}).status, 0);
  EXPECT_EQ(ReadGif(f.dir / "b.gif").frames, 1);
}

// The GIF ends at the duration; the PNG is the end of the whole script.
TEST(RipplayTest, DurationCutsTheGifNotThePng) {
  Fixture f;
  WriteFile(f.dir / "long.rip", CrawlScript("ABCDEFGHIJ\r\n", "2"));
  ASSERT_EQ(f.Run({"--gif", "whole.gif", "--png", "whole.png", "long.rip"}).status, 0);
  ASSERT_EQ(f.Run({"--gif", "cut.gif", "--png", "cut.png", "--duration", "2", "long.rip"}).status, 0);
  // The files are compared byte for byte, so the cut play must end on the very picture of the
  // whole one.
  EXPECT_EQ(ReadFile(f.dir / "cut.png"), ReadFile(f.dir / "whole.png"));
  testing::GifInfo whole = ReadGif(f.dir / "whole.gif"), cut = ReadGif(f.dir / "cut.gif");
  // More than ten frames make sure that there is a real play to cut, and that the sum below has
  // delays to add.
  ASSERT_GT(cut.frames, 10);
  EXPECT_LT(cut.frames, whole.frames);
  int shown = 0;  // hundredths of a second before the last frame
  // The last frame is left out, as its delay is the fixed final one and not part of the play. The
  // rest must come to at most 200 hundredths, the 2 s asked for, and to more than 150, so that a
  // cut made far too early fails too.
  for (int k = 0; k + 1 < cut.frames; ++k) shown += cut.delays[k];
  EXPECT_LE(shown, 200);
  EXPECT_GT(shown, 150);
}

// 5,000 palette changes over a busy picture, each after a pause: the GIF
// has the frames of the play's clock, not one a command, and stays small.
TEST(RipplayTest, PaletteStormGivesASmallGif) {
  std::string script = "!|*\r\n";
  unsigned seed = 1;
  auto next = [&seed](int n) {
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same picture on
    // each run, so the limit on the file's size is a steady one. The shift drops the lowest bits,
    // which repeat after short periods in a generator of this kind.
    seed = seed * 1103515245 + 12345;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
  };
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Two digits in base 36: 349 is 9 * 36 + 25 and gives "9P". The value must be from 0 to 1295, or
  // the first digit is read past the table; the largest one asked for here is 639.
  auto meganum = [&](int v) { return std::string{digits[v / 36], digits[v % 36]}; };
  for (int i = 0; i < 600; ++i)
    script += "!|c" + meganum(next(16)) + "|L" + meganum(next(640)) + meganum(next(350)) + meganum(next(640)) +
              meganum(next(350)) + "\r\n";
  // The value alternates, 04 first and then 01, so that each command really changes the palette.
  // With its empty line a round is 11 bytes, 55,000 in all, and those bytes are the time over
  // which the storm is spread.
  for (int i = 0; i < 5000; ++i) script += std::string("!|a01") + (i % 2 ? "01" : "04") + "\r\n\r\n";
  Fixture f;
  WriteFile(f.dir / "storm.rip", script);
  ToolResult r = f.Run({"storm.rip"});
  ASSERT_EQ(r.status, 0) << r.err;
  const double play = static_cast<double>(script.size()) * kSecondsPerByte;
  testing::GifInfo gif = ReadGif(f.dir / "storm.gif");
  // The play's length follows from its bytes, and the frame rate then limits the frames, with two
  // to spare. The lower limit fails a GIF that skips the storm, and 4u << 20 is 4 MiB.
  EXPECT_LE(gif.frames, static_cast<int>(play * kDefaultFps) + 2);
  EXPECT_GT(gif.frames, 100);
  EXPECT_LT(std::filesystem::file_size(f.dir / "storm.gif"), 4u << 20);
}

// On a terminal the bar shows and is wiped at the end; -q keeps it away.
TEST(RipplayTest, ProgressBarOnATerminalOnly) {
  Fixture f;
  for (bool quiet : {false, true}) {
    int master = -1;
    // The child gets the new terminal as its standard input, output and error, so the bar and the
    // line naming what was written both arrive through `master`.
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child is a copy of the test process: it must leave through _exit and never return into
      // the test, or the remaining tests would run twice.
      if (::chdir(f.dir.path().c_str()) != 0) ::_exit(126);
      // The argument list has a fixed length, so the loud run needs some option in the place of
      // -q, and --no-gif does not touch the bar.
      const char* q = quiet ? "-q" : "--no-gif";
      ::execl(RIPPLAY_BINARY, RIPPLAY_BINARY, q, "art.rip", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const std::string seen = glidebar::testing::ReadTerminalUntil(master, "\n", 10000) +
                             glidebar::testing::ReadTerminalUntil(master, "<end>", 2000);
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // This also shows that the child reached ripplay, since a failed chdir or exec ends with 126
    // or 127.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(seen.find("art.rip [") != std::string::npos, !quiet) << seen;
    // Draw puts the bar's text between the return and the wipe, so the two side by side come only
    // from Clear. Finding them proves that the bar was removed, not merely drawn.
    EXPECT_EQ(seen.find("\r\033[K") != std::string::npos, !quiet) << seen;
    EXPECT_EQ(seen.find("ripplay: ") != std::string::npos, !quiet) << seen;
  }
  // Not on a terminal: no bar unless asked for.
  ToolResult r = f.Run({"art.rip"});
  EXPECT_EQ(r.err, "");
}

// The README's example: the upper-cased viewer word finds ripplay on PATH.
TEST(RipplayTest, TheToolRunsItAsItsViewer) {
  TempDir dir;
  WriteFile(dir / "story.txt", "HELLO\r\n");
  std::string bin = RIPPLAY_BINARY;
  // The folder of the binary under test comes first, so that its ripplay is found before one
  // installed in the system.
  std::string path = "PATH=" + bin.substr(0, bin.find_last_of('/')) + ":/usr/bin:/bin";
  ToolResult r = glidebar::testing::RunGlidebar({"story.txt", "out.rip", "20", "3", "ripplay"}, {dir.path(), {path}});
  EXPECT_EQ(r.status, 0) << r.err;
  // The script is asked for as out.rip and appears in capitals. Its extension then gives the two
  // pictures capitals as well, and they exist only if the viewer was really run.
  for (const char* name : {"OUT.RIP", "OUT.GIF", "OUT.PNG"}) EXPECT_TRUE(FileExists(dir / name)) << name;
}

}  // namespace
}  // namespace glidebar::player
