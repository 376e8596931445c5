// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/term/term_session.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "player/text/safe_text.h"

// Runs the display on a terminal: picture and status line go out, keys and mouse reports come in
// as events. Show and SetStatus record what is due and call Pump, which sends only once earlier
// output has drained, so changes merge in pending_ while the terminal is slow. Wait is the loop
// that hands out queued events, pumps, sleeps until the nearest deadline and decodes input.
// Construction has a fixed order: Probe fills answers_, the protocol is chosen from them, and
// Relayout then builds the grid and encoder that Render needs.
extern char** environ;

namespace glidebar::player {
namespace {

// How long the terminal has to answer the questions it is asked, and the
// rest of an escape sequence to follow its ESC: over SSH or a slow link
// an arrow's "[C" may come a good tenth of a second after its ESC, and
// must not turn into the Esc key, which quits.
constexpr auto kAnswerTime = std::chrono::milliseconds(1000);
constexpr auto kRestOfSequence = std::chrono::milliseconds(400);
// The keys and clicks kept of those that come while the terminal is asked;
// the rest are dropped, however many are typed.
constexpr std::size_t kEarlyInputs = 256;

std::vector<std::string> Environment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

// Milliseconds until `t`, rounded up, 0 when it has passed.
int MillisUntil(std::chrono::steady_clock::time_point t) {
  const auto left = t - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  // Rounding down would wake a poll just before `t` and make the caller spin through timeouts of
  // 0.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// The sooner of two poll timeouts, where -1 is none.
int Sooner(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

// `text` as one line of at most `cols` characters: controls (C1 too)
// shown as spaces, each byte of no well-formed UTF-8 character as `?`,
// the rest padded with spaces.
std::string StatusLine(const std::string& text, int cols) {
  std::string line;
  int shown = 0;
  for (std::size_t i = 0; i < text.size() && shown < cols;) {
    const std::size_t start = i;
    const char32_t c = NextCharacter(text, i);
    if (c < 0x20 || (c >= 0x7f && c < 0xA0)) {
      line += ' ';
    } else if (c == kNotUtf8) {
      line += '?';  // a byte of no well-formed character: never what follows it
    } else {
      line.append(text, start, i - start);
    }
    ++shown;
  }
  line.append(static_cast<std::size_t>(cols - shown), ' ');
  return line;
}

// Sixel: the picture no larger than the largest image the terminal says
// it shows, less what the encoder adds to it (the rest of its last cells
// across, the rest of its last cell and of a sixel band down); a terminal
// that does not say is taken to show the picture at its own size.
void LimitSixel(const TermAnswers& answers, bool aspect, TermSize* size) {
  if (answers.graphic_width == 0) {
    size->most_width = kSixelWidthUntold;
    size->most_height = aspect ? PictureRows(true) : kSixelHeightUntold;
    return;
  }
  const int cell_w = size->cell_width > 0 ? size->cell_width : kFallbackCellWidth;
  const int cell_h = size->cell_height > 0 ? size->cell_height : kFallbackCellHeight;
  size->most_width = std::max(1, answers.graphic_width - (cell_w - 1));
  size->most_height = std::max(1, answers.graphic_height - (cell_h - 1) - 5);
}

}  // namespace

std::unique_ptr<TermSession> TermSession::Open(const TermDisplayOptions& options, std::string* error, const char* tty,
                                               const std::vector<std::string>* environment) {
  const std::vector<std::string> env = environment ? *environment : Environment();
  // A dumb terminal moves no cursor and shows no colour: it would print
  // every sequence the display sends.
  if (std::find(env.begin(), env.end(), "TERM=dumb") != env.end()) {
    *error = "the terminal is a dumb one (TERM=dumb), which cannot show pictures";
    return nullptr;
  }
  std::unique_ptr<Tty> taken = Tty::Open(error, tty);
  if (!taken) return nullptr;
  return std::unique_ptr<TermSession>(new TermSession(std::move(taken), env, options));
}

// The frame interval is 1 / fps, with fps held to 1..1000 so that 0 cannot divide: 50 gives 20 ms.
TermSession::TermSession(std::unique_ptr<Tty> tty, const std::vector<std::string>& environment,
                         const TermDisplayOptions& options)
    : tty_(std::move(tty)),
      term_(environment),
      options_(options),
      interval_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / std::clamp(options.fps, 1, 1000)))) {
  Probe();
  protocol_ = ChooseProtocol(options.protocol, term_.env(), answers_);
  std::string enter, leave;
  // Pixel reports suit image protocols alone, since PixelToScreen needs a grid of the terminal's
  // own pixels. The decoder is told as well, because the numbers in a report do not show which
  // unit they are in.
  if (protocol_ != TermProtocol::kSymbols && answers_.pixel_mouse) {
    enter = "\x1b[?1016h";
    leave = "\x1b[?1016l";
    decoder_.set_pixel_mouse(true);
  }
  // Deletes the images from a kitty terminal on leaving, and asks for no reply.
  if (protocol_ == TermProtocol::kKitty) leave += "\x1b_Ga=d,d=A,q=2\x1b\\";
  if (!enter.empty() || !leave.empty()) tty_->SetModes(enter, leave);
  Relayout();
}

TermSession::~TermSession() = default;

void TermSession::Probe() {
  if (options_.protocol == TermProtocol::kSymbols) return;
  tty_->Send(Questions(term_.env(), options_.protocol != TermProtocol::kAuto));
  const Clock::time_point deadline = Clock::now() + kAnswerTime;
  while (!answers_.attributes) {
    const int left = MillisUntil(deadline);
    if (left == 0) break;
    std::string input;
    if (tty_->Wait(left, &input).hangup) break;
    decoder_.Feed(input);
    TermInput in;
    while (decoder_.Next(&in)) {
      if (in.kind == TermInput::Kind::kReply) {
        TakeReply(in.reply, &answers_);
      } else if (early_.size() < kEarlyInputs) {
        early_.push_back(std::move(in));
      }
    }
  }
}

void TermSession::Relayout() {
  TermSize size = SizeWithAnswers(tty_->Size(), answers_);
  if (protocol_ == TermProtocol::kSixel) LimitSixel(answers_, options_.aspect, &size);
  layout_ = FitPicture(size, protocol_ != TermProtocol::kSymbols, options_.aspect, RowsBelowCells(protocol_));
  grid_ = std::make_unique<PixelGrid>(layout_);
  std::string out;
  if (encoder_) encoder_->Forget(&out);
  encoder_ = Encoder::Make(protocol_, term_, layout_, answers_.color_registers > 0 ? answers_.color_registers : 256);
  out += "\x1b[0m\x1b[2J";
  tty_->Send(out);
  if (have_picture_) pending_ = Rect{};
  status_due_ = true;
  next_frame_ = Clock::now();
  Pump();
}

void TermSession::Show(const Screen& screen, const Rect& changed) {
  const auto colors = picture_.colors;
  picture_.Take(screen, changed);
  pending_ = pending_.Union(changed);
  // A palette change shows on every pixel, whatever rectangle came with it.
  for (std::size_t i = 0; i < colors.size(); ++i) {
    if (colors[i].r != picture_.colors[i].r || colors[i].g != picture_.colors[i].g ||
        colors[i].b != picture_.colors[i].b) {
      picture_.Take(screen, Rect{});
      pending_ = Rect{};
      break;
    }
  }
  have_picture_ = true;
  Pump();
}

void TermSession::SetStatus(const std::string& status) {
  // The same text still goes on to Pump while it is due, so this call may be the one that sends
  // it.
  if (status == status_ && !status_due_) return;
  status_ = status;
  status_due_ = true;
  Pump();
}

void TermSession::Beep() {
  if (tty_->taken()) tty_->Send("\a");
}

void TermSession::Pump() {
  if (!tty_->taken() || !tty_->drained()) return;
  if (!pending_.Empty() && Clock::now() >= next_frame_) Render();
  if (status_due_) {
    std::string out;
    StatusBytes(&out);
    tty_->Send(out);
  }
}

void TermSession::Render() {
  const CellRect cells = grid_->CellsOf(pending_);
  pending_ = Rect::None();
  grid_->Draw(picture_, cells);
  std::string out;
  encoder_->Encode(*grid_, cells, &out);
  tty_->Send(out);
  next_frame_ = Clock::now() + interval_;
}

void TermSession::StatusBytes(std::string* out) {
  // Cleared even when there is no row for the line, or Pump would find it due on every call.
  status_due_ = false;
  if (layout_.status_row < 0) return;
  MoveTo(0, layout_.status_row, out);
  *out += "\x1b[0;7m";
  *out += StatusLine(status_, layout_.term_cols);
  *out += "\x1b[0m";
}

int TermSession::MillisToNextFrame() const { return MillisUntil(next_frame_); }

bool TermSession::TakeInput() {
  TermInput in;
  while (!early_.empty() || decoder_.Next(&in)) {
    if (!early_.empty()) {
      in = std::move(early_.front());
      early_.pop_front();
    }
    TermEvent e;
    switch (in.kind) {
      case TermInput::Kind::kReply: continue;  // a late answer, or the kitty terminal's acknowledgement
      case TermInput::Kind::kKey:
        e.kind = TermEvent::Kind::kKey;
        e.key = in.key;
        break;
      case TermInput::Kind::kPress:
      case TermInput::Kind::kRelease:
      case TermInput::Kind::kMotion: {
        e.kind = in.kind == TermInput::Kind::kPress     ? TermEvent::Kind::kPress
                 : in.kind == TermInput::Kind::kRelease ? TermEvent::Kind::kRelease
                                                        : TermEvent::Kind::kMotion;
        const bool on =
            in.pixels ? layout_.PixelToScreen(in.x, in.y, &e.x, &e.y) : layout_.CellToScreen(in.x, in.y, &e.x, &e.y);
        if (!on) e.x = e.y = -1;
        break;
      }
    }
    events_.push_back(e);
  }
  return !events_.empty();
}

void TermSession::Flush(double seconds) {
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(seconds, 0.0)));
  for (;;) {
    Pump();
    if (pending_.Empty() && !status_due_ && tty_->drained()) return;
    int timeout = MillisUntil(deadline);
    if (timeout == 0) return;
    if (!pending_.Empty() && tty_->drained()) timeout = Sooner(timeout, MillisToNextFrame());
    std::string input;
    const Tty::Woken woken = tty_->Wait(timeout, &input);
    if (woken.hangup) return;
    if (woken.resized || woken.resumed) Relayout();
    decoder_.Feed(input);
    if (TakeInput()) {
      for (const TermEvent& e : events_)
        if (e.kind == TermEvent::Kind::kKey) return;
    }
  }
}

TermEvent TermSession::Wait(double seconds, int watch_fd, short watch_events) {
  const bool limited = std::isfinite(seconds);
  const Clock::time_point deadline = limited ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                                  std::chrono::duration<double>(std::max(seconds, 0.0)))
                                             : Clock::time_point::max();
  for (bool ready = false;;) {
    if (events_.empty()) TakeInput();
    if (!events_.empty()) {
      const TermEvent e = events_.front();
      events_.pop_front();
      return e;
    }
    if (ready) return TermEvent{TermEvent::Kind::kReady, 0, -1, -1};
    Pump();
    int timeout = limited ? MillisUntil(deadline) : -1;
    if (!pending_.Empty() && tty_->drained()) timeout = Sooner(timeout, MillisToNextFrame());
    if (decoder_.pending()) timeout = Sooner(timeout, MillisUntil(pending_since_ + kRestOfSequence));
    // In the background the play waits for the terminal to come back: it
    // does not go on unseen.
    if (!tty_->taken()) timeout = -1;
    std::string input;
    const Tty::Woken woken = tty_->Wait(timeout, &input, watch_fd, watch_events);
    ready = woken.watched;
    if (woken.hangup) return TermEvent{TermEvent::Kind::kQuit, 0, -1, -1};
    if (woken.resized || woken.resumed) {
      Relayout();
      TermEvent e{TermEvent::Kind::kResize, 0, -1, -1};
      e.stopped = woken.stopped;
      return e;
    }
    if (!tty_->taken() && !ready) continue;
    if (woken.input) {
      decoder_.Feed(input);
      if (decoder_.pending()) pending_since_ = Clock::now();
    } else if (decoder_.pending() && Clock::now() >= pending_since_ + kRestOfSequence) {
      decoder_.Expire();
    }
    if (TakeInput() || ready) continue;
    if (limited && Clock::now() >= deadline) {
      Pump();
      return TermEvent{};
    }
  }
}

}  // namespace glidebar::player
