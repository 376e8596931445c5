// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/call_play.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "player/rip/terminal.h"
#include "player/text/cp437.h"
#include "player/view/host_command.h"
#include "player/view/host_keys.h"
#include "player/view/host_queries.h"
#include "player/view/host_stream.h"
#include "player/view/live_buttons.h"
#include "player/view/pick_menu.h"
#include "player/view/question_box.h"
#include "player/view/text_variables.h"

namespace glidebar::player {
namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();
// The longest the play waits on one of the line and the user before it
// looks at the other, in milliseconds.
constexpr int kTurnMs = 5;
// Reading goes on at most this long before the screen and the user are
// looked at again.
constexpr double kReadBudget = 0.02;
constexpr std::size_t kReadPiece = 1 << 16;
// A scene is taken as complete this long after its last command when no
// "|#" says so; the clicks made while it arrives wait until then, at most
// kMostHeld of them.
constexpr double kSceneTimeOut = 1.0;
constexpr std::size_t kMostHeld = 16;

std::string ClockText(double seconds) {
  const long s = std::max(0L, static_cast<long>(seconds));
  const std::string mm = std::to_string(s / 60 % 60), ss = std::to_string(s % 60);
  const std::string m_s = (s >= 3600 && mm.size() < 2 ? "0" + mm : mm) + ":" + (ss.size() < 2 ? "0" + ss : ss);
  return s >= 3600 ? std::to_string(s / 3600) + ":" + m_s : m_s;
}

// One call on the display, from the first byte to its end.
class Session {
 public:
  Session(const CallOptions& options, Display& display, Clock& clock, Connection& line)
      : options_(options), display_(display), clock_(clock), line_(line), start_(clock.Now()) {
    TerminalOptions t = TerminalOptionsFor(options.play, "", options.installed_fonts_dir);
    t.warn = options.warn;
    t.live_buttons = true;
    t.on_command = [this](const RipCommand& command) { Command(command); };
    terminal_ = std::make_unique<Terminal>(t);
    buttons_ = std::make_unique<LiveButtons>(*terminal_);
    variables_ = std::make_unique<TextVariables>(*terminal_, VariableHost());
    const auto reply = [this](std::string_view reply) { line_.Send(reply); };
    queries_ = std::make_unique<HostQueries>(*terminal_, *variables_, reply, [this] { SendHeld(); });
    // A query's text goes through the templates and pick lists as a
    // click's command does.
    queries_->SetProcess([this](std::string_view text, const std::function<std::string(std::string_view)>& expand) {
      HostCommandHooks hooks = Hooks();
      hooks.expand = expand;
      const std::optional<std::string> processed = commands_.Process(text, hooks);
      return processed ? HostCommandBytes(*processed) : std::string();
    });
    stream_ = std::make_unique<HostStream>(*terminal_, reply);
    interval_ = 1.0 / std::max(1, options.play.fps);
  }
  CallEnd Run();
  // The end shown in the status line; the time stops there.
  void Ended(const std::string& state) {
    ended_at_ = clock_.Now();
    state_ = state;
    Status(true);
  }

 private:
  // The user's events waiting; true when the user ended the call.
  bool TakeEvents();
  bool Handle(const ViewEvent& event);
  // Processes and sends a region's host command; a pick list the user
  // abandoned ends the call.
  void SendCommand(const std::optional<std::string>& command);
  // How a host command is processed: the variables, the radio groups on
  // the screen, a pick list asked over the picture.
  HostCommandHooks Hooks();
  // Passes each board's bytes to the stream, and the buttons they drew to
  // the templates.
  void Feed(std::string_view bytes);
  TextVariableHost VariableHost();
  // Each command the board's scene carries out.
  void Command(const RipCommand& command);
  // The clicks' commands held while a scene arrived, sent.
  void SendHeld();
  // Reads what the line has; kBytes or kNothing while the call is up.
  Connection::Read ReadLine();
  void Show(bool now);
  void Status(bool force);

  const CallOptions& options_;
  Display& display_;
  Clock& clock_;
  Connection& line_;
  double start_;
  double ended_at_ = kForever;
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<LiveButtons> buttons_;
  std::unique_ptr<TextVariables> variables_;
  std::unique_ptr<HostQueries> queries_;
  std::unique_ptr<HostStream> stream_;
  HostCommands commands_;
  std::uint64_t regions_seen_ = 0;
  std::optional<Rect> shown_focus_;
  double interval_;
  double scene_at_ = -kForever;  // the last command of a scene not yet complete
  std::vector<std::string> held_;
  bool quit_ = false;  // the user quit in a pick list or while a question was asked
  bool status_bar_ = true;
  bool feeding_ = false;  // the board's bytes are being read
  double last_show_ = -kForever;
  bool full_ = true;
  std::uint64_t shown_changes_ = 0;
  std::string state_ = "connected";
  std::string note_;
  std::string shown_status_;
};

CallEnd Session::Run() {
  Show(true);
  for (;;) {
    if (!held_.empty() && clock_.Now() > scene_at_ + kSceneTimeOut) SendHeld();
    if (TakeEvents() || quit_) {
      line_.HangUp();
      return {CallEnd::How::kQuit, ""};
    }
    const Connection::Read read = ReadLine();
    if (read == Connection::Read::kNothing && line_.wants_write() && !line_.Flush()) {
      stream_->Finish();
      Show(true);
      return {CallEnd::How::kFailed, "the connection failed: " + line_.error()};
    }
    if (read == Connection::Read::kEnded || read == Connection::Read::kFailed) {
      stream_->Finish();
      Show(true);
      if (read == Connection::Read::kFailed) return {CallEnd::How::kFailed, "the connection failed: " + line_.error()};
      return {CallEnd::How::kHungUp,
              line_.error().empty() ? "the board hung up" : "the board hung up: " + line_.error()};
    }
    Show(false);
    Status(false);
    if (read == Connection::Read::kBytes) continue;  // more may be there at once
    pollfd p{line_.fd(), static_cast<short>(POLLIN | (line_.wants_write() ? POLLOUT : 0)), 0};
    ::poll(&p, 1, kTurnMs);
  }
}

bool Session::TakeEvents() {
  for (int i = 0; i < 64; ++i) {
    const ViewEvent event = display_.Wait(0);
    if (event.kind == ViewEvent::Kind::kNone) return false;
    if (Handle(event) || quit_) return true;
  }
  return false;
}

bool Session::Handle(const ViewEvent& event) {
  switch (event.kind) {
    case ViewEvent::Kind::kQuit: return true;
    case ViewEvent::Kind::kKey:
      if (event.key == kHangUpKey) return true;
      buttons_->set_hot_keys(variables_->hot_keys());
      buttons_->set_tab_fields(variables_->tab_keys());
      if (std::optional<std::string> command = event.key < 256 ? buttons_->Key(event.key) : std::nullopt) {
        SendCommand(command);
      } else {
        const KeyMode mode = variables_->doorway()      ? KeyMode::kDoorway
                             : variables_->vt102_keys() ? KeyMode::kVt102
                                                        : KeyMode::kAnsi;
        line_.Send(KeyBytes(event.key, mode));
      }
      break;
    case ViewEvent::Kind::kPress:
      variables_->SetMouse(event.x, event.y, true);
      if (!buttons_->Press(event.x, event.y)) queries_->Click(event.x, event.y);
      break;
    case ViewEvent::Kind::kMotion:
      variables_->SetMouse(event.x, event.y, buttons_->held());
      buttons_->Motion(event.x, event.y);
      break;
    case ViewEvent::Kind::kRelease:
      variables_->SetMouse(event.x, event.y, false);
      if (buttons_->held()) SendCommand(buttons_->Release(event.x, event.y));
      break;
    case ViewEvent::Kind::kResize: full_ = true; break;
    case ViewEvent::Kind::kNone: break;
  }
  return false;
}

void Session::SendCommand(const std::optional<std::string>& command) {
  if (!command || command->empty()) return;
  HostCommandHooks hooks = Hooks();
  const std::optional<std::string> text = commands_.Process(*command, hooks);
  if (!text || text->empty()) return;
  note_ = "sent: " + Cp437ToUtf8(*text);
  std::string bytes = HostCommandBytes(*text);
  if (bytes.empty()) return;
  // A click while the board is still sending its scene waits for the
  // scene's end, as the board expects it.
  if (clock_.Now() <= scene_at_ + kSceneTimeOut) {
    if (held_.size() < kMostHeld) held_.push_back(std::move(bytes));
    return;
  }
  line_.Send(bytes);
}

HostCommandHooks Session::Hooks() {
  HostCommandHooks hooks;
  hooks.expand = [this](std::string_view text) { return variables_->Expand(text); };
  hooks.radio_groups = RadioGroups(terminal_->buttons().mouse_regions());
  hooks.pick = [this](const PickList& list) {
    const PickAnswer answer = AskPick(display_, terminal_->screen(), list, kHangUpKey);
    if (answer.how == PickAnswer::How::kAbandon) quit_ = true;
    full_ = true;
    return answer;
  };
  return hooks;
}

void Session::Feed(std::string_view bytes) {
  stream_->Feed(bytes);
  const Buttons& buttons = terminal_->buttons();
  const std::uint64_t fresh =
      std::min<std::uint64_t>(buttons.regions_added() - regions_seen_, buttons.mouse_regions().size());
  regions_seen_ = buttons.regions_added();
  if (fresh > 0) commands_.TakeSelected(buttons.mouse_regions(), buttons.mouse_regions().size() - fresh);
}
void Session::SendHeld() {
  scene_at_ = -kForever;
  for (const std::string& bytes : held_) line_.Send(bytes);
  held_.clear();
}

void Session::Command(const RipCommand& command) {
  // Only the board's own commands keep its scene open: not those of a
  // local scene a click's command plays.
  if (feeding_ && !(command.level.empty() && command.type == '#')) scene_at_ = clock_.Now();
  queries_->Command(command);
}

TextVariableHost Session::VariableHost() {
  TextVariableHost host;
  host.ask = [this](const VariableQuestion& q) -> std::optional<std::string> {
    if (quit_) return std::nullopt;  // the user has gone: nothing more is asked
    Show(true);
    return AskOnScreen(display_, terminal_->screen(), q, &quit_);
  };
  host.sound = [this](TerminalSound) { display_.Beep(); };
  host.status_bar = [this](bool shown) {
    status_bar_ = shown;
    Status(true);
  };
  host.warn = options_.warn;
  return host;
}

Connection::Read Session::ReadLine() {
  char buffer[kReadPiece];
  const double stop = clock_.Now() + kReadBudget;
  Connection::Read result = Connection::Read::kNothing;
  for (;;) {
    std::size_t got = 0;
    const Connection::Read read = line_.ReadSome(buffer, sizeof buffer, &got);
    if (read != Connection::Read::kBytes) return read == Connection::Read::kNothing ? result : read;
    result = read;
    const std::string_view bytes(buffer, got);
    if (options_.capture && !options_.capture->Write(bytes) && note_.find("capture") == std::string::npos)
      note_ = "capture stopped: " + options_.capture->error();
    feeding_ = true;
    Feed(bytes);
    feeding_ = false;
    if (clock_.Now() > stop) return result;
  }
}

void Session::Show(bool now) {
  Screen& screen = terminal_->screen();
  const double t = clock_.Now();
  const std::optional<Rect> focus = buttons_->focus();
  if (focus != shown_focus_) full_ = true;
  if (!full_ && screen.changes() == shown_changes_) return;
  if (!now && t < last_show_ + interval_) return;
  const Rect changed = full_ ? Rect{} : screen.dirty();
  if (!changed.Empty()) ShowWithFocus(display_, screen, changed, focus);
  shown_focus_ = focus;
  screen.ClearDirty();
  full_ = false;
  shown_changes_ = screen.changes();
  last_show_ = t;
}

void Session::Status(bool force) {
  const double end = std::min(ended_at_, clock_.Now());
  // The board may hide the status line while the call is up.
  const std::string line =
      status_bar_ || ended_at_ != kForever ? CallStatusLine(options_.board, state_, end - start_, note_) : "";
  if (line == shown_status_ && !force) return;
  shown_status_ = line;
  display_.SetStatus(line);
}

}  // namespace

std::string CallStatusLine(const std::string& board, const std::string& state, double seconds,
                           const std::string& note) {
  std::string line = board + " \u00b7 " + state + " \u00b7 " + ClockText(seconds);
  if (!note.empty()) line += " \u00b7 " + note;
  return line;
}

CallPlay::CallPlay(Display& display, Clock& clock, CallOptions options)
    : display_(display), clock_(clock), options_(std::move(options)) {}

CallEnd CallPlay::Run(Connection& line) {
  Session session(options_, display_, clock_, line);
  CallEnd end = session.Run();
  if (end.how == CallEnd::How::kQuit) return end;
  session.Ended(end.message + " (Ctrl-] or q quits)");
  if (!options_.once) Hold();
  return end;
}

void CallPlay::Failed(const std::string& message) {
  display_.SetStatus(options_.board + " \u00b7 " + message + " (Ctrl-] or q quits)");
  if (!options_.once) Hold();
}

void CallPlay::Hold() {
  for (;;) {
    const ViewEvent event = display_.Wait(kForever);
    if (event.kind == ViewEvent::Kind::kQuit) return;
    if (event.kind == ViewEvent::Kind::kKey &&
        (event.key == kHangUpKey || event.key == 'q' || event.key == kKeyEscape || event.key == 3))
      return;
  }
}

}  // namespace glidebar::player
