// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/call_play.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "player/line/downloads.h"
#include "player/line/transfer.h"
#include "player/rip/terminal.h"
#include "player/text/cp437.h"
#include "player/view/host_keys.h"
#include "player/view/host_stream.h"
#include "player/view/live_buttons.h"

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
// How often a transfer's file and bytes are looked at for the status line.
constexpr double kTransferStatusGap = 0.25;
// How many turns a transfer has to end once the board has hung up.
constexpr int kSettleTurns = 400;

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
      : options_(options), display_(display), clock_(clock), line_(line), start_(clock.Now()) {
    TerminalOptions t = TerminalOptionsFor(options.play, "", options.installed_fonts_dir);
    t.warn = options.warn;
    t.live_buttons = true;
    terminal_ = std::make_unique<Terminal>(t);
    buttons_ = std::make_unique<LiveButtons>(*terminal_);
    stream_ = std::make_unique<HostStream>(*terminal_, [this](std::string_view reply) { line_.Send(reply); });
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
  void SendCommand(const std::optional<std::string>& command);
  // Reads what the line has; kBytes or kNothing while the call is up.
  Connection::Read ReadLine();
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
  void Status(bool force);

  const CallOptions& options_;
  Display& display_;
  Clock& clock_;
  Connection& line_;
  double start_;
  double ended_at_ = kForever;
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<LiveButtons> buttons_;
  std::unique_ptr<HostStream> stream_;
  double interval_;
  double last_show_ = -kForever;
  bool full_ = true;
  std::uint64_t shown_changes_ = 0;
  std::string state_ = "connected";
  std::string note_;
  std::string shown_status_;
  std::unique_ptr<Transfer> transfer_;
  std::optional<BlockMode> asking_;  // an upload waiting for the user's yes
  double transfer_status_at_ = -kForever;
};

CallEnd Session::Run() {
  Show(true);
  for (;;) {
    if (TakeEvents()) {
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
      if (transfer_) SettleTransfer();
      stream_->Finish();
      Show(true);
      if (read == Connection::Read::kFailed) return {CallEnd::How::kFailed, "the connection failed: " + line_.error()};
      return {CallEnd::How::kHungUp,
              line_.error().empty() ? "the board hung up" : "the board hung up: " + line_.error()};
    }
    if (transfer_) PumpTransfer();
    Show(false);
    Status(false);
    if (read == Connection::Read::kBytes) continue;  // more may be there at once
    pollfd p[2] = {{line_.fd(), static_cast<short>(POLLIN | (line_.wants_write() ? POLLOUT : 0)), 0},
                   {transfer_ ? transfer_->fd() : -1, POLLIN, 0}};
    ::poll(p, 2, kTurnMs);
  }
}

bool Session::TakeEvents() {
  for (int i = 0; i < 64; ++i) {
    const ViewEvent event = display_.Wait(0);
    if (event.kind == ViewEvent::Kind::kNone) return false;
    if (Handle(event)) return true;
  }
  return false;
}

bool Session::Handle(const ViewEvent& event) {
  if (event.kind != ViewEvent::Kind::kQuit && (transfer_ || asking_)) {
    // The keys are not the board's while a transfer runs: Ctrl-] cancels
    // it, and an upload asked for waits for y.
    if (event.kind != ViewEvent::Kind::kKey) return false;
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
    return false;
  }
  switch (event.kind) {
    case ViewEvent::Kind::kQuit: return true;
    case ViewEvent::Kind::kKey:
      if (event.key == kHangUpKey) return true;
      if (std::optional<std::string> command = event.key < 256 ? buttons_->Key(event.key) : std::nullopt) {
        SendCommand(command);
      } else {
        line_.Send(KeyBytes(event.key));
      }
      break;
    case ViewEvent::Kind::kPress: buttons_->Press(event.x, event.y); break;
    case ViewEvent::Kind::kMotion: buttons_->Motion(event.x, event.y); break;
    case ViewEvent::Kind::kRelease:
      if (buttons_->held()) SendCommand(buttons_->Release(event.x, event.y));
      break;
    case ViewEvent::Kind::kResize: full_ = true; break;
    case ViewEvent::Kind::kNone: break;
  }
  return false;
}

void Session::SendCommand(const std::optional<std::string>& command) {
  if (!command || command->empty()) return;
  line_.Send(HostCommandBytes(*command));
  note_ = "sent: " + Cp437ToUtf8(*command);
}

Connection::Read Session::ReadLine() {
  char buffer[kReadPiece];
  const double stop = clock_.Now() + kReadBudget;
  Connection::Read result = Connection::Read::kNothing;
  for (;;) {
    // A transfer takes the board's bytes only as fast as its program does.
    const std::size_t room = transfer_ ? std::min(sizeof buffer, transfer_->room()) : sizeof buffer;
    if (room == 0) return result;
    std::size_t got = 0;
    const Connection::Read read = line_.ReadSome(buffer, room, &got);
    if (read != Connection::Read::kBytes) return read == Connection::Read::kNothing ? result : read;
    result = read;
    const std::string_view bytes(buffer, got);
    if (options_.capture && !options_.capture->Write(bytes) && note_.find("capture") == std::string::npos)
      note_ = "capture stopped: " + options_.capture->error();
    if (transfer_) {
      transfer_->FromBoard(bytes);
    } else if (asking_) {
      // The board's side waits for ours, and says so again: passed over.
    } else {
      stream_->Feed(bytes);
      std::string rest;
      if (std::optional<BlockMode> block = stream_->TakeBlockMode(&rest)) {
        StartBlock(*block, rest);
        return result;
      }
    }
    if (clock_.Now() > stop) return result;
  }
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
  Screen& screen = terminal_->screen();
  const double t = clock_.Now();
  if (!full_ && screen.changes() == shown_changes_) return;
  if (!now && t < last_show_ + interval_) return;
  const Rect changed = full_ ? Rect{} : screen.dirty();
  if (!changed.Empty()) display_.Show(screen, changed);
  screen.ClearDirty();
  full_ = false;
  shown_changes_ = screen.changes();
  last_show_ = t;
}

void Session::Status(bool force) {
  const double end = std::min(ended_at_, clock_.Now());
  const std::string line = CallStatusLine(options_.board, state_, end - start_, note_);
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
