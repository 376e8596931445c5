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

#include "player/line/downloads.h"
#include "player/line/transfer.h"
#include "player/rip/terminal.h"
#include "player/text/cp437.h"
#include "player/view/call_menu.h"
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
// Reading goes on at most this long before the screen and the user are
// looked at again.
constexpr double kReadBudget = 0.02;
constexpr std::size_t kReadPiece = 1 << 16;
// A scene is taken as complete this long after its last command when no
// "|#" says so; the clicks made while it arrives wait until then, at most
// kMostHeld of them.
constexpr double kSceneTimeOut = 1.0;
constexpr std::size_t kMostHeld = 16;
// How often a transfer's file and bytes are looked at for the status line.
constexpr double kTransferStatusGap = 0.25;
// How many turns a transfer has to end once the board has hung up, and
// how long a turn waits while a transfer runs: its program's bytes do not
// wake the display's wait.
constexpr int kSettleTurns = 400;
constexpr int kTurnMs = 5;
// The largest size in cells the board is told.
constexpr int kMaxTold = 255;

bool EndsWithIgnoringCase(const std::string& name, std::string_view end) {
  if (name.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    char c = name[name.size() - end.size() + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != end[i]) return false;
  }
  return true;
}

// Where a file of a block-mode download goes, by what the board said the
// files are: a scene to show is shown and not kept; scenes, icons and
// help are the icon folder's (where one of the name stays); the dynamic
// kinds place each file by its extension; anything else, and a file that
// is no scene where one was to be shown, is a download, renamed when its
// name is taken.
Placement PlaceFor(const BlockMode& block, const std::string& name, const std::string& downloads,
                   const std::string& icons) {
  const bool scene = EndsWithIgnoringCase(name, ".RIP");
  const bool icon_folder = scene || EndsWithIgnoringCase(name, ".ICN") || EndsWithIgnoringCase(name, ".HLP") ||
                           EndsWithIgnoringCase(name, ".MSK");
  const Placement download{downloads, Clash::kRename, true, false};
  switch (block.file_type) {
    case 0: return scene ? Placement{icons, Clash::kRefuse, false, true} : download;
    case 1:
    case 2:
    case 3: return {icons, Clash::kRefuse, true, false};
    case 4:
    case 5: return icon_folder ? Placement{icons, Clash::kRefuse, true, block.file_type == 5 && scene} : download;
    default: return download;
  }
}

std::string Bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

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
      : options_(options),
        display_(display),
        clock_(clock),
        line_(line),
        start_(clock.Now()),
        capture_(options.capture),
        capture_file_(options.capture ? options.capture_file : ""),
        capturing_(options.capture != nullptr) {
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
    told_columns_ = terminal_->text_window().Columns();
    told_rows_ = terminal_->text_window().Rows();
    interval_ = 1.0 / std::max(1, options.play.fps);
    SetSpeed(options.play.baud);
  }
  CallEnd Run();
  // The end shown in the status line; the time stops there.
  void Ended(const std::string& state) {
    ended_at_ = clock_.Now();
    state_ = state;
    Status(true);
  }

 private:
  // How the call ended on the line, once all it sent is shown; nullopt
  // while it is up.
  std::optional<CallEnd> LineEnd();
  // What the user did; set when it ends the call.
  std::optional<CallEnd> Handle(const ViewEvent& event);
  std::optional<CallEnd> MenuKey(int key);
  // Processes and sends a region's host command; a pick list the user
  // abandoned ends the call.
  void SendCommand(const std::optional<std::string>& command);
  // How a host command is processed: the variables, the radio groups on
  // the screen, a pick list asked over the picture.
  HostCommandHooks Hooks();
  TextVariableHost VariableHost();
  // Each command the board's scene carries out.
  void Command(const RipCommand& command);
  // The clicks' commands held while a scene arrived, sent.
  void SendHeld();
  // Reads what the line has, while fewer than kHeldBytes are held; kBytes
  // or kNothing while the call is up.
  Connection::Read ReadLine();
  // Feeds the bytes held whose time has come at the line's speed.
  void FeedDue();
  // Passes the board's bytes to the stream, and the buttons they drew to
  // the templates.
  void Feed(std::string_view bytes);
  // Tells the board the text window's size in cells when it differs from
  // the size last told.
  void TellSize();
  void SetSpeed(long baud);
  // How long the play may wait before it has something to do.
  double WaitFor() const;
  // Block mode: the transfer the board asks for, asked of the user first
  // when it is an upload and the options say so.
  void StartBlock(const BlockMode& block, const std::string& rest);
  void BeginTransfer(const BlockMode& block, const std::string& rest);
  // Moves the transfer on; at its end says how it went.
  void PumpTransfer();
  void EndTransfer();
  // The board hung up while a transfer ran: the program is given a moment
  // to end well with what it had.
  void SettleTransfer();
  void TransferStatus();
  void Show(bool now);
  void ShowMenu();
  // The call's screen shown whole again, the menu closed if it was open.
  void CloseMenu();
  void Status(bool force);
  MenuState Menu() const { return {capturing_, capture_file_, baud_}; }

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
  std::vector<std::string> held_clicks_;
  bool quit_ = false;  // the user quit in a pick list or while a question was asked
  bool status_bar_ = true;
  bool feeding_ = false;  // the board's bytes are being read
  // The size the board was last told: the text window's when the call
  // starts, the size the connection was made with.
  int told_columns_ = 0, told_rows_ = 0;
  double last_show_ = -kForever;
  bool full_ = true;
  std::uint64_t shown_changes_ = 0;
  std::string state_ = "connected";
  std::string note_;
  std::string shown_status_;
  // The line's speed: seconds a byte (0 as they come), the bytes held and
  // the time the line is done passing the last byte fed.
  long baud_ = 0;
  double seconds_per_byte_ = 0;
  std::string held_;  // the board's bytes not yet passed at the line's speed
  double line_free_ = -kForever;
  std::optional<Connection::Read> line_end_;  // the end read, acted on once all held bytes are shown
  CallMenu menu_;
  bool menu_shown_ = false;  // the menu's picture is what the display shows
  Capture* capture_;
  std::unique_ptr<Capture> own_capture_;  // one the menu started
  std::string capture_file_;
  bool capturing_;
  std::unique_ptr<Transfer> transfer_;
  std::optional<BlockMode> asking_;  // an upload waiting for the user's yes
  double transfer_status_at_ = -kForever;
};

CallEnd Session::Run() {
  Show(true);
  for (;;) {
    if (!held_clicks_.empty() && clock_.Now() > scene_at_ + kSceneTimeOut) SendHeld();
    if (quit_) {
      line_.HangUp();
      return {CallEnd::How::kQuit, ""};
    }
    const Connection::Read read = line_end_ ? Connection::Read::kNothing : ReadLine();
    if (read == Connection::Read::kEnded || read == Connection::Read::kFailed) line_end_ = read;
    FeedDue();
    if (std::optional<CallEnd> end = LineEnd()) {
      if (transfer_) SettleTransfer();
      stream_->Finish();
      CloseMenu();
      return *end;
    }
    if (transfer_) PumpTransfer();
    Show(false);
    Status(false);
    // More may be there at once: the user's events are looked at, not waited for.
    double wait = read == Connection::Read::kBytes && seconds_per_byte_ == 0 ? 0 : WaitFor();
    if (transfer_) wait = std::min(wait, kTurnMs / 1000.0);
    const bool reading = !line_end_ && held_.size() < kHeldBytes;
    const Watched watched{reading || line_.wants_write() ? line_.fd() : -1, reading, line_.wants_write()};
    const ViewEvent event = display_.Wait(wait, watched);
    if (std::optional<CallEnd> end = Handle(event)) {
      // Hung up, the last screen stays: the board's, without the menu.
      if (end->how == CallEnd::How::kUserHungUp) CloseMenu();
      line_.HangUp();
      return *end;
    }
  }
}

std::optional<CallEnd> Session::LineEnd() {
  if (line_end_ && held_.empty()) {
    if (*line_end_ == Connection::Read::kFailed)
      return CallEnd{CallEnd::How::kFailed, "the connection failed: " + line_.error()};
    return CallEnd{CallEnd::How::kHungUp,
                   line_.error().empty() ? "the board hung up" : "the board hung up: " + line_.error()};
  }
  if (!line_end_ && line_.wants_write() && !line_.Flush())
    return CallEnd{CallEnd::How::kFailed, "the connection failed: " + line_.error()};
  return std::nullopt;
}

double Session::WaitFor() const {
  const double now = clock_.Now();
  double wake = std::floor(now - start_) + 1 + start_;  // the status line's clock
  if (!held_.empty()) wake = std::min(wake, line_free_ + seconds_per_byte_);
  if (!held_clicks_.empty()) wake = std::min(wake, scene_at_ + kSceneTimeOut);
  if (!menu_.open() && (full_ || terminal_->screen().changes() != shown_changes_))
    wake = std::min(wake, last_show_ + interval_);
  return std::max(0.0, wake - now);
}

std::optional<CallEnd> Session::Handle(const ViewEvent& event) {
  if (event.kind != ViewEvent::Kind::kQuit && (transfer_ || asking_)) {
    // The keys are not the board's while a transfer runs: Ctrl-] cancels
    // it, and an upload asked for waits for y.
    if (event.kind != ViewEvent::Kind::kKey) return std::nullopt;
    if (asking_) {
      const BlockMode block = *std::exchange(asking_, std::nullopt);
      if (event.key == 'y' || event.key == 'Y') {
        BeginTransfer(block, "");
      } else {
        transfer_ = Transfer::Refusal();
        note_ = "upload refused";
      }
    } else if (event.key == kHangUpKey && !transfer_->refusal()) {
      transfer_->Cancel(line_);
      transfer_.reset();
      state_ = "connected";
      note_ = "transfer cancelled";
    }
    return std::nullopt;
  }
  if (menu_.open() && event.kind == ViewEvent::Kind::kKey) return MenuKey(event.key);
  switch (event.kind) {
    case ViewEvent::Kind::kQuit: return CallEnd{CallEnd::How::kQuit, ""};
    case ViewEvent::Kind::kKey:
      if (event.key == kMenuKey) {
        menu_.Open();
        ShowMenu();
        break;
      }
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
      if (menu_.open()) break;
      variables_->SetMouse(event.x, event.y, true);
      if (!buttons_->Press(event.x, event.y)) queries_->Click(event.x, event.y);
      break;
    case ViewEvent::Kind::kMotion:
      if (menu_.open()) break;
      variables_->SetMouse(event.x, event.y, buttons_->held());
      buttons_->Motion(event.x, event.y);
      break;
    case ViewEvent::Kind::kRelease:
      if (menu_.open()) break;
      variables_->SetMouse(event.x, event.y, false);
      if (buttons_->held()) SendCommand(buttons_->Release(event.x, event.y));
      break;
    case ViewEvent::Kind::kResize:
      full_ = true;
      if (menu_.open()) ShowMenu();
      break;
    case ViewEvent::Kind::kReady:
    case ViewEvent::Kind::kNone: break;
  }
  return std::nullopt;
}

std::optional<CallEnd> Session::MenuKey(int key) {
  const CallMenu::Choice choice = menu_.Key(key, Menu());
  switch (choice.action) {
    case CallMenu::Action::kHangUp: return CallEnd{CallEnd::How::kUserHungUp, "hung up"};
    case CallMenu::Action::kQuit: return CallEnd{CallEnd::How::kQuit, ""};
    case CallMenu::Action::kSpeed: SetSpeed(choice.baud); break;
    case CallMenu::Action::kCaptureOn:
    case CallMenu::Action::kCaptureOff:
      capturing_ = choice.action == CallMenu::Action::kCaptureOn;
      note_ = capturing_ ? "capture on" : "capture off";
      break;
    case CallMenu::Action::kCaptureTo: {
      std::string error;
      if ((own_capture_ = Capture::Open(choice.file, &error, false))) {
        capture_ = own_capture_.get();
        capture_file_ = choice.file;
        capturing_ = true;
        note_ = "capture on";
      } else {
        note_ = "no capture: " + error;
      }
      break;
    }
    case CallMenu::Action::kClose:
    case CallMenu::Action::kNone: break;
  }
  if (menu_.open()) {
    ShowMenu();
  } else {
    full_ = true;
    Show(true);
  }
  Status(true);
  return std::nullopt;
}

void Session::SendCommand(const std::optional<std::string>& command) {
  if (!command || command->empty()) return;
  HostCommandHooks hooks = Hooks();
  // A chain of templates cannot ask or play more than one expansion does.
  variables_->BeginCommand();
  const std::optional<std::string> text = commands_.Process(*command, hooks);
  variables_->EndCommand();
  if (!text || text->empty()) return;
  note_ = "sent: " + Cp437ToUtf8(*text);
  std::string bytes = HostCommandBytes(*text);
  if (bytes.empty()) return;
  // A click while the board is still sending its scene waits for the
  // scene's end, as the board expects it.
  if (clock_.Now() <= scene_at_ + kSceneTimeOut) {
    if (held_clicks_.size() < kMostHeld) held_clicks_.push_back(std::move(bytes));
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
  feeding_ = true;
  stream_->Feed(bytes);
  feeding_ = false;
  TellSize();
  const Buttons& buttons = terminal_->buttons();
  const std::uint64_t fresh =
      std::min<std::uint64_t>(buttons.regions_added() - regions_seen_, buttons.mouse_regions().size());
  regions_seen_ = buttons.regions_added();
  if (fresh > 0) commands_.TakeSelected(buttons.mouse_regions(), buttons.mouse_regions().size() - fresh);
  std::string rest;
  if (std::optional<BlockMode> block = stream_->TakeBlockMode(&rest)) {
    // What came after the request, held at the line's speed or not, is the
    // transfer's.
    rest += held_;
    held_.clear();
    StartBlock(*block, rest);
  }
}
void Session::TellSize() {
  const TextWindow& window = terminal_->text_window();
  // A hidden window has no size the board can use: the last one stands.
  if (!window.visible()) return;
  // The window is held to the screen; the bound is kept here all the same,
  // as the telnet and terminal sizes take no more than this.
  const int columns = std::clamp(window.Columns(), 1, kMaxTold);
  const int rows = std::clamp(window.Rows(), 1, kMaxTold);
  if (columns == told_columns_ && rows == told_rows_) return;
  told_columns_ = columns;
  told_rows_ = rows;
  line_.Resize(columns, rows);
}

void Session::SendHeld() {
  scene_at_ = -kForever;
  for (const std::string& bytes : held_clicks_) line_.Send(bytes);
  held_clicks_.clear();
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
    // The user or the board has gone (the board's last command may come
    // after its hang-up): nothing more is asked.
    if (quit_ || line_end_) return std::nullopt;
    Show(true);
    std::optional<std::string> answer = AskOnScreen(display_, terminal_->screen(), q, &quit_);
    Status(true);
    return answer;
  };
  host.sound = [this](TerminalSound) { display_.Beep(); };
  host.status_bar = [this](bool shown) {
    status_bar_ = shown;
    Status(true);
  };
  host.warn = options_.warn;
  host.now = options_.now;
  return host;
}

Connection::Read Session::ReadLine() {
  char buffer[kReadPiece];
  const double stop = clock_.Now() + kReadBudget;
  Connection::Read result = Connection::Read::kNothing;
  while (held_.size() < kHeldBytes) {
    std::size_t got = 0;
    std::size_t room = seconds_per_byte_ > 0 ? kHeldBytes - held_.size() : sizeof buffer;
    // A transfer takes the board's bytes only as fast as its program does.
    if (transfer_) room = std::min(room, transfer_->room());
    if (room == 0) return result;
    const Connection::Read read = line_.ReadSome(buffer, std::min(room, sizeof buffer), &got);
    if (read != Connection::Read::kBytes) return read == Connection::Read::kNothing ? result : read;
    result = read;
    const std::string_view bytes(buffer, got);
    if (capturing_ && !capture_->Write(bytes) && note_.find("capture") == std::string::npos)
      note_ = "capture stopped: " + capture_->error();
    if (transfer_) {
      transfer_->FromBoard(bytes);
    } else if (asking_) {
      // The board's side waits for ours, and says so again: passed over.
    } else if (seconds_per_byte_ > 0) {
      // An idle line passes the first byte from the moment it comes.
      if (held_.empty()) line_free_ = std::max(line_free_, clock_.Now());
      held_.append(bytes);
    } else {
      Feed(bytes);
      if (transfer_ || asking_) return result;
    }
    if (clock_.Now() > stop) return result;
  }
  return result;
}

void Session::FeedDue() {
  if (held_.empty()) return;
  std::size_t due = held_.size();
  if (seconds_per_byte_ > 0) {
    const double passed = std::floor((clock_.Now() - line_free_) / seconds_per_byte_ + 1e-9);
    due = passed <= 0 ? 0 : std::min(held_.size(), static_cast<std::size_t>(std::min(passed, 1e15)));
    line_free_ += static_cast<double>(due) * seconds_per_byte_;
  }
  if (due == 0) return;
  const std::string bytes = held_.substr(0, due);
  held_.erase(0, due);
  Feed(bytes);
}

void Session::SetSpeed(long baud) {
  baud_ = baud;
  seconds_per_byte_ = baud == 0 ? 0 : 10.0 / static_cast<double>(baud);
  line_free_ = clock_.Now();
  state_ = baud == 0 ? "connected" : "connected at " + std::to_string(baud) + " baud";
}

void Session::StartBlock(const BlockMode& block, const std::string& rest) {
  if (!block.upload || options_.uploads == CallOptions::Uploads::kYes) return BeginTransfer(block, rest);
  if (options_.uploads == CallOptions::Uploads::kNo || PlainName(block.name).empty()) {
    transfer_ = Transfer::Refusal();
    note_ = PlainName(block.name).empty() ? "upload refused: the board named no file" : "upload refused";
    return;
  }
  asking_ = block;
  note_ = "the board asks for " + Cp437ToUtf8(PlainName(block.name)) + ": y sends it, another key refuses";
}

void Session::BeginTransfer(const BlockMode& block, const std::string& rest) {
  const std::string icons = options_.play.icons_dir.empty() ? "." : options_.play.icons_dir;
  const std::string& downloads = options_.downloads;
  TransferRequest request;
  request.upload = block.upload;
  request.protocol = block.protocol;
  request.name = PlainName(block.name);
  request.folder = downloads;
  request.place = [block, downloads, icons](const std::string& name) {
    return PlaceFor(block, name, downloads, icons);
  };
  std::string error;
  transfer_ = Transfer::Start(request, &error);
  if (!transfer_) {
    transfer_ = Transfer::Refusal();
    note_ = "transfer refused: " + error;
    return;
  }
  transfer_->FromBoard(rest);
  state_ = block.upload ? "sending" : "receiving";
  transfer_status_at_ = -kForever;
  TransferStatus();
}

void Session::PumpTransfer() {
  if (!transfer_->Pump(line_)) return EndTransfer();
  if (!transfer_->refusal() && clock_.Now() >= transfer_status_at_ + kTransferStatusGap) TransferStatus();
}

void Session::SettleTransfer() {
  if (transfer_->refusal()) return transfer_.reset();
  transfer_->BoardEnded();
  for (int i = 0; i < kSettleTurns && transfer_->Pump(line_); ++i) ::poll(nullptr, 0, kTurnMs);
  EndTransfer();
}

void Session::TransferStatus() {
  transfer_status_at_ = clock_.Now();
  const std::string file = transfer_->file();
  note_ = (file.empty() ? "" : Cp437ToUtf8(file) + " \u00b7 ") + Bytes(transfer_->bytes()) + " \u00b7 Ctrl-] cancels";
}

void Session::EndTransfer() {
  std::unique_ptr<Transfer> transfer = std::move(transfer_);
  state_ = "connected";
  if (transfer->refusal()) return;
  std::vector<Received> received;
  const bool ok = transfer->Finish(&received);
  std::string said;
  for (const Received& r : received) {
    if (!r.bytes.empty()) {
      // Ended as a line, so that what the board sends next starts one.
      stream_->Feed(r.bytes.back() == '\n' ? r.bytes : r.bytes + "\r\n");
      std::string rest;
      stream_->TakeBlockMode(&rest);  // a scene shown starts no transfer
    }
    const std::string name = Cp437ToUtf8(r.name);
    if (!said.empty()) said += "; ";
    if (!r.refused.empty()) {
      said += name + " not kept: " + r.refused;
    } else if (!r.placed.empty()) {
      said += "received " + Cp437ToUtf8(r.placed) + " (" + Bytes(r.size) + ")";
    } else {
      said += "shown " + name;
    }
  }
  if (transfer->upload()) said = ok ? "sent " + Cp437ToUtf8(transfer->file()) : "the upload failed";
  if (!ok && !transfer->upload()) said = said.empty() ? "the transfer failed" : "the transfer failed; " + said;
  note_ = said;
}

void Session::Show(bool now) {
  if (menu_.open()) return;  // the menu's copy is what is shown
  Screen& screen = terminal_->screen();
  const double t = clock_.Now();
  const std::optional<Rect> focus = buttons_->focus();
  if (focus != shown_focus_) full_ = true;
  if (!full_ && screen.changes() == shown_changes_) return;
  if (!now && t < last_show_ + interval_) return;
  const Rect changed = full_ ? Rect{} : screen.dirty();
  if (full_) menu_shown_ = false;
  if (!changed.Empty()) ShowWithFocus(display_, screen, changed, focus);
  shown_focus_ = focus;
  screen.ClearDirty();
  full_ = false;
  shown_changes_ = screen.changes();
  last_show_ = t;
}

void Session::ShowMenu() {
  Screen shown = terminal_->screen();
  DrawMenu(shown, menu_.Lines(Menu()), menu_.asking() ? -1 : menu_.marked());
  display_.Show(shown, Rect{});
  menu_shown_ = true;
}

void Session::CloseMenu() {
  if (menu_shown_) full_ = true;
  menu_.Close();
  Show(true);
}

void Session::Status(bool force) {
  const double end = std::min(ended_at_, clock_.Now());
  const std::string note = menu_.open() ? menu_.StatusLine(Menu()) : note_;
  // The board may hide the status line while the call is up.
  const std::string line = status_bar_ || menu_.open() || ended_at_ != kForever
                               ? CallStatusLine(options_.board, state_, end - start_, note)
                               : "";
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
        (event.key == kMenuKey || event.key == 'q' || event.key == kKeyEscape || event.key == 3))
      return;
  }
}

}  // namespace glidebar::player
