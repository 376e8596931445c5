// SPDX-License-Identifier: GPL-3.0-or-later
// A call's clicks and the end of a scene: a click's host command made while
// the board is still sending its scene goes when the board says the scene
// is complete ("|#"), or a second after its last command when it does not;
// a click on a finished scene goes at once. On a clock of the test's own.
#include "player/view/call_play.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "player/view/test_display.h"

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
  std::vector<std::pair<double, std::string>> sent;

 private:
  FakeClock& clock_;
  std::vector<std::pair<double, std::string>> script_;
  std::size_t next_ = 0;
  double end_;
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
    ScriptedDisplay display(clock, {ScriptedDisplay::Mouse(0.2, ViewEvent::Kind::kPress, 300, 150),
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

}  // namespace
}  // namespace glidebar::player
