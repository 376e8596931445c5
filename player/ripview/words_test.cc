// SPDX-License-Identifier: GPL-3.0-or-later
// What ripview says, through its real binary beside ripplay's: the same
// script gives the same warnings in the same words, the count of the
// others alike included; no name or text from a script reaches standard
// error or the window's title raw; and each host command is one inert
// line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "player/ripview/run.h"
#include "player/text/test_hostile.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::TempDir;
using glidebar::testing::ToolOptions;
using glidebar::testing::ToolResult;
using glidebar::testing::WriteFile;

// Standard error's lines with the program's name taken off their start.
std::vector<std::string> Words(const std::string& err, const std::string& program) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line.rfind(program + ": ", 0) == 0 ? line.substr(program.size() + 2) : "<unnamed> " + line);
  return lines;
}

// ripplay writing a PNG, and ripview in a window of the offscreen driver
// to the end of the play, on `script` in `dir` with its fonts and icons
// looked for in folders there.
std::pair<ToolResult, ToolResult> Both(const TempDir& dir, const std::string& script) {
  ToolOptions o;
  o.cwd = dir.path();
  o.env = {glidebar::testing::PathEntry(), "HOME=" + dir.path()};
  const std::vector<std::string> where = {"--fonts", "fonts", "--icons", "icons"};
  std::vector<std::string> ripplay = where, ripview = where;
  for (const char* a : {"--png", "a.png"}) ripplay.push_back(a);
  ripplay.push_back(script);
  for (const char* a : {"--window", "--once", "--baud", "0"}) ripview.push_back(a);
  ripview.push_back(script);
  ToolResult played = glidebar::testing::RunProgram(RIPPLAY_BINARY, ripplay, o);
  o.env.push_back("SDL_VIDEODRIVER=offscreen");
  ToolResult viewed = glidebar::testing::RunProgram(RIPVIEW_BINARY, ripview, o);
  return {played, viewed};
}

TEST(RipviewWordsTest, TheWarningsOfRipplayWordForWord) {
  std::string icons = "!|c0F|L00000Z9Q\r\n";
  for (int i = 0; i < 10; ++i) icons += "!|1I000000010KYRAND" + std::to_string(i) + ".ICN\r\n";
  const std::string sauce_cut_short = "!|c0F|L00000Z9Q\r\n\x1ASAUCE00" + std::string(83, ' ');
  const struct {
    const char* what;
    std::string script, first;
  } kCases[] = {
      {"icons not found", icons, "a.rip: icon KYRAND0.ICN not found in icons, and 9 more"},
      {"not RIPscrip",
       "\x7f"
       "ELF\x02\x01\x01 a program",
       "a.rip: not RIPscrip (no \"!|\" in its first 4 KiB); played as it is"},
      {"a SAUCE record out of shape, told after the play's", icons + sauce_cut_short,
       "a.rip: icon KYRAND0.ICN not found in icons, and 9 more"},
      {"stroked fonts found nowhere", "!|Y01000400|@0A0AHi|Y03000400|@0A2AHo|Y01000400|@0A4AHi\r\n",
       "a.rip: stroked fonts TRIP.CHR, SANS.CHR not found in fonts; drawing them with the built-in Hershey fonts"},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    std::filesystem::create_directory(dir / "fonts");
    std::filesystem::create_directory(dir / "icons");
    WriteFile(dir / "a.rip", c.script);
    const auto [played, viewed] = Both(dir, "a.rip");
    ASSERT_EQ(played.status, 0) << c.what << "\n" << played.err;
    ASSERT_EQ(viewed.status, 0) << c.what << "\n" << viewed.err;
    const std::vector<std::string> said = Words(played.err, "ripplay");
    ASSERT_FALSE(said.empty()) << c.what;
    EXPECT_EQ(said[0], c.first) << c.what;
    EXPECT_EQ(Words(viewed.err, "ripview"), said) << c.what;
  }
}

// A hostile text in a file name (the script's errors and warnings name
// it, and ripplay's line of what it wrote) and in an icon's name: every
// line inert, none forged.
TEST(RipviewWordsTest, NoNameReachesStandardErrorRaw) {
  for (const glidebar::testing::Hostile& h : glidebar::testing::HostileTexts()) {
    TempDir dir;
    std::filesystem::create_directory(dir / "fonts");
    std::filesystem::create_directory(dir / "icons");
    const std::string name = "a" + h.text + ".rip";
    WriteFile(dir / name, "!|1I000000010" + h.text + "\r\n!|1I000000010B.ICN\r\n");
    const auto [played, viewed] = Both(dir, name);
    for (const ToolResult* r : {&played, &viewed}) {
      EXPECT_TRUE(glidebar::testing::Inert(r->err, true)) << h.what << "\n" << r->err;
      EXPECT_EQ(std::count(r->err.begin(), r->err.end(), '\n'), 1) << h.what << ": one warning\n" << r->err;
    }
    EXPECT_TRUE(glidebar::testing::Inert(played.out, true)) << h.what << "\n" << played.out;
    EXPECT_EQ(std::count(played.out.begin(), played.out.end(), '\n'), 1) << h.what << "\n" << played.out;
    const ToolResult missing = Both(dir, "b" + h.text + ".rip").second;
    EXPECT_EQ(missing.status, 1) << h.what;
    EXPECT_TRUE(glidebar::testing::Inert(missing.err, true)) << h.what << "\n" << missing.err;
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << h.what << "\n" << missing.err;
  }
}

// The window's title from a file name that is neither UTF-8 nor free of
// controls: _NET_WM_NAME (which SDL sets only from well-formed UTF-8) and
// WM_NAME both hold the name in its escaped form.
TEST(RipviewWordsTest, TheWindowTitleOfAHostileName) {
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xprop"})
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed";
  TempDir dir;
  WriteFile(dir / "caf\xe9\x1b]0;X\a.rip", "!|c0F|L00000Z9Q\r\n");
  // An X server of its own, numbered by the server itself, so that tests
  // running at once never race for a display.
  WriteFile(dir / "title",
            "Xvfb -displayfd 3 -nolisten tcp 3>display 2>/dev/null & x=$!\n"
            "for i in $(seq 100); do [ -s display ] && break; sleep 0.1; done\n"
            "export DISPLAY=:$(cat display)\n" +
                std::string(RIPVIEW_BINARY) +
                " --window ./caf*.rip & pid=$!\n"
                "for i in $(seq 100); do id=$(xdotool search --class ripview | head -1); [ -n \"$id\" ] && break; "
                "sleep 0.1; done\n"
                "for i in $(seq 100); do xprop -id \"$id\" -notype WM_NAME | grep -q played && break; sleep 0.1; done\n"
                "xprop -id \"$id\" -notype _NET_WM_NAME WM_NAME; kill $pid; kill $x\n");
  ToolOptions o;
  o.cwd = dir.path();
  o.env = {glidebar::testing::PathEntry(), "HOME=" + dir.path(), "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
  const ToolResult r = glidebar::testing::RunProgram("/bin/sh", {"./title"}, o);
  // xprop doubles a backslash in UTF-8 text, not in the legacy kind; it
  // would show a raw control byte as an octal escape.
  EXPECT_EQ(r.out, R"(_NET_WM_NAME = "ripview: ./caf\\xe9\\x1b]0;X\\x07.rip - played")"
                   "\n"
                   R"(WM_NAME = "ripview: ./caf\xe9\x1b]0;X\x07.rip - played")"
                   "\n")
      << r.err;
}

// Host commands: one line each, inert, whether held for the terminal or
// not, in the form the man page tells how to undo; the text the script
// wrote kept, ^M included.
TEST(ViewWordsTest, HostCommandsOneLineEachAndInert) {
  for (const bool held : {false, true}) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ViewWords words({}, out, err);
    words.Hold(held, held);
    for (const glidebar::testing::Hostile& h : glidebar::testing::HostileTexts()) words.Send(h.text);
    words.Send("LOGIN^M");
    words.Send("C:\\ART\\x1b");
    EXPECT_TRUE(!held || std::ftell(out) == 0) << "nothing before the release";
    words.Release();
    std::rewind(out);
    std::string sent(1 << 12, '\0');
    sent.resize(std::fread(sent.data(), 1, sent.size(), out));
    EXPECT_TRUE(glidebar::testing::Inert(sent, true)) << sent;
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\n'),
              static_cast<long>(glidebar::testing::HostileTexts().size()) + 2)
        << sent;
    EXPECT_NE(sent.find("\\x1b]0;PWNED\\x07\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\nLOGIN^M\nC:\\\\ART\\\\x1b\n"), std::string::npos) << sent;
    EXPECT_EQ(std::ftell(err), 0);
    std::fclose(out);
    std::fclose(err);
  }
}

}  // namespace
}  // namespace glidebar::player
