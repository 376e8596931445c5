// SPDX-License-Identifier: GPL-3.0-or-later
// The live play on a display of the tests' own, with a clock that moves
// only while the play waits: the pace of the line at every speed and
// through pauses and jumps, the pictures shown limited and dropped rather
// than late, no waiting that is not a wait in the display, the buttons
// and keys, the snapshots, the scripts one after another.
#include "player/view/live_play.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "player/rip/terminal.h"
#include "player/view/status.h"
#include "player/view/test_display.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using testing::FakeClock;
using testing::RgbaOf;
using testing::ScriptedDisplay;
using Kind = ViewEvent::Kind;

constexpr double kForever = std::numeric_limits<double>::infinity();
constexpr double kByte = 10.0 / 9600;

// A line of `bytes` bytes, its CR LF included, that draws nothing.
std::string Pause(int bytes) { return "!|9Q" + std::string(static_cast<std::size_t>(bytes - 6), '-') + "\r\n"; }

// Three bars, A, B and C, a second of the line apart: A at (0..9, 0..9)
// in colour 1, B at (20.., 0..9) in 2, C at (40.., 0..9) in 4.
const std::string kBarA = "!|S0101|B00000909\r\n";
const std::string kBarB = "!|S0102|B0K000T09\r\n";
const std::string kBarC = "!|S0104|B14001D09\r\n";
const std::string kThreeBars = kBarA + Pause(960) + kBarB + Pause(960) + kBarC;
// When each bar's line has arrived whole.
const double kTimeA = static_cast<double>(kBarA.size()) * kByte;
const double kTimeB = kTimeA + static_cast<double>(960 + kBarB.size()) * kByte;
const double kTimeC = kTimeB + static_cast<double>(960 + kBarC.size()) * kByte;

// The fake display's pixel (x, y) as it was at each picture shown.
struct Shown {
  std::vector<double> times;
  std::vector<std::array<std::uint8_t, 3>> colors;
};

class Recorder : public ScriptedDisplay {
 public:
  Recorder(FakeClock& clock, std::vector<At> events, std::vector<std::pair<int, int>> probes)
      : ScriptedDisplay(clock, std::move(events)), probes_(std::move(probes)), seen(probes_.size()) {}
  void Show(const Screen& screen, const Rect& changed) override {
    const double at = fake_clock().now;
    ScriptedDisplay::Show(screen, changed);
    for (std::size_t i = 0; i < probes_.size(); ++i) {
      const std::size_t p = (static_cast<std::size_t>(probes_[i].second) * kWidth + probes_[i].first) * 4;
      seen[i].times.push_back(at);
      seen[i].colors.push_back({shown[p], shown[p + 1], shown[p + 2]});
    }
  }
  // The first time probe `i` showed a colour other than black; -1 if never.
  double FirstLit(std::size_t i) const {
    for (std::size_t k = 0; k < seen[i].times.size(); ++k)
      if (seen[i].colors[k] != std::array<std::uint8_t, 3>{0, 0, 0}) return seen[i].times[k];
    return -1;
  }
  void SetStatus(const std::string& status) override {
    ScriptedDisplay::SetStatus(status);
    status_times.push_back(fake_clock().now);
  }
  // The first time the status held `text`; -1 if never.
  double FirstStatus(const std::string& text) const {
    for (std::size_t k = 0; k < statuses.size(); ++k)
      if (statuses[k].find(text) != std::string::npos) return status_times[k];
    return -1;
  }
  // The first time probe `i` showed `color`; -1 if never.
  double FirstShowing(std::size_t i, std::array<std::uint8_t, 3> color) const {
    for (std::size_t k = 0; k < seen[i].times.size(); ++k)
      if (seen[i].colors[k] == color) return seen[i].times[k];
    return -1;
  }

 private:
  std::vector<std::pair<int, int>> probes_;

 public:
  std::vector<Shown> seen;
  std::vector<double> status_times;  // when each of `statuses` was set
};

struct Run {
  FakeClock clock;
  std::unique_ptr<Recorder> display;
  std::vector<std::string> sent;
  std::vector<std::string> warnings;
};

LiveOptions Options(bool once = true) {
  LiveOptions o;
  o.once = once;
  o.play.fps = 25;
  return o;
}

std::unique_ptr<Run> Play(const std::vector<LiveScript>& scripts, std::vector<ScriptedDisplay::At> events,
                          LiveOptions options = Options(), std::vector<std::pair<int, int>> probes = {},
                          double show_cost = 0) {
  auto run = std::make_unique<Run>();
  run->display = std::make_unique<Recorder>(run->clock, std::move(events), std::move(probes));
  run->display->show_cost = show_cost;
  options.send = [r = run.get()](const std::string& command) { r->sent.push_back(command); };
  options.warn = [r = run.get()](const std::string&, std::string_view, const std::string& m) {
    r->warnings.push_back(m);
  };
  LivePlay(*run->display, run->clock, options).Run(scripts);
  EXPECT_LE(run->display->timeouts.size(), ScriptedDisplay::kMostWaits) << "a play that waits for nothing";
  return run;
}

LiveScript Script(const std::string& bytes, const std::string& name = "art.rip") {
  return LiveScript{name, "", std::nullopt, bytes};
}

// The screen ripplay ends with for these bytes.
std::vector<std::uint8_t> Final(const std::string& bytes) { return RgbaOf(testing::Play(bytes)->screen); }

TEST(LivePlayTest, KeepsToTheLineAtEverySpeedThroughPausesAndJumps) {
  struct Case {
    const char* name;
    double speed;
    long baud;
    std::vector<ScriptedDisplay::At> events;
    double a, b, c;  // when each bar first shows; -1 for never
  };
  using D = ScriptedDisplay;
  const Case kCases[] = {
      {"at the line's pace", 1, 9600, {}, kTimeA, kTimeB, kTimeC},
      {"twice as fast", 2, 9600, {}, kTimeA / 2, kTimeB / 2, kTimeC / 2},
      {"at 2400 baud", 1, 2400, {}, kTimeA * 4, kTimeB * 4, kTimeC * 4},
      {"all at once at 0 baud", 1, 0, {}, 0, 0, 0},
      {"paused for three seconds", 1, 9600, {D::Key(0.5, ' '), D::Key(3.5, ' ')}, kTimeA, kTimeB + 3, kTimeC + 3},
      {"stopped for three seconds (Ctrl-Z, fg)", 1, 9600, {D::Resumed(3.5, 3)}, kTimeA, kTimeB + 3, kTimeC + 3},
      {"stopped while paused",
       1,
       9600,
       {D::Key(0.2, ' '), D::Resumed(3.5, 3), D::Key(4, ' ')},
       kTimeA,
       kTimeB + 3.8,
       kTimeC + 3.8},
      {"doubled after half a second",
       1,
       9600,
       {D::Key(0.5, '+')},
       kTimeA,
       0.5 + (kTimeB - 0.5) / 2,
       0.5 + (kTimeC - 0.5) / 2},
      {"halved", 1, 9600, {D::Key(0.5, '-')}, kTimeA, 0.5 + (kTimeB - 0.5) * 2, 0.5 + (kTimeC - 0.5) * 2},
      {"End at half a second", 1, 9600, {D::Key(0.5, kKeyEnd)}, kTimeA, 0.5, 0.5},
      {"End while paused", 1, 9600, {D::Key(0.2, ' '), D::Key(0.5, kKeyEnd)}, kTimeA, 0.5, 0.5},
  };
  for (const Case& c : kCases) {
    LiveOptions o = Options();
    o.play.speed = c.speed;
    o.play.baud = c.baud;
    auto run = Play({Script(kThreeBars)}, c.events, o, {{5, 5}, {25, 5}, {45, 5}});
    const double expected[3] = {c.a, c.b, c.c};
    for (std::size_t i = 0; i < 3; ++i) {
      // Within a picture's interval of the line's arrival, never before it.
      const double lit = run->display->FirstLit(i);
      EXPECT_GE(lit, expected[i] - 1e-6) << c.name << ": bar " << i;
      EXPECT_LE(lit, expected[i] + 1.0 / 25 + 1e-6) << c.name << ": bar " << i;
    }
    EXPECT_TRUE(run->display->shown == Final(kThreeBars)) << c.name;
  }
}

// The three bars on one line continued with backslashes, with commands
// that draw nothing between them: each shows as its physical line arrives,
// not when the whole line has.
TEST(LivePlayTest, AContinuedLineShowsAsItArrives) {
  auto continued = [](const std::string& line) { return line.substr(0, line.size() - 2) + "\\\r\n"; };
  std::string filler;  // 960 bytes of unknown commands, 80 bytes a physical line
  for (int i = 0; i < 12; ++i) filler += "|9Q" + std::string(74, '-') + "\\\r\n";
  const std::string script = continued(kBarA) + filler + continued(kBarB.substr(1)) + filler + kBarC.substr(1);
  // A and B once the byte after their physical line (a byte longer, for
  // the backslash) has come, C with the line's end.
  const double expected[3] = {kTimeA + 2 * kByte, kTimeB + 2 * kByte, kTimeC};
  for (const double speed : {1.0, 4.0}) {
    LiveOptions o = Options();
    o.play.speed = speed;
    auto run = Play({Script(script)}, {}, o, {{5, 5}, {25, 5}, {45, 5}});
    for (std::size_t i = 0; i < 3; ++i) {
      // Within a picture's interval, never before.
      const double lit = run->display->FirstLit(i) * speed;
      EXPECT_GE(lit, expected[i] - 1e-6) << "bar " << i << " at speed " << speed;
      EXPECT_LE(lit, expected[i] + speed / 25 + 1e-6) << "bar " << i << " at speed " << speed;
    }
    EXPECT_TRUE(run->display->shown == Final(script));
  }
}

TEST(LivePlayTest, HomePlaysFromTheStart) {
  auto run = Play({Script(kThreeBars)}, {ScriptedDisplay::Key(kTimeB + 0.1, kKeyHome)}, Options(), {{25, 5}, {45, 5}});
  const Shown& b = run->display->seen[0];
  // B shows, goes with the new start, and shows again a line's time later.
  std::vector<double> changes;
  for (std::size_t k = 1; k < b.times.size(); ++k)
    if (b.colors[k] != b.colors[k - 1]) changes.push_back(b.times[k]);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_NEAR(changes[0], kTimeB, 1.0 / 25 + 1e-6);
  EXPECT_NEAR(changes[1], kTimeB + 0.1, 1e-6);
  EXPECT_NEAR(changes[2], kTimeB + 0.1 + kTimeB, 1.0 / 25 + 1e-6);
  EXPECT_NEAR(run->display->FirstLit(1), kTimeB + 0.1 + kTimeC, 1.0 / 25 + 1e-6);
  EXPECT_TRUE(run->display->shown == Final(kThreeBars));
}

// Every wait is one wait in the display: while the play goes on, no more
// than one for each line and each picture; once paused, or at the end,
// one wait without end.
TEST(LivePlayTest, WaitsInTheDisplayAndOnlyThere) {
  auto run = Play({Script(kThreeBars)}, {ScriptedDisplay::Key(kTimeB + 0.1, ' ')}, Options(false));
  const std::vector<double>& t = run->display->timeouts;
  ASSERT_FALSE(t.empty());
  EXPECT_LE(t.size(), 2 * (5 + run->display->show_times.size()));
  EXPECT_EQ(t.back(), kForever) << "paused";
  ASSERT_EQ(run->display->forever_at.size(), 1u);
  EXPECT_NEAR(run->display->forever_at[0], kTimeB + 0.1, 1e-9);
  EXPECT_FALSE(run->display->shown == Final(kThreeBars)) << "C never came";

  run = Play({Script(kThreeBars)}, {}, Options(false));
  ASSERT_EQ(run->display->forever_at.size(), 1u);
  EXPECT_NEAR(run->display->forever_at[0], kTimeC, 1.0 / 25 + 1e-6) << "the last picture held";
  EXPECT_TRUE(run->display->shown == Final(kThreeBars));
}

TEST(LivePlayTest, PicturesAreLimitedAndDroppedRatherThanLate) {
  const std::string crawl = testing::CrawlScript("A LINE OF TEXT THAT CRAWLS\r\n", "3");
  const double play = static_cast<double>(crawl.size()) * kByte;
  struct Case {
    const char* name;
    int fps;
    double show_cost;
  };
  for (const Case& c :
       {Case{"10 a second", 10, 0}, Case{"60 a second", 60, 0}, Case{"a display slower than the pictures", 60, 0.1}}) {
    LiveOptions o = Options();
    o.play.fps = c.fps;
    auto run = Play({Script(crawl)}, {}, o, {}, c.show_cost);
    const std::vector<double>& shows = run->display->show_times;
    ASSERT_GT(shows.size(), 10u) << c.name;
    const double gap = std::max(1.0 / c.fps, c.show_cost);
    for (std::size_t k = 1; k < shows.size(); ++k) EXPECT_GE(shows[k] - shows[k - 1], gap - 1e-6) << c.name;
    EXPECT_LE(static_cast<double>(shows.size()), play / gap + 2) << c.name;
    // The end is shown on time: no picture queued behind another.
    EXPECT_LE(shows.back(), play + gap + 1e-6) << c.name;
    EXPECT_TRUE(run->display->shown == Final(crawl)) << c.name;
  }
}

// `v` in `width` base-36 digits.
std::string M(long v, int width = 2) {
  std::string s(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i, v /= 36)
    s[static_cast<std::size_t>(i)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36];
  return s;
}

// A plain mouse button style of these flags: grey face, label yellow.
std::string MouseStyle(unsigned flags) {
  return "|1B000002" + M(kButtonPlain | kButtonMouse | flags, 4) + "000E000F0807" + "00" + "00" + "0B07" + "000000";
}

// On a grey screen: a field under the first button, never reached; a
// mouse button that inverts, from (10, 10) to (49, 29); a field that
// inverts, (100, 100) to (128, 128); a button of hot key x at (200, 10)
// that resets the screen.
std::string Menu() {
  return "!|S0107|B0000HR9P" + ("|1M00" + M(0) + M(0) + M(72) + M(72) + "0000000under") +
         MouseStyle(kButtonInvertable) + "|1U0A0A1E1E0000<>Go<>GO^M" +
         ("|1M00" + M(100) + M(100) + M(128) + M(128) + "1000000FIELD") + MouseStyle(kButtonResetsScreen) +
         "|1U5K0A6O1E" + M('x') + "00<>Xit<>X\r\n";
}

TEST(LivePlayTest, ButtonsAndFieldsPressAndSend) {
  using D = ScriptedDisplay;
  const double t = 1;  // after the play
  auto run = Play({Script(Menu())},
                  {D::Mouse(t, Kind::kPress, 20, 20), D::Mouse(t + 0.1, Kind::kRelease, 21, 21),
                   D::Mouse(t + 0.2, Kind::kPress, 110, 110), D::Mouse(t + 0.3, Kind::kMotion, 300, 300),
                   D::Mouse(t + 0.4, Kind::kRelease, 300, 300), D::Mouse(t + 0.5, Kind::kPress, 500, 300),
                   D::Mouse(t + 0.6, Kind::kRelease, 500, 300), D::Key(t + 0.7, 'g'), D::Key(t + 0.8, 'X')},
                  Options(false), {{20, 20}, {110, 110}, {0, 200}});
  EXPECT_EQ(run->sent, (std::vector<std::string>{"GO^M", "X"}));
  // The button inverted while held: grey 7 shows as 8 (dark grey).
  const auto& button = run->display->seen[0];
  const auto& field = run->display->seen[1];
  auto color_at = [](const Shown& s, double time) {
    std::array<std::uint8_t, 3> c{};
    for (std::size_t k = 0; k < s.times.size() && s.times[k] <= time + 1e-9; ++k) c = s.colors[k];
    return c;
  };
  const std::array<std::uint8_t, 3> grey{0xAA, 0xAA, 0xAA}, dark{0x55, 0x55, 0x55}, black{0, 0, 0};
  EXPECT_EQ(color_at(button, t - 0.01), grey);
  EXPECT_EQ(color_at(button, t + 0.05), dark) << "pressed";
  EXPECT_EQ(color_at(button, t + 0.15), grey) << "released";
  EXPECT_EQ(color_at(field, t + 0.25), dark) << "the field pressed";
  EXPECT_EQ(color_at(field, t + 0.35), grey) << "the mouse left it";
  EXPECT_EQ(color_at(field, t + 0.45), grey);
  EXPECT_EQ(color_at(run->display->seen[2], t + 0.75), grey) << "no button has g";
  EXPECT_EQ(color_at(run->display->seen[2], t + 0.85), black) << "X reset the screen";
  bool told = false;
  for (const std::string& s : run->display->statuses) told = told || s.find("sent: GO^M") != std::string::npos;
  EXPECT_TRUE(told);
}

// A file's host commands processed as a call processes them, printed with
// their control characters as written: a definition sends nothing, a pick
// list asks over the picture (and holds the play), Tab moves a focus that
// shows as a frame, and Enter clicks the region it is on.
TEST(LivePlayTest, TemplatesPickListsTabAndEnter) {
  using D = ScriptedDisplay;
  const std::string script =
      "!|1M00000014141000000[1:]S $?$^M\r\n"
      "!|1M002S2S34341000000[1]((Who?::a@_A_lpha,b@_B_eta))\r\n";
  const double t = 1;
  auto run = Play({Script(script)},
                  {D::Mouse(t, Kind::kPress, 20, 20), D::Mouse(t + 0.1, Kind::kRelease, 20, 20),
                   D::Mouse(t + 0.2, Kind::kPress, 105, 105), D::Mouse(t + 0.3, Kind::kRelease, 105, 105),
                   D::Key(t + 0.4, 'b'), D::Key(t + 0.5, '\t'), D::Key(t + 0.6, '\t'), D::Key(t + 0.7, '\r'),
                   D::Key(t + 0.8, kKeyEscape), D::Key(t + 0.9, '\t')},
                  Options(false), {{0, 0}, {100, 100}});
  EXPECT_EQ(run->sent, (std::vector<std::string>{"S b^M", "S ^M"}));
  const std::array<std::uint8_t, 3> white{0xFF, 0xFF, 0xFF};
  auto shown_at = [&](std::size_t probe, double time) {
    const Shown& s = run->display->seen[probe];
    std::array<std::uint8_t, 3> c{};
    for (std::size_t k = 0; k < s.times.size() && s.times[k] <= time + 1e-9; ++k) c = s.colors[k];
    return c;
  };
  EXPECT_EQ(shown_at(0, t + 0.55), white) << "the first Tab frames the first field";
  EXPECT_NE(shown_at(1, t + 0.55), white);
  EXPECT_NE(shown_at(0, t + 0.65), white) << "the second Tab moves the frame on";
  EXPECT_EQ(shown_at(1, t + 0.65), white);
  EXPECT_EQ(shown_at(0, t + 0.95), white) << "and round";
}

// Radio buttons in groups 2 and 3, one of group 2 drawn selected: its
// template is defined from the start; a command that embeds group 3's
// waits for a choice there. Check boxes a and b of group 4: their
// template is what those selected define, nothing when none is.
TEST(LivePlayTest, RadioGroupsAndCheckBoxesDefineTemplates) {
  using D = ScriptedDisplay;
  const std::string script =
      "!|1B0000020DMO000F000F080702000F07000000\r\n"
      "!|1U0A0A1414001000<>Z<>[2:]Z\r\n"
      "!|1U0A2S1438000000<>Y<>[2:]Y\r\n"
      "!|1B0000020DMO000F000F080703000F07000000\r\n"
      "!|1U5K0A6414000000<>X<>[3:]X\r\n"
      "!|1B00000200ZK000F000F080704010F07000000\r\n"
      "!|1U8C0A8W14000000<>a<>[4:]a\r\n"
      "!|1U9Q0AAA14000000<>b<>[4:]b\r\n"
      "!|1M00B40KDW3C0000000D $?2$ $?3$$?4$\r\n";
  const double t = 1;
  std::vector<ScriptedDisplay::At> events;
  // Clicks on: the field (nothing: group 3 has no choice), X, the field,
  // Y, b, the field, a, b, the field.
  const std::pair<int, int> kClicks[] = {{450, 70}, {210, 15}, {450, 70}, {15, 110}, {360, 15},
                                         {450, 70}, {310, 15}, {360, 15}, {450, 70}};
  for (const auto& [x, y] : kClicks) {
    const double at = t + 0.2 * static_cast<double>(events.size() / 2);
    events.push_back(D::Mouse(at, Kind::kPress, x, y));
    events.push_back(D::Mouse(at + 0.1, Kind::kRelease, x, y));
  }
  auto run = Play({Script(script)}, events, Options(false));
  EXPECT_EQ(run->sent, (std::vector<std::string>{"D Z X", "D Y Xb", "D Y Xa"}));
}

// The mouse held on a button holds the play; |1K leaves nothing to click.
TEST(LivePlayTest, AHeldButtonHoldsThePlayAndKilledFieldsAreGone) {
  using D = ScriptedDisplay;
  const std::string script = Menu() + Pause(960) + kBarC;
  const double plain = static_cast<double>(script.size()) * kByte;
  auto run = Play({Script(script)}, {D::Mouse(0.5, Kind::kPress, 20, 20), D::Mouse(2.5, Kind::kRelease, 20, 20)},
                  Options(), {{45, 5}});
  EXPECT_NEAR(run->display->FirstShowing(0, {0xAA, 0, 0}), plain + 2, 1.0 / 25 + 1e-6) << "C, red, two seconds late";
  EXPECT_EQ(run->sent, std::vector<std::string>{"GO^M"});

  // A hot key while the mouse holds a button: nothing, and the release
  // still lets the play go on.
  run = Play({Script(script)},
             {D::Mouse(0.5, Kind::kPress, 20, 20), D::Key(1, 'x'), D::Mouse(1.5, Kind::kRelease, 20, 20)}, Options(),
             {{45, 5}});
  EXPECT_EQ(run->sent, std::vector<std::string>{"GO^M"});
  EXPECT_NEAR(run->display->FirstShowing(0, {0xAA, 0, 0}), plain + 1, 1.0 / 25 + 1e-6);

  run = Play({Script(Menu() + "!|1K\r\n")},
             {D::Mouse(1, Kind::kPress, 20, 20), D::Mouse(1.1, Kind::kRelease, 20, 20), D::Key(1.2, 'x')},
             Options(false));
  EXPECT_TRUE(run->sent.empty());
}

TEST(LivePlayTest, SavesWhatIsShownUnderANewName) {
  glidebar::testing::TempDir dir;
  const std::string script = dir / "art.rip";
  glidebar::testing::WriteFile(script, kThreeBars);
  glidebar::testing::WriteFile(dir / "art.png", "not to be lost");
  using D = ScriptedDisplay;
  LiveOptions o = Options(false);
  o.play.geometry.scale = 2;
  auto run = Play({Script(kThreeBars, script)}, {D::Key(kTimeB + 0.5, 's'), D::Key(kTimeC + 1, 's')}, o);
  EXPECT_EQ(glidebar::testing::ReadFile(dir / "art.png"), "not to be lost");
  // The first while B was the last bar shown, the second at the end, each
  // as ripplay writes the screen at that point of the script.
  const glidebar::testing::ToolResult ab = testing::RunRipplay({"--no-gif", "-s", "2", "--png", dir / "ab.png", "-"},
                                                               {dir.path(), {}, kBarA + Pause(960) + kBarB});
  ASSERT_EQ(ab.status, 0) << ab.err;
  ASSERT_EQ(testing::RunRipplay({"--no-gif", "-s", "2", "--png", dir / "abc.png", script}).status, 0);
  EXPECT_TRUE(testing::ReadPng(dir / "art-1.png") == testing::ReadPng(dir / "ab.png"));
  EXPECT_TRUE(testing::ReadPng(dir / "art-2.png") == testing::ReadPng(dir / "abc.png"));
  EXPECT_EQ(testing::ReadPng(dir / "art-2.png").width, 1280);
  bool told = false;
  for (const std::string& s : run->display->statuses)
    told = told || s.find("saved " + (dir / "art-2.png")) != std::string::npos;
  EXPECT_TRUE(told);
}

TEST(LivePlayTest, ScriptsOneAfterAnother) {
  const LiveScript a = Script(kBarA, "a.rip"), b = Script(kBarB, "b.rip"), c = Script(kBarC, "c.rip");
  // With --once each plays to its end, then the next.
  auto run = Play({a, b, c}, {}, Options(), {{5, 5}, {25, 5}, {45, 5}});
  EXPECT_TRUE(run->display->shown == Final(kBarC));
  EXPECT_NE(run->display->statuses.back().find("c.rip (3 of 3)"), std::string::npos) << run->display->statuses.back();
  // Without it each end shows for three seconds, then the next script
  // begins; the last holds its end until the user quits.
  run = Play({a, b, c}, {}, Options(false));
  const double b_at = run->display->FirstStatus("b.rip (2 of 3)");
  const double c_at = run->display->FirstStatus("c.rip (3 of 3)");
  EXPECT_NEAR(b_at, kTimeA + 3, 1.0 / 25 + 1e-6);
  EXPECT_NEAR(c_at, b_at + static_cast<double>(kBarB.size()) * kByte + 3, 1.0 / 25 + 1e-6);
  ASSERT_EQ(run->display->forever_at.size(), 1u);
  EXPECT_NEAR(run->display->forever_at[0], c_at + static_cast<double>(kBarC.size()) * kByte, 1.0 / 25 + 1e-6);
  EXPECT_TRUE(run->display->shown == Final(kBarC));
  // The keys move at once, back and on, and q quits during the three seconds.
  using D = ScriptedDisplay;
  run = Play({a, b, c},
             {D::Key(1, kKeyRight), D::Key(1.5, kKeyPageUp), D::Key(2, kKeyPageDown), D::Key(2.5, kKeyRight),
              D::Key(3, kKeyLeft), D::Key(3.5, 'q')},
             Options(false));
  EXPECT_NEAR(run->display->FirstStatus("b.rip (2 of 3)"), 1, 1e-6);
  EXPECT_NEAR(run->display->FirstStatus("c.rip (3 of 3)"), 2.5, 1e-6);
  EXPECT_TRUE(run->display->shown == Final(kBarB)) << "c then back to b";
  EXPECT_TRUE(run->display->forever_at.empty()) << "q quit";
  run = Play({a, b}, {D::Key(1, kKeyLeft), D::Key(2, 'q')}, Options(false));
  EXPECT_TRUE(run->display->shown == Final(kBarA)) << "no script before the first";
  // Paused at its end, a picture stays; each key or press starts the three
  // seconds again.
  run = Play({a, b}, {D::Key(1, ' '), D::Key(10, ' ')}, Options(false));
  EXPECT_NEAR(run->display->FirstStatus("b.rip (2 of 2)"), 13, 1e-6);
  EXPECT_NE(run->display->FirstStatus("a.rip (1 of 2) - paused at 100%"), -1);
  run = Play({a, b}, {D::Key(2, 'g'), D::Mouse(4, Kind::kPress, 5, 5), D::Mouse(4.5, Kind::kRelease, 5, 5)},
             Options(false));
  EXPECT_NEAR(run->display->FirstStatus("b.rip (2 of 2)"), 7, 1e-6);
}

// Home plays from the start, and the status forgets what was done in the
// play before: the command sent, the picture saved.
TEST(LivePlayTest, HomeClearsTheStatusNote) {
  glidebar::testing::TempDir dir;
  const std::string script = dir / "menu.rip";
  glidebar::testing::WriteFile(script, Menu());
  using D = ScriptedDisplay;
  const struct {
    const char* note;
    std::vector<D::At> events;
  } kCases[] = {
      {"sent: GO^M", {D::Mouse(1, Kind::kPress, 20, 20), D::Mouse(1.1, Kind::kRelease, 20, 20)}},
      {"saved ", {D::Key(1, 's')}},
  };
  for (const auto& c : kCases) {
    std::vector<D::At> events = c.events;
    events.push_back(D::Key(2, kKeyHome));
    auto run = Play({Script(Menu(), script)}, events, Options(false));
    const std::vector<std::string>& s = run->display->statuses;
    const std::vector<double>& at = run->display->status_times;
    ASSERT_GT(run->display->FirstStatus(c.note), 0) << c.note;
    ASSERT_GE(at.back(), 2) << c.note << ": a status after Home";
    for (std::size_t k = 0; k < s.size(); ++k) {
      if (at[k] < 2) continue;
      EXPECT_EQ(s[k].find(c.note), std::string::npos) << s[k];
    }
    EXPECT_EQ(s.back(), script + " - played") << c.note;
  }
}

TEST(LivePlayTest, TheStatusTellsTheStateAndFullScreenIsTheDisplays) {
  using D = ScriptedDisplay;
  LiveScript titled = Script(kThreeBars);
  titled.title = "Three Bars";
  auto run = Play({titled}, {D::Key(0.5, ' '), D::Key(0.6, '+'), D::Key(0.7, 'f'), D::Key(0.8, ' ')}, Options(false));
  const std::vector<std::string>& s = run->display->statuses;
  // The share played when paused: the bytes of half a second.
  const std::string at = std::to_string(480 * 100 / static_cast<int>(kThreeBars.size())) + "%";
  auto has = [&](const std::string& text) {
    for (const std::string& line : s)
      if (line == text) return true;
    return false;
  };
  EXPECT_EQ(s.front(), "art.rip - Three Bars - playing 0%");
  EXPECT_TRUE(has("art.rip - Three Bars - paused at " + at));
  EXPECT_TRUE(has("art.rip - Three Bars - paused at " + at + " x2"));
  EXPECT_EQ(s.back(), "art.rip - Three Bars - played x2");
  EXPECT_EQ(run->display->full_screen_toggles, 1);
}

TEST(StatusLineTest, LeavesOutWhatIsNotNeeded) {
  struct Case {
    PlayStatus status;
    std::string line;
  };
  using P = PlayStatus::Phase;
  const Case kCases[] = {
      {{"art.rip", "", 0, 1, P::kPlaying, 42, 1, ""}, "art.rip - playing 42%"},
      {{"-", "", 0, 1, P::kPaused, 7, 0.5, ""}, "standard input - paused at 7% x0.5"},
      {{"a.rip", "Dragon", 1, 3, P::kEnded, 100, 4, "sent: G^M"}, "a.rip (2 of 3) - Dragon - played x4 - sent: G^M"},
  };
  for (const Case& c : kCases) EXPECT_EQ(StatusLine(c.status), c.line);
}

TEST(PaceTest, PlayTimeAgainstTheWallClock) {
  Pace pace(100, 1);
  EXPECT_DOUBLE_EQ(pace.At(101.5), 1.5);
  pace.SetSpeed(102, 4);
  EXPECT_DOUBLE_EQ(pace.At(103), 6);
  EXPECT_DOUBLE_EQ(pace.WallWhen(10), 104);
  pace.SetPaused(103, true);
  EXPECT_DOUBLE_EQ(pace.At(200), 6);
  EXPECT_EQ(pace.WallWhen(7), kForever);
  pace.SetPaused(300, false);
  pace.SetHeld(301, true);
  EXPECT_DOUBLE_EQ(pace.At(400), 10);
  pace.SetHeld(400, false);
  EXPECT_DOUBLE_EQ(pace.At(401), 14);
  pace.JumpTo(401, 1000);
  EXPECT_DOUBLE_EQ(pace.At(402), 1004);
  EXPECT_DOUBLE_EQ(pace.WallWhen(3), 401) << "a time passed already is now";
}

TEST(ReadScriptTest, TheWholeScriptAndItsTitle) {
  glidebar::testing::TempDir dir;
  testing::SauceFields f;
  f.title = "Dragon\x01s Lair";
  f.file_size = static_cast<std::uint32_t>(kBarA.size());
  glidebar::testing::WriteFile(dir / "t.rip", kBarA + "\x1A" + testing::SauceRecord(f));
  std::string error;
  std::optional<LiveScript> s = ReadScript(dir / "t.rip", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->title, "Dragon\u263As Lair");
  EXPECT_EQ(s->bytes.substr(0, kBarA.size() + 1), kBarA + "\x1A");
  EXPECT_FALSE(ReadScript(dir / "none.rip", &error));
  EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
}  // namespace glidebar::player
