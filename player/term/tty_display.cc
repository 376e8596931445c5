// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/term/tty_display.h"

#include <utility>

namespace glidebar::player {
namespace {

// How long the end of a play may take to reach the terminal before it is
// given back: enough for a large picture over a slow link, not so long
// that a link that stopped holds the user.
constexpr double kFlushSeconds = 5;

// The terminal's keys are the view's, code for code.
static_assert(kTermKeyEscape == kKeyEscape && kTermKeyHome == kKeyHome && kTermKeyEnd == kKeyEnd);
static_assert(kTermKeyUp == kKeyUp && kTermKeyDown == kKeyDown && kTermKeyLeft == kKeyLeft &&
              kTermKeyRight == kKeyRight);
static_assert(kTermKeyPageUp == kKeyPageUp && kTermKeyPageDown == kKeyPageDown && kTermKeyF1 == kKeyF1);
static_assert(kTermKeyInsert == kKeyInsert && kTermKeyDelete == kKeyDelete);

ViewEvent::Kind KindOf(TermEvent::Kind kind) {
  switch (kind) {
    case TermEvent::Kind::kKey: return ViewEvent::Kind::kKey;
    case TermEvent::Kind::kPress: return ViewEvent::Kind::kPress;
    case TermEvent::Kind::kRelease: return ViewEvent::Kind::kRelease;
    case TermEvent::Kind::kMotion: return ViewEvent::Kind::kMotion;
    case TermEvent::Kind::kResize: return ViewEvent::Kind::kResize;
    case TermEvent::Kind::kQuit: return ViewEvent::Kind::kQuit;
    case TermEvent::Kind::kReady: return ViewEvent::Kind::kReady;
    case TermEvent::Kind::kNone: break;
  }
  return ViewEvent::Kind::kNone;
}

class TtyDisplay : public Display {
 public:
  explicit TtyDisplay(std::unique_ptr<TermSession> session) : session_(std::move(session)) {}
  // A play that ended by itself (--once) has its last picture sent whole;
  // one the user ended with a key, or the terminal by going away, ends at
  // once.
  ~TtyDisplay() override {
    if (!user_ended_) session_->Flush(kFlushSeconds);
  }

  void Show(const Screen& screen, const Rect& changed) override { session_->Show(screen, changed); }
  void SetStatus(const std::string& status) override { session_->SetStatus(status); }
  void Beep() override { session_->Beep(); }
  using Display::Wait;
  ViewEvent Wait(double seconds, const Watched& line) override {
    const TermEvent e = session_->Wait(seconds, line.fd, line.events());
    ViewEvent v;
    v.kind = KindOf(e.kind);
    v.key = e.key;
    v.x = e.x;
    v.y = e.y;
    user_ended_ = v.kind == ViewEvent::Kind::kKey || v.kind == ViewEvent::Kind::kQuit;
    v.stopped = e.stopped;
    return v;
  }

 private:
  std::unique_ptr<TermSession> session_;
  bool user_ended_ = false;  // the last thing the play heard of was the user's key, or the end of the terminal
};

}  // namespace

std::unique_ptr<Display> OpenTerminalDisplay(const TermDisplayOptions& options, std::string* error) {
  std::unique_ptr<TermSession> session = TermSession::Open(options, error);
  // The session's Open has been given `error` directly, so nothing is added to it here.
  if (!session) return nullptr;
  return std::make_unique<TtyDisplay>(std::move(session));
}

}  // namespace glidebar::player
