// SPDX-License-Identifier: GPL-3.0-or-later
// The host's queries answered on a terminal: |1F in each of its formats
// (a file with a fixed time, in a fixed local time zone) and the names
// that must find nothing; |1 ESC now, on a click in the graphics or the
// text window, and turned off; |1D; |1R from the icon folder only, depth-
// limited and bounded in size; |#.
#include "player/view/host_queries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "player/rip/terminal.h"
#include "player/view/local_files.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::TempDir;
using glidebar::testing::WriteFile;

// 14 November 2023, 22:13:20 UTC: 17:13:20 in EST5.
constexpr std::time_t kMtime = 1700000000;

class HostQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "EST5", 1);
    ::tzset();
    ::mkdir(icons_.c_str(), 0700);
    WriteFile(icons_ + "/Icon.icn", std::string(1234, 'i'));
    const timespec times[2] = {{kMtime, 0}, {kMtime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (icons_ + "/Icon.icn").c_str(), times, 0), 0);
    ::mkdir((icons_ + "/sub").c_str(), 0700);
    WriteFile(icons_ + "/sub/inner.icn", "x");
    WriteFile(dir_ / "outside.icn", "o");
    TerminalOptions o;
    o.icons_dir = icons_;
    o.on_command = [this](const RipCommand& c) { queries_->Command(c); };
    terminal_ = std::make_unique<Terminal>(o);
    TextVariableHost host;
    host.ask = [](const VariableQuestion& q) { return std::optional<std::string>("asked " + q.name); };
    variables_ = std::make_unique<TextVariables>(*terminal_, host);
    queries_ = std::make_unique<HostQueries>(
        *terminal_, *variables_, [this](std::string_view r) { replies_ += r; }, [this] { ++no_more_; });
  }
  void TearDown() override {
    ::unsetenv("TZ");
    ::tzset();
  }
  // The replies to `line`.
  std::string Replies(const std::string& line) {
    replies_.clear();
    terminal_->Line(line);
    return replies_;
  }
  TempDir dir_;
  std::string icons_ = dir_ / "icons";
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<TextVariables> variables_;
  std::unique_ptr<HostQueries> queries_;
  std::string replies_;
  int no_more_ = 0;
};

TEST_F(HostQueriesTest, FileQueryInEveryFormat) {
  const struct {
    std::string command, want;
  } kCases[] = {
      {"!|1F000000ICON.ICN", "1"},
      {"!|1F010000icon.icn", "1\r"},
      {"!|1F020000ICON.ICN", "1.1234\r"},
      {"!|1F030000ICON.ICN", "1.1234.11/14/23.17:13:20\r"},
      {"!|1F040000icon.icn", "1.ICON.ICN.1234.11/14/23.17:13:20\r"},
      {"!|1F000000NONE.ICN", "0"},
      {"!|1F010000NONE.ICN", "0\r"},
      {"!|1F020000NONE.ICN", "0\r"},
      {"!|1F030000NONE.ICN", "0\r"},
      {"!|1F040000NONE.ICN", "0\r"},
      {"!|1F050000ICON.ICN", ""},  // no such format: no answer
      {"!|1F01", ""},              // cut short
  };
  for (const auto& c : kCases) EXPECT_EQ(Replies(c.command), c.want) << c.command;
}

TEST_F(HostQueriesTest, FileQueryNamesOutsideTheFolderAreAbsent) {
  for (const std::string& name :
       std::vector<std::string>{"../outside.icn", "..\\outside.icn", "sub/inner.icn", "sub\\inner.icn", "C:ICON.ICN",
                                "C:\\ICON.ICN", "..", ".", "sub", icons_ + "/Icon.icn", "ICON.ICN\x01", ""})
    EXPECT_EQ(Replies("!|1F010000" + name), "0\r") << name;
}

TEST_F(HostQueriesTest, QueriesNowOnAClickAndOff) {
  variables_->SetMouse(300, 200, true);
  EXPECT_EQ(Replies("!|1\x1b"
                    "0000at $XY$^M"),
            "at 0300:0200\r");
  EXPECT_EQ(Replies("!|1\x1b"
                    "0000$MSTAT$"),
            "YES");  // no line end unless asked
  EXPECT_EQ(Replies("!|1\x1b"
                    "0000"),
            "");  // nothing to send
  // Kept for a click: the graphics window's anywhere, the text window's in
  // it, with its coordinates in cells.
  EXPECT_EQ(Replies("!|1\x1b"
                    "1000g $XY$^M|1\x1b"
                    "2000t $XY$^M|w0A05140F00"),
            "");
  EXPECT_TRUE(queries_->waiting_for_click());
  variables_->SetMouse(8 * 12, 8 * 7, true);
  replies_.clear();
  EXPECT_TRUE(queries_->Click(8 * 12, 8 * 7));
  EXPECT_EQ(replies_, "t 02:02\r");
  variables_->SetMouse(4, 4, true);
  replies_.clear();
  EXPECT_TRUE(queries_->Click(4, 4));
  EXPECT_EQ(replies_, "g 0004:0004\r");
  // Each mode turned off by itself.
  Replies(
      "!|1\x1b"
      "2000$OFF$");
  variables_->SetMouse(8 * 12, 8 * 7, true);
  replies_.clear();
  EXPECT_TRUE(queries_->Click(8 * 12, 8 * 7));
  EXPECT_EQ(replies_, "g 0096:0056\r");  // the graphics window's query, in the text window too
  Replies(
      "!|1\x1b"
      "1000$OFF$");
  EXPECT_FALSE(queries_->waiting_for_click());
  replies_.clear();
  EXPECT_FALSE(queries_->Click(4, 4));
  EXPECT_EQ(replies_, "");
}

TEST_F(HostQueriesTest, DefineKillNoMoreAndScenes) {
  EXPECT_EQ(Replies("!|1D00000NAME:?Who?Al|1\x1b"
                    "0000$NAME$"),
            "asked NAME");
  EXPECT_EQ(Replies("!|1D00400NAME:Bo|1\x1b"
                    "0000$NAME$"),
            "Bo");
  EXPECT_EQ(Replies("!|1\x1b"
                    "0000$COFF$$CURSOR$|*|1\x1b"
                    "0000$CURSOR$"),
            "NOYES");  // |* turns the cursor on
  Replies("!|1M000000HHHH0000000go");
  EXPECT_EQ(terminal_->buttons().mouse_regions().size(), 1u);
  Replies("!|1K|#|#|#");
  EXPECT_TRUE(terminal_->buttons().mouse_regions().empty());
  EXPECT_EQ(no_more_, 3);
  // A scene plays from the icon folder, its own queries answered; one that
  // reads itself stops at the depth limit; the others find nothing.
  WriteFile(icons_ + "/scene.rip",
            "!|1\x1b"
            "0000from scene^M\r\n");
  WriteFile(icons_ + "/deep.rip",
            "!|1\x1b"
            "0000d|1R00000000DEEP.RIP\r\n");
  WriteFile(icons_ + "/big.rip",
            "!|1\x1b"
            "0000big\r\n" +
                std::string(kMaxLocalScene, 'x'));
  WriteFile(icons_ + "/sub/in.rip",
            "!|1\x1b"
            "0000in\r\n");
  EXPECT_EQ(Replies("!|1R00000000scene.rip|1\x1b"
                    "0000after"),
            "from scene\rafter");
  EXPECT_EQ(Replies("!|1R00000000deep.rip"), std::string(Terminal::kMaxSceneDepth, 'd'));
  for (std::string_view refused : {"big.rip", "sub/in.rip", "../scene.rip", "C:scene.rip", "scene"})
    EXPECT_EQ(Replies("!|1R00000000" + std::string(refused)), "") << refused;
}

// A scene that plays itself many times over, by |1R or by "$>NAME$" in a
// query, stops at the plays' limit rather than a power of its plays, and
// so does a query that names one scene many times.
TEST_F(HostQueriesTest, ScenesThatPlayThemselvesOverAreBounded) {
  // A query that answers "d", then `what` `times` times over.
  const auto query = [](const std::string& what, int times) {
    std::string line =
        "!|1\x1b"
        "0000d";
    for (int i = 0; i < times; ++i) line += what;
    return line;
  };
  WriteFile(icons_ + "/fan.rip", query("|1R00000000FAN.RIP", 8) + "\r\n");
  WriteFile(icons_ + "/fan2.rip", query("$>FAN2$", 8) + "\r\n");
  WriteFile(icons_ + "/one.rip", query("", 0) + "\r\n");
  const struct {
    std::string line;
    std::size_t least, most;  // the scenes played
  } kCases[] = {
      {"!|1R00000000fan.rip", Terminal::kMaxSceneDepth, Terminal::kMaxScenePlays},
      {"!|1\x1b"
       "0000$>FAN2$",
       Terminal::kMaxSceneDepth, Terminal::kMaxScenePlays},
      // Its own "d" is one more than the scenes.
      {query("$>ONE$", 100), TextVariables::kMaxPlays + 1, TextVariables::kMaxPlays + 1},
  };
  for (const auto& c : kCases) {
    const std::string replies = Replies(c.line);
    const std::size_t played = static_cast<std::size_t>(std::count(replies.begin(), replies.end(), 'd'));
    EXPECT_GE(played, c.least) << c.line;
    EXPECT_LE(played, c.most) << c.line;
  }
}

}  // namespace
}  // namespace glidebar::player
