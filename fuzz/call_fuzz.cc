// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes from a board, with the user's clicks and keys between them: a
// whole call (its host stream, queries, text variables, templates, pick
// lists and question boxes answered by the scripted user, local scenes
// of an icon folder of its own) never crashes, and with the board's bytes
// cut into the pieces the input's first byte chooses it shows the same
// screen and sends the same bytes as when each stretch comes whole; a
// difference aborts.
//
// The input after its first byte is the board's bytes; each "\xFF\xFE"
// followed by three bytes (kind, a, b) is a user's event there instead:
// a click at (a, b) scaled to the picture, a key a, Enter, Tab, Esc, or a
// move of the mouse. The user's events come once the board's bytes before
// them have all been read.
#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "player/view/call_play.h"
#include "player/view/colors.h"

using namespace glidebar::player;

namespace {

class FixedClock : public Clock {
 public:
  double Now() override { return now; }
  double now = 0;
};

// The board's bytes and the user's events, each at the count of the
// board's bytes before it.
struct Script {
  std::string bytes;
  std::vector<std::pair<std::size_t, ViewEvent>> events;
};

// The board: its bytes in pieces of `piece`, as far as the user's next
// event; then it hangs up.
class FuzzLine : public Connection {
 public:
  // A descriptor of its own, so that the call's waits on the line are told
  // from the pick lists' and question boxes' waits on the user alone.
  FuzzLine(const Script& script, std::size_t piece)
      : Connection(::open("/dev/null", O_RDONLY | O_CLOEXEC)), script_(script), piece_(piece) {}
  Read ReadSome(char* buffer, std::size_t size, std::size_t* got) override {
    if (!pending()) return next_ >= script_.events.size() ? Read::kEnded : Read::kNothing;
    *got = std::min({size, piece_, Limit() - at_});
    std::memcpy(buffer, script_.bytes.data() + at_, *got);
    at_ += *got;
    return Read::kBytes;
  }
  bool Send(std::string_view bytes) override {
    sent.append(bytes.substr(0, std::size_t{1} << 20));
    return true;
  }
  bool Flush() override { return true; }
  bool wants_write() const override { return false; }
  void HangUp() override {}

  bool pending() const { return at_ < Limit(); }
  // The user's next event; nullopt when none is left.
  std::optional<ViewEvent> NextEvent() {
    if (next_ >= script_.events.size()) return std::nullopt;
    return script_.events[next_++].second;
  }
  std::string sent;

 private:
  std::size_t Limit() const {
    return next_ < script_.events.size() ? script_.events[next_].first : script_.bytes.size();
  }
  const Script& script_;
  std::size_t piece_;
  std::size_t next_ = 0, at_ = 0;
};

// The user: the line is ready while the board's bytes are pending, then
// the events come one by one (a pick list or a question box takes them
// too); with none left a wait without end is a quit.
class FuzzDisplay : public Display {
 public:
  FuzzDisplay(FixedClock& clock, FuzzLine& line) : clock_(clock), line_(line) {}
  void Show(const Screen& screen, const Rect&) override { shown = screen.pixels(); }
  void SetStatus(const std::string&) override {}
  void ToggleFullScreen() override {}
  using Display::Wait;
  ViewEvent Wait(double seconds, const Watched& watched) override {
    if (++waits_ > 200000) return ViewEvent{ViewEvent::Kind::kQuit};
    if (watched.fd >= 0 && watched.read && line_.pending()) return ViewEvent{ViewEvent::Kind::kReady};
    clock_.now += 0.01;
    if (std::optional<ViewEvent> event = line_.NextEvent()) return *event;
    // A pick list or a question with no event left is declined, so that
    // the call goes on to the board's end; one that insists ends in a quit.
    if (watched.fd < 0 && escapes_++ < 16) return ViewEvent{ViewEvent::Kind::kKey, kKeyEscape};
    if (seconds == std::numeric_limits<double>::infinity()) return ViewEvent{ViewEvent::Kind::kQuit};
    clock_.now += seconds;
    return {};
  }
  std::vector<std::uint8_t> shown;

 private:
  FixedClock& clock_;
  FuzzLine& line_;
  int waits_ = 0, escapes_ = 0;
};

ViewEvent EventOf(std::uint8_t kind, std::uint8_t a, std::uint8_t b) {
  using Kind = ViewEvent::Kind;
  const int x = a * kWidth / 256, y = b * kHeight / 256;
  switch (kind % 8) {
    case 0: return ViewEvent{Kind::kPress, 0, x, y};
    case 1: return ViewEvent{Kind::kRelease, 0, x, y};
    case 2: return ViewEvent{Kind::kMotion, 0, x, y};
    case 3: return ViewEvent{Kind::kKey, 13};
    case 4: return ViewEvent{Kind::kKey, 9};
    case 5: return ViewEvent{Kind::kKey, kKeyEscape};
    case 6: return ViewEvent{Kind::kKey, kKeyUp + b % 4};
    default: return ViewEvent{Kind::kKey, a == 0x1D ? 'q' : a};  // never the menu, which could write a file
  }
}

Script ScriptOf(std::string_view input) {
  Script script;
  for (std::size_t i = 0; i < input.size();) {
    if (input.compare(i, 2, "\xFF\xFE") == 0 && i + 5 <= input.size()) {
      const auto* e = reinterpret_cast<const std::uint8_t*>(input.data() + i + 2);
      script.events.emplace_back(script.bytes.size(), EventOf(e[0], e[1], e[2]));
      i += 5;
    } else {
      script.bytes += input[i++];
    }
  }
  return script;
}

// An icon folder of its own: a local scene that defines a variable and
// asks a question, one that plays itself, and an icon.
const std::string& IconFolder() {
  static const std::string folder = [] {
    char dir[] = "/tmp/call_fuzz.XXXXXX";
    if (::mkdtemp(dir) == nullptr) std::abort();
    const auto put = [&](const char* name, std::string_view bytes) {
      const std::string path = std::string(dir) + "/" + name;
      FILE* f = std::fopen(path.c_str(), "wb");
      if (f == nullptr) std::abort();
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    };
    put("SCENE.RIP", "!|1D00000NAME,8:?Who?Bob\r\n!|c0F|1M000000HR9P0000000$NAME$ $>LOOP$\r\n");
    put("LOOP.RIP", "!|1R00000000LOOP.RIP|1R00000000SCENE.RIP\r\n");
    put("BOX.ICN", std::string(16, '\x01'));
    return std::string(dir);
  }();
  return folder;
}

struct Call {
  CallEnd::How how;
  std::vector<std::uint8_t> shown;
  std::string sent;
};

Call Play(const Script& script, std::size_t piece) {
  FixedClock clock;
  FuzzLine line(script, piece);
  FuzzDisplay display(clock, line);
  CallOptions options;
  options.play.baud = 0;
  options.play.icons_dir = IconFolder();
  options.board = "fuzz";
  options.once = true;
  options.now = [] { return std::time_t{1700000000}; };
  const CallEnd end = CallPlay(display, clock, options).Run(line);
  return {end.how, display.shown, line.sent};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 16;
  const Script script = ScriptOf(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const Call whole = Play(script, std::numeric_limits<std::size_t>::max());
  const Call cut = Play(script, piece);
  // A user who quits ends the call between two reads, which the pieces
  // place differently (before or after the board's end): only a call the
  // board ended is the same throughout.
  if (whole.how == CallEnd::How::kQuit || cut.how == CallEnd::How::kQuit) return 0;
  if (whole.how != cut.how || whole.shown != cut.shown || whole.sent != cut.sent) std::abort();
  return 0;
}
