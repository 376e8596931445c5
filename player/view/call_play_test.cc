// SPDX-License-Identifier: GPL-3.0-or-later
// A call on a display of the tests' own. The clicks and the end of a
// scene: a click's host command made while the board is still sending its
// scene goes when the board says the scene is complete ("|#"), or a second
// after its last command when it does not; a click on a finished scene
// goes at once. With the board the other end of a socket pair: the line's
// speed on a clock that moves only when the call waits; the terminal's
// menu, its keys never sent and the screen as it was once it closes; and a
// key's bytes on the line while the call waits, on the real clock.
#include "player/view/call_play.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "player/view/call_menu.h"
#include "player/view/test_display.h"
#include "player/view/text_variables.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using testing::FakeClock;
using testing::ScriptedDisplay;

// A board that sends each piece at its time and hangs up at `end`; what
// the terminal sends is kept with the time it went.
class ScriptedLine : public Connection {
 public:
  ScriptedLine(FakeClock& clock, std::vector<std::pair<double, std::string>> script, double end)
      : Connection(-1), clock_(clock), script_(std::move(script)), end_(end) {}
  Read ReadSome(char* buffer, std::size_t size, std::size_t* got) override {
    clock_.now += 0.05;  // the line's time passes as the play looks at it
    if (next_ < script_.size() && script_[next_].first <= clock_.now) {
      const std::string& bytes = script_[next_++].second;
      *got = std::min(size, bytes.size());
      std::memcpy(buffer, bytes.data(), *got);
      return Read::kBytes;
    }
    return next_ == script_.size() && clock_.now >= end_ ? Read::kEnded : Read::kNothing;
  }
  bool Send(std::string_view bytes) override {
    sent.emplace_back(clock_.now, std::string(bytes));
    return true;
  }
  void HangUp() override {}
  void Resize(int columns, int rows) override { sizes.emplace_back(columns, rows); }
  std::vector<std::pair<double, std::string>> sent;
  std::vector<std::pair<int, int>> sizes;  // each size told, in order

 private:
  FakeClock& clock_;
  std::vector<std::pair<double, std::string>> script_;
  std::size_t next_ = 0;
  double end_;
};

// The scripted line has no descriptor to wake the display's wait: the
// play looks at it again at least every 50 ms, as a line would wake it.
class PollingDisplay : public ScriptedDisplay {
 public:
  using Display::Wait;
  using ScriptedDisplay::ScriptedDisplay;
  ViewEvent Wait(double seconds, const Watched& line) override {
    return ScriptedDisplay::Wait(std::min(seconds, 0.05), line);
  }
};

TEST(CallPlayTest, AClickWaitsForTheEndOfTheScene) {
  const std::string field = "!|1M000000HR9P0000000go^M\r\n";
  const struct {
    const char* name;
    std::vector<std::pair<double, std::string>> script;
    double earliest, latest;  // when the click's command may go
  } kCases[] = {
      {"ended by |#", {{0, field}, {0.5, "!|#|#|#\r\n"}}, 0.5, 0.65},
      {"timed out", {{0, field}}, 1.0, 1.15},
      {"complete before the click", {{0, field + "!|#\r\n"}}, 0.2, 0.3},
  };
  for (const auto& c : kCases) {
    FakeClock clock;
    PollingDisplay display(clock, {ScriptedDisplay::Mouse(0.2, ViewEvent::Kind::kPress, 300, 150),
                                   ScriptedDisplay::Mouse(0.2, ViewEvent::Kind::kRelease, 300, 150)});
    ScriptedLine line(clock, c.script, 1.5);
    CallOptions options;
    options.once = true;
    const CallEnd end = CallPlay(display, clock, options).Run(line);
    EXPECT_EQ(end.how, CallEnd::How::kHungUp) << c.name;
    ASSERT_EQ(line.sent.size(), 1u) << c.name;
    EXPECT_EQ(line.sent[0].second, "go\r") << c.name;
    EXPECT_GE(line.sent[0].first, c.earliest) << c.name;
    EXPECT_LE(line.sent[0].first, c.latest) << c.name;
  }
}

// The board is told the text window's size in cells each time a piece of
// its bytes leaves it changed: not for a window of the same size elsewhere,
// nor a hidden one.
TEST(CallPlayTest, TheBoardIsToldTheTextWindowsSize) {
  const std::string small = "!|w00001B0J00\r\n", full = "!|w0000271600\r\n";
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::pair<int, int>> sizes;
  } kCases[] = {
      {"a smaller window", {small}, {{48, 20}}},
      {"then a reset", {small, "!|*\r\n"}, {{48, 20}, {80, 43}}},
      {"then the full screen", {small, full}, {{48, 20}, {80, 43}}},
      {"the same size elsewhere", {small, "!|w0A0A1L0T00\r\n"}, {{48, 20}}},
      {"the size in force", {full, "text\r\n"}, {}},
      {"hidden", {"!|w0000000000\r\n"}, {}},
      {"changed and back in one piece", {small + full}, {}},
  };
  for (const auto& c : kCases) {
    FakeClock clock;
    PollingDisplay display(clock, {});
    std::vector<std::pair<double, std::string>> script;
    for (const std::string& piece : c.pieces) script.emplace_back(0.5 * static_cast<double>(script.size()), piece);
    ScriptedLine line(clock, script, 1.5);
    CallOptions options;
    options.once = true;
    EXPECT_EQ(CallPlay(display, clock, options).Run(line).how, CallEnd::How::kHungUp) << c.name;
    EXPECT_EQ(line.sizes, c.sizes) << c.name;
  }
}

using Kind = ViewEvent::Kind;

// The board's last command, carried out once it has hung up, asks the
// user nothing: no question box waits for an answer nobody takes.
TEST(CallPlayTest, NothingIsAskedOnceTheBoardHasHungUp) {
  for (const std::string last : {"!|1\x1b"
                                 "0000$NAME$",
                                 "!|1D00000NAME:?Who?"}) {
    FakeClock clock;
    ScriptedDisplay display(clock, {});
    ScriptedLine line(clock, {{0, last}}, 0.5);
    CallOptions options;
    options.once = true;
    EXPECT_EQ(CallPlay(display, clock, options).Run(line).how, CallEnd::How::kHungUp) << last;
    EXPECT_TRUE(display.forever_at.empty()) << last;
  }
}

// A click's chain of templates plays no more local scenes, however long
// it is, than one expansion may: each template of the chain is an
// expansion of its own, but the command's limits are one.
TEST(CallPlayTest, AChainOfTemplatesPlaysABoundedNumberOfScenes) {
  glidebar::testing::TempDir dir;
  glidebar::testing::WriteFile(dir / "one.rip",
                               "!|1\x1b"
                               "0000d\r\n");
  const std::string scene =
      "!|1M0000008P9P0000000[0:]$>ONE$\r\n!|1M008Q00HR9P0000000[" + std::string(60, '0') + "]x\r\n!|#\r\n";
  FakeClock clock;
  PollingDisplay display(
      clock,
      {ScriptedDisplay::Mouse(0.2, Kind::kPress, 100, 150), ScriptedDisplay::Mouse(0.2, Kind::kRelease, 100, 150),
       ScriptedDisplay::Mouse(0.3, Kind::kPress, 500, 150), ScriptedDisplay::Mouse(0.3, Kind::kRelease, 500, 150)});
  ScriptedLine line(clock, {{0, scene}}, 1.5);
  CallOptions options;
  options.play.icons_dir = dir.path();
  options.once = true;
  CallPlay(display, clock, options).Run(line);
  std::string sent;
  for (const auto& [time, bytes] : line.sent) sent += bytes;
  EXPECT_EQ(sent, std::string(TextVariables::kMaxPlays, 'd'));
}

// The caller's end of a socket pair as a connection.
class PairLine : public Connection {
 public:
  explicit PairLine(int fd) : Connection(fd) { ::fcntl(fd, F_SETFL, O_NONBLOCK); }
};

// A board at the other end: what it sends is there before the call
// starts (all of it, within the socket's buffer), and what the call sent
// is read once it has ended.
struct Board {
  Board() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    line = std::make_unique<PairLine>(fds[0]);
    fd = fds[1];
  }
  ~Board() { ::close(fd); }
  void Send(const std::string& bytes) const {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void HangUp() const { ::shutdown(fd, SHUT_WR); }
  // What the caller sent; `hung_up` set when it has closed its end.
  std::string Got(bool* hung_up = nullptr) const {
    std::string got;
    char buffer[4096];
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    if (hung_up) *hung_up = n == 0;
    return got;
  }
  std::unique_ptr<PairLine> line;
  int fd = -1;
};

CallOptions Options(long baud) {
  CallOptions o;
  o.play.baud = baud;
  o.play.fps = 25;
  o.board = "board";
  o.once = true;
  return o;
}

// Each byte takes 10 bits at the line's speed, the call's end waits for
// the last one shown; at 0 they are all shown at once. A query's reply
// goes when the query is shown, not when it arrives.
TEST(CallPlayTest, TheLineSpeedPacesTheBoardsBytes) {
  const struct {
    long baud;
    std::size_t bytes;
    double seconds;
  } kCases[] = {{0, 2400, 0}, {2400, 2400, 10}, {9600, 4800, 5}, {300, 45, 1.5}, {19200, 9600, 5}};
  for (const auto& c : kCases) {
    Board board;
    std::string text;
    for (std::size_t i = 0; i < c.bytes - 4; ++i) text += i % 80 == 79 ? '\n' : 'x';
    board.Send(text + "\x1b[6n");
    board.HangUp();
    FakeClock clock;
    ScriptedDisplay display(clock, {});
    const CallEnd end = CallPlay(display, clock, Options(c.baud)).Run(*board.line);
    EXPECT_EQ(end.how, CallEnd::How::kHungUp) << c.baud;
    EXPECT_NEAR(clock.now, c.seconds, 0.01) << c.baud << " baud, " << c.bytes << " bytes";
    EXPECT_FALSE(board.Got().empty()) << "the query at the end is answered";
    if (c.baud > 0) {
      // Shown as they pass, not all at the end: pictures all along.
      ASSERT_FALSE(display.show_times.empty());
      EXPECT_LT(display.show_times[display.show_times.size() / 2], c.seconds * 0.75) << c.baud;
    }
  }
}

// A board that never stops sending (its line always ready to read): at a
// line speed the call reads ahead by kHeldBytes at most, however long it
// goes on, and shows the bytes at the line's pace.
class EndlessLine : public Connection {
 public:
  EndlessLine() : Connection(::open("/dev/zero", O_RDONLY | O_CLOEXEC)) {}
  Read ReadSome(char* buffer, std::size_t size, std::size_t* got) override {
    std::fill_n(buffer, size, 'x');
    read += * got = size;
    return Read::kBytes;
  }
  std::size_t read = 0;
};

TEST(CallPlayTest, ALineSpeedHoldsBackABoundedPart) {
  EndlessLine line;
  FakeClock clock;
  ScriptedDisplay display(clock, {{20, ViewEvent{Kind::kQuit}}});
  CallPlay(display, clock, Options(2400)).Run(line);
  EXPECT_GE(line.read, kHeldBytes) << "the call reads ahead";
  EXPECT_LE(line.read, kHeldBytes + 20 * 240 + 1) << "and holds no more than kHeldBytes of it";
}

// What the board drew, and the menu's keys at one a second from 1 s: none
// of them goes to the board; keys after the menu closed do.
TEST(CallPlayTest, TheMenuSendsNothingAndDoesWhatItsItemsSay) {
  constexpr int kMenu = kMenuKey, kEsc = kKeyEscape;
  const struct {
    const char* name;
    std::vector<int> keys;
    CallEnd::How how;
    std::string sent;
    std::string status;  // in the last status line
  } kCases[] = {
      {"Esc goes back", {kMenu, kEsc, 'z'}, CallEnd::How::kQuit, "z", "board \u00b7 connected \u00b7 0:0"},
      {"Ctrl-] goes back", {kMenu, kMenu, 'z'}, CallEnd::How::kQuit, "z", "connected \u00b7"},
      {"Enter hangs up", {'a', kMenu, '\r', 'b'}, CallEnd::How::kUserHungUp, "a", "hung up"},
      {"h hangs up", {kMenu, 'H'}, CallEnd::How::kUserHungUp, "", "hung up"},
      {"q quits", {kMenu, 'q', 'b'}, CallEnd::How::kQuit, "", "connected"},
      {"s steps the speed", {kMenu, 's', kMenu, 's', 'z'}, CallEnd::How::kQuit, "z", "connected at 1200 baud"},
      {"Enter on the speed", {kMenu, kKeyDown, kKeyDown, '\r'}, CallEnd::How::kQuit, "", "connected at 300 baud"},
      {"Right and Left step it, the menu open",
       {kMenu, kKeyUp, kKeyUp, kKeyRight, kKeyRight, kKeyLeft, kEsc},
       CallEnd::How::kQuit,
       "",
       "connected at 300 baud"},
      {"a capture asked for and given up", {kMenu, 'c', 'f', kEsc, kEsc, 'z'}, CallEnd::How::kQuit, "z", "connected"},
  };
  for (const auto& c : kCases) {
    Board board;
    board.Send("!|*\r\n!|c0E|B0A0A1E1E\r\nHello");
    FakeClock clock;
    std::vector<ScriptedDisplay::At> events;
    for (std::size_t i = 0; i < c.keys.size(); ++i) events.push_back(ScriptedDisplay::Key(1.0 + i, c.keys[i]));
    events.push_back({1.0 + c.keys.size(), ViewEvent{Kind::kQuit}});
    ScriptedDisplay display(clock, events);
    display.keep_frames = true;
    CallOptions o = Options(0);
    o.once = false;
    const CallEnd end = CallPlay(display, clock, o).Run(*board.line);
    bool hung_up = false;
    EXPECT_EQ(board.Got(&hung_up), c.sent) << c.name;
    EXPECT_TRUE(hung_up) << c.name;
    EXPECT_EQ(end.how, c.how) << c.name;
    ASSERT_FALSE(display.statuses.empty());
    EXPECT_NE(display.statuses.back().find(c.status), std::string::npos) << c.name << ": " << display.statuses.back();
    // The menu showed over the picture (the frame shown as Ctrl-] came),
    // and nothing of it is left.
    const double opened = 1.0 + static_cast<double>(std::find(c.keys.begin(), c.keys.end(), kMenu) - c.keys.begin());
    const auto menu = std::find(display.show_times.begin(), display.show_times.end(), opened);
    ASSERT_NE(menu, display.show_times.end()) << c.name;
    ASSERT_NE(menu, display.show_times.begin()) << c.name;
    const std::size_t at = static_cast<std::size_t>(menu - display.show_times.begin());
    EXPECT_NE(display.frames[at], display.frames[at - 1]) << c.name;
    const bool left_open = display.statuses.back().find("menu:") != std::string::npos;  // q: ended from it
    if (!left_open) {
      EXPECT_EQ(display.frames.back(), display.frames[at - 1]) << c.name;
    }
  }
}

// The speeds stepped from one that is no step (a --baud between two, or
// past the last), and a file name typed: bounded, keys that are no
// character left out of it.
TEST(CallMenuTest, SpeedStepsAndTheFileNameTyped) {
  const struct {
    long baud;
    bool up;
    long next;
  } kSpeeds[] = {{3000, true, 4800},     {3000, false, 2400},    {0, false, 0},          {0, true, 300},
                 {115200, true, 115200}, {200000, true, 200000}, {200000, false, 115200}};
  for (const auto& c : kSpeeds) EXPECT_EQ(NextSpeed(c.baud, c.up), c.next) << c.baud << (c.up ? " up" : " down");
  CallMenu menu;
  menu.Open();
  const MenuState state;
  menu.Key('c', state);
  ASSERT_TRUE(menu.asking());
  for (int key : {int{'a'}, 3, kKeyUp, kKeyF1, 0x82, int{'b'}}) menu.Key(key, state);
  EXPECT_EQ(menu.Lines(state)[1],
            "a\x82"
            "b_");
  for (int i = 0; i < 300; ++i) menu.Key('x', state);
  const CallMenu::Choice choice = menu.Key('\r', state);
  EXPECT_EQ(choice.action, CallMenu::Action::kCaptureTo);
  EXPECT_EQ(choice.file.size(), CallMenu::kMostName + 1) << "a, \u00e9 in two bytes of UTF-8, b, then x to the bound";
  EXPECT_FALSE(menu.open());
}

// The fake display, and the board sending more at set times of its clock
// (at the first wait from then on); "" hangs up.
class BoardAtTimes : public ScriptedDisplay {
 public:
  BoardAtTimes(FakeClock& clock, std::vector<At> events, const Board& board,
               std::vector<std::pair<double, std::string>> sends)
      : ScriptedDisplay(clock, std::move(events)), board_(board), sends_(std::move(sends)) {}
  using Display::Wait;
  ViewEvent Wait(double seconds, const Watched& line) override {
    for (; next_ < sends_.size() && sends_[next_].first <= fake_clock().now; ++next_) {
      if (sends_[next_].second.empty()) {
        board_.HangUp();
      } else {
        board_.Send(sends_[next_].second);
      }
    }
    return ScriptedDisplay::Wait(seconds, line);
  }

 private:
  const Board& board_;
  std::vector<std::pair<double, std::string>> sends_;
  std::size_t next_ = 0;
};

// With no capture, c asks a file name and captures to it from there on,
// never over a file that is there; c again stops it.
TEST(CallPlayTest, TheMenuCapturesToTheFileNamed) {
  glidebar::testing::TempDir dir;
  glidebar::testing::WriteFile(dir / "old.rip", "kept");
  const std::string path = dir / "new.rip", old = dir / "old.rip";
  for (const std::string& name : {path, old}) {
    Board board;
    board.Send("before");
    FakeClock clock;
    std::vector<ScriptedDisplay::At> events = {ScriptedDisplay::Key(1, kMenuKey), ScriptedDisplay::Key(1, 'c')};
    for (char ch : name) events.push_back(ScriptedDisplay::Key(1, static_cast<unsigned char>(ch)));
    events.push_back(ScriptedDisplay::Key(1, 'X'));
    events.push_back(ScriptedDisplay::Key(1, 8));  // Backspace takes the X back
    events.push_back(ScriptedDisplay::Key(1, '\r'));
    events.push_back(ScriptedDisplay::Key(4, kMenuKey));
    events.push_back(ScriptedDisplay::Key(4, 'c'));
    events.push_back({7, ViewEvent{Kind::kQuit}});
    BoardAtTimes display(clock, events, board, {{2, "during"}, {5, "after"}});
    CallOptions o = Options(0);
    o.once = false;
    CallPlay(display, clock, o).Run(*board.line);
    if (name == old) {
      EXPECT_EQ(glidebar::testing::ReadFile(old), "kept");
      EXPECT_NE(std::find_if(display.statuses.begin(), display.statuses.end(),
                             [](const std::string& s) { return s.ends_with("no capture: File exists"); }),
                display.statuses.end());
    } else {
      EXPECT_EQ(glidebar::testing::ReadFile(path), "during");
      EXPECT_NE(display.statuses.back().find("capture off"), std::string::npos) << display.statuses.back();
    }
  }
}

// The board hanging up while the menu is open closes it: the last screen
// is the board's, nothing of the menu on it.
TEST(CallPlayTest, TheMenuClosesWhenTheBoardHangsUp) {
  Board board;
  board.Send("!|*\r\n!|c0E|B0A0A1E1E\r\nBye");
  FakeClock clock;
  BoardAtTimes display(clock, {ScriptedDisplay::Key(1, kMenuKey)}, board, {{2, ""}});
  display.keep_frames = true;
  const CallEnd end = CallPlay(display, clock, Options(0)).Run(*board.line);
  EXPECT_EQ(end.how, CallEnd::How::kHungUp);
  ASSERT_GE(display.frames.size(), 3u);
  const auto menu = std::find(display.show_times.begin(), display.show_times.end(), 1.0);
  ASSERT_NE(menu, display.show_times.end());
  ASSERT_NE(menu, display.show_times.begin());
  const std::size_t at = static_cast<std::size_t>(menu - display.show_times.begin());
  EXPECT_NE(display.frames[at], display.frames[at - 1]);
  EXPECT_EQ(display.frames.back(), display.frames[at - 1]);
  EXPECT_NE(display.statuses.back().find("the board hung up"), std::string::npos) << display.statuses.back();
}

// A display on the real clock whose user types into a pipe: a byte is a
// key, 0xFF closes the window. It blocks in poll() on the keys and the
// line the call gives it, as the front ends do.
class PipeDisplay : public Display {
 public:
  PipeDisplay() { EXPECT_EQ(::pipe2(keys_, O_CLOEXEC), 0); }
  ~PipeDisplay() override {
    ::close(keys_[0]);
    ::close(keys_[1]);
  }
  void Show(const Screen&, const Rect&) override {}
  void SetStatus(const std::string&) override {}
  using Display::Wait;
  ViewEvent Wait(double seconds, const Watched& line) override {
    pollfd p[2] = {{keys_[0], POLLIN, 0}, {line.fd, line.events(), 0}};
    const int ms = std::isinf(seconds) ? -1 : static_cast<int>(std::ceil(seconds * 1000));
    if (::poll(p, line.fd >= 0 ? 2 : 1, ms) <= 0) return {};
    unsigned char key = 0;
    if ((p[0].revents & POLLIN) && ::read(keys_[0], &key, 1) == 1)
      return key == 0xFF ? ViewEvent{Kind::kQuit} : ViewEvent{Kind::kKey, key};
    return ViewEvent{Kind::kReady};
  }
  void Type(unsigned char key) const { ASSERT_EQ(::write(keys_[1], &key, 1), 1); }

 private:
  int keys_[2] = {-1, -1};
};

// A key typed while the call waits is on the line at once: the call waits
// on the line and the user together, not on each in turn. The bound is a
// loose one for a loaded machine; bench/ measures the real figure.
TEST(CallPlayTest, AKeyIsOnTheLineAtOnce) {
  Board board;
  PipeDisplay display;
  CallOptions o = Options(0);
  o.once = false;
  std::vector<double> delays;
  std::thread user([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the call waiting
    for (int i = 0; i < 20; ++i) {
      const auto typed = std::chrono::steady_clock::now();
      display.Type('k');
      pollfd p{board.fd, POLLIN, 0};
      char got = 0;
      if (::poll(&p, 1, 2000) != 1 || ::read(board.fd, &got, 1) != 1 || got != 'k') break;
      delays.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - typed).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(7));  // not in step with any poll of the line
    }
    display.Type(0xFF);
  });
  EXPECT_EQ(CallPlay(display, SteadyClock(), o).Run(*board.line).how, CallEnd::How::kQuit);
  user.join();
  ASSERT_EQ(delays.size(), 20u);
  std::sort(delays.begin(), delays.end());
  EXPECT_LT(delays[10], 0.05) << "the median key took " << delays[10] * 1000 << " ms to the line";
}

}  // namespace
}  // namespace glidebar::player
