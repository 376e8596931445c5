// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/live_play.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "player/picture/metadata.h"
#include "player/rip/player.h"
#include "player/rip/sauce.h"
#include "player/rip/terminal.h"
#include "player/text/cp437.h"
#include "player/view/host_command.h"
#include "player/view/host_queries.h"
#include "player/view/live_buttons.h"
#include "player/view/pick_menu.h"
#include "player/view/question_box.h"
#include "player/view/snapshot.h"
#include "player/view/status.h"

namespace glidebar::player {
namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();
// The play is fed in pieces of this many bytes, the clock looked at
// between them, so that drawing far behind the line (End, --baud 0, a slow
// script) still lets the user in this often.
constexpr std::size_t kFeedPiece = 4096;
constexpr double kFeedBudget = 0.02;
// The speeds + and - reach: 1/64 to 1024 times the line's.
constexpr double kSlowest = 1.0 / 64, kFastest = 1024;
constexpr int kCtrlC = 3;
// How long the end of a script shows before the next one begins, in
// seconds of the wall clock from the end or the last key or press; a pause
// (or a button held) holds it.
constexpr double kEndShown = 3;

// The player's frames say only what changed: the screen is shown as it
// stands when the display's time comes.
class Changes : public FrameSink {
 public:
  void Frame(const Screen& screen, double) override { changed = changed.Union(screen.dirty()); }
  void Finish(double) override {}
  Rect changed = Rect::None();
};

// Why a script's play stopped; kEnded comes only with the `once` option.
enum class Next { kQuit, kNext, kPrevious, kEnded };

// One script on the display, from its start until the user leaves it.
class ScriptPlay {
 public:
  ScriptPlay(const LiveScript& script, const LiveOptions& options, Display& display, Clock& clock, PlayStatus status)
      : script_(script),
        options_(options),
        display_(display),
        clock_(clock),
        status_(std::move(status)),
        pace_(clock.Now(), options.play.speed) {
    const std::size_t end = script.bytes.find('\x1A');
    length_ = end == std::string::npos ? script.bytes.size() : end + 1;
    seconds_per_byte_ = options.play.baud == 0 ? 0 : 10.0 / static_cast<double>(options.play.baud);
    interval_ = 1.0 / options.play.fps;
    Restart();
  }

  // Covers a script left before its end; after a finished play the flag keeps this silent.
  ~ScriptPlay() { SayMissingFonts(); }
  Next Run();

 private:
  // Passes on the fonts the play found nowhere (often none), once.
  void SayMissingFonts() {
    if (!terminal_ || said_fonts_) return;
    said_fonts_ = true;
    if (options_.missing_fonts) options_.missing_fonts(script_.name, terminal_->missing_fonts());
  }
  void Restart();
  // The bytes that have arrived by `now`.
  std::size_t Due(double now) const;
  void FeedDue(double now);
  void Show(double now);
  double NextWake(double now) const;
  std::optional<Next> Handle(const ViewEvent& event, double now);
  bool ViewKey(int key, double now, std::optional<Next>* next);
  // Processes and passes on a region's host command; false when the user
  // ended the play in a pick list.
  bool Send(const std::optional<std::string>& command);
  // How a host command is processed; `*abandoned` is set when the user
  // abandons a pick list.
  HostCommandHooks Hooks(bool* abandoned);
  // Feeds the player, and the buttons it drew to the templates.
  void Feed(std::string_view bytes);
  void Save(double now);
  void UpdateStatus();
  bool Unshown() const {
    return full_ || terminal_->screen().changes() != shown_changes_ || buttons_->focus() != shown_focus_;
  }
  bool AllShown() const { return finished_ && !Unshown(); }
  // True once this script's end has been shown long enough for the next
  // one; starts the count when the end is first shown.
  bool MoveOn(double now);

  // Script and options are held by reference and must outlive this object.
  const LiveScript& script_;
  const LiveOptions& options_;
  Display& display_;
  Clock& clock_;
  PlayStatus status_;
  std::string shown_status_;
  Pace pace_;
  std::size_t length_ = 0;  // the bytes played: to the first Ctrl-Z
  double seconds_per_byte_ = 0;
  double interval_ = 0;  // between two pictures shown, at least

  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<TextVariables> variables_;
  std::unique_ptr<HostQueries> queries_;
  bool quit_ = false;  // the user quit while a question was asked
  Changes changes_;
  std::unique_ptr<Player> player_;
  std::unique_ptr<LiveButtons> buttons_;
  HostCommands commands_;
  std::uint64_t regions_seen_ = 0;
  std::optional<Rect> shown_focus_;
  std::size_t fed_ = 0;
  bool finished_ = false;
  bool said_fonts_ = false;
  bool full_ = true;  // the whole screen to be shown
  std::uint64_t shown_changes_ = 0;
  double last_show_ = -kForever;
  double next_at_ = kForever;  // the play's time at which the next script begins
};

void ScriptPlay::Restart() {
  TerminalOptions t = TerminalOptionsFor(options_.play, script_.name, options_.installed_fonts_dir);
  t.warn = [this](std::string_view kind, const std::string& message) {
    if (options_.warn) options_.warn(script_.name, kind, message);
  };
  t.live_buttons = true;
  t.on_command = [this](const RipCommand& command) { queries_->Command(command); };
  // The player refers to the terminal: it goes first.
  player_.reset();
  queries_.reset();
  variables_.reset();
  SayMissingFonts();
  terminal_ = std::make_unique<Terminal>(t);
  TextVariableHost host;
  host.ask = [this](const VariableQuestion& q) -> std::optional<std::string> {
    if (quit_) return std::nullopt;  // the user has gone: nothing more is asked
    Show(clock_.Now());
    std::optional<std::string> answer = AskOnScreen(display_, terminal_->screen(), q, &quit_);
    shown_status_.clear();  // the question stood in the status line: shown again
    UpdateStatus();
    return answer;
  };
  host.sound = [this](TerminalSound) { display_.Beep(); };
  host.warn = t.warn;
  variables_ = std::make_unique<TextVariables>(*terminal_, host);
  // With no host, what the terminal answers is printed as a click's
  // command is.
  queries_ = std::make_unique<HostQueries>(*terminal_, *variables_, [this](std::string_view reply) {
    if (options_.send) options_.send(std::string(reply));
  });
  PlayClock clock;
  clock.seconds_per_byte = seconds_per_byte_;
  clock.frame_interval = interval_;
  changes_.changed = Rect::None();
  player_ = std::make_unique<Player>(*terminal_, changes_, clock);
  buttons_ = std::make_unique<LiveButtons>(*terminal_);
  commands_ = HostCommands();
  regions_seen_ = 0;
  fed_ = 0;
  finished_ = false;
  said_fonts_ = false;
  full_ = true;
  next_at_ = kForever;
  status_.note.clear();  // a command sent or a picture saved is of the play before
  const double now = clock_.Now();
  const double speed = pace_.speed();
  pace_ = Pace(now, speed);
}

std::size_t ScriptPlay::Due(double now) const {
  if (seconds_per_byte_ == 0) return length_;
  // The small addition absorbs rounding: a moment worked out as exactly byte 120 may divide to
  // just under 120, and floor would then hold that byte back.
  const double arrived = std::floor(pace_.At(now) / seconds_per_byte_ + 1e-9);
  // Compared as doubles first, because converting a value too large for size_t is undefined.
  return arrived < static_cast<double>(length_) ? static_cast<std::size_t>(arrived) : length_;
}

void ScriptPlay::FeedDue(double now) {
  const std::size_t due = Due(now);
  const double stop = now + kFeedBudget;
  while (fed_ < due) {
    const std::size_t n = std::min(due - fed_, kFeedPiece);
    Feed(std::string_view(script_.bytes).substr(fed_, n));
    fed_ += n;
    if (clock_.Now() > stop) break;
  }
  if (fed_ == length_ && !finished_) {
    player_->Finish();
    finished_ = true;
    SayMissingFonts();
  }
}

void ScriptPlay::Feed(std::string_view bytes) {
  player_->Feed(bytes);
  const Buttons& buttons = terminal_->buttons();
  const std::size_t count = buttons.mouse_regions().size();
  const std::uint64_t fresh = std::min<std::uint64_t>(buttons.regions_added() - regions_seen_, count);
  regions_seen_ = buttons.regions_added();
  if (fresh > 0) commands_.TakeSelected(buttons.mouse_regions(), count - static_cast<std::size_t>(fresh));
}

void ScriptPlay::Show(double now) {
  Screen& screen = terminal_->screen();
  const std::optional<Rect> focus = buttons_->focus();
  if (focus != shown_focus_) full_ = true;
  const Rect changed = full_ ? Rect{} : changes_.changed.Union(screen.dirty());
  if (!changed.Empty()) ShowWithFocus(display_, screen, changed, focus);
  shown_focus_ = focus;
  screen.ClearDirty();
  changes_.changed = Rect::None();
  full_ = false;
  shown_changes_ = screen.changes();
  last_show_ = now;
}

double ScriptPlay::NextWake(double now) const {
  double wake = kForever;
  if (Unshown()) wake = std::max(now, last_show_ + interval_);
  if (fed_ < Due(now)) return now;  // behind the line: on at once, after a look at the user
  if (next_at_ != kForever) wake = std::min(wake, pace_.WallWhen(next_at_));
  if (fed_ < length_ && !pace_.stopped()) {
    // When the next line has arrived in full, or the script's end; after a
    // line continued with a backslash, when the next byte has.
    const std::size_t end = script_.bytes.find_first_of("\n\x1A", fed_);
    std::size_t bytes = end == std::string::npos || end >= length_ ? length_ : end + 1;
    if (player_->waiting()) bytes = fed_ + 1;
    wake =
        std::min(wake, seconds_per_byte_ == 0 ? now : pace_.WallWhen(static_cast<double>(bytes) * seconds_per_byte_));
  }
  return wake;
}

Next ScriptPlay::Run() {
  for (;;) {
    double now = clock_.Now();
    FeedDue(now);
    if (quit_) return Next::kQuit;
    now = clock_.Now();
    if (Unshown() && now >= last_show_ + interval_) Show(now);
    UpdateStatus();
    if (options_.once && AllShown()) return Next::kEnded;
    if (MoveOn(now)) return Next::kNext;
    const double wake = NextWake(now);
    const ViewEvent event = display_.Wait(wake == kForever ? kForever : std::max(0.0, wake - clock_.Now()));
    if (quit_) return Next::kQuit;
    if (std::optional<Next> next = Handle(event, clock_.Now())) return *next;
  }
}

bool ScriptPlay::MoveOn(double now) {
  if (status_.index + 1 >= status_.count || !AllShown()) return false;
  // Counted on the play's clock, which stops while paused: a picture the
  // user pauses on stays.
  if (next_at_ == kForever) next_at_ = pace_.At(now) + kEndShown * pace_.speed();
  return pace_.At(now) >= next_at_ - 1e-9;
}

std::optional<Next> ScriptPlay::Handle(const ViewEvent& event, double now) {
  // A user at the keys or the mouse is looking: the end shows its whole
  // time again from here.
  if (event.kind == ViewEvent::Kind::kKey || event.kind == ViewEvent::Kind::kPress) next_at_ = kForever;
  switch (event.kind) {
    case ViewEvent::Kind::kReady:
    case ViewEvent::Kind::kNone: break;
    case ViewEvent::Kind::kResize:
      // Back after a stop: the play goes on from where it stood then.
      if (event.stopped > 0) pace_.JumpTo(now, pace_.At(now - event.stopped));
      break;
    case ViewEvent::Kind::kQuit: return Next::kQuit;
    case ViewEvent::Kind::kKey: {
      std::optional<Next> next;
      if (!ViewKey(event.key, now, &next) && event.key < 256) {
        buttons_->set_hot_keys(variables_->hot_keys());
        buttons_->set_tab_fields(variables_->tab_keys());
        if (!Send(buttons_->Key(event.key))) return Next::kQuit;
      }
      return next;
    }
    case ViewEvent::Kind::kPress:
      variables_->SetMouse(event.x, event.y, true);
      if (buttons_->Press(event.x, event.y)) pace_.SetHeld(now, true);
      else queries_->Click(event.x, event.y);
      break;
    case ViewEvent::Kind::kMotion:
      variables_->SetMouse(event.x, event.y, buttons_->held());
      buttons_->Motion(event.x, event.y);
      break;
    case ViewEvent::Kind::kRelease:
      variables_->SetMouse(event.x, event.y, false);
      if (buttons_->held()) {
        pace_.SetHeld(now, false);
        if (!Send(buttons_->Release(event.x, event.y))) return Next::kQuit;
      }
      break;
  }
  return std::nullopt;
}

// The keys of the viewer itself; false for a key it leaves to the buttons.
bool ScriptPlay::ViewKey(int key, double now, std::optional<Next>* next) {
  switch (key) {
    case ' ': pace_.SetPaused(now, !pace_.paused()); break;
    case '+':
    // Ten doublings lead from normal speed to the fastest, and six halvings to the slowest;
    // further presses change nothing.
    case '=': pace_.SetSpeed(now, std::min(pace_.speed() * 2, kFastest)); break;
    case '-':
    case '_': pace_.SetSpeed(now, std::max(pace_.speed() / 2, kSlowest)); break;
    case kKeyHome: Restart(); break;
    // Moves the clock to the last byte's time, so the rest falls due together and FeedDue works
    // through it in its usual slices.
    case kKeyEnd: pace_.JumpTo(now, static_cast<double>(length_) * seconds_per_byte_); break;
    case 's': Save(now); break;
    case 'f': display_.ToggleFullScreen(); break;
    case 'q':
    case kKeyEscape:
    case kCtrlC: *next = Next::kQuit; break;
    case kKeyRight:
    case kKeyPageDown:
      // On the last script the key is still taken, so it does nothing rather than reaching the
      // buttons.
      if (status_.index + 1 < status_.count) *next = Next::kNext;
      break;
    case kKeyLeft:
    case kKeyPageUp:
      if (status_.index > 0) *next = Next::kPrevious;
      break;
    default: return false;
  }
  return true;
}

bool ScriptPlay::Send(const std::optional<std::string>& command) {
  if (!command || command->empty()) return true;
  bool abandoned = false;
  // A chain of templates cannot ask or play more than one expansion does.
  variables_->BeginCommand();
  const std::optional<std::string> text = commands_.Process(*command, Hooks(&abandoned));
  variables_->EndCommand();
  if (abandoned) return false;
  if (!text || text->empty()) return true;
  if (options_.send) options_.send(*text);
  status_.note = "sent: " + Cp437ToUtf8(*text);
  return true;
}

HostCommandHooks ScriptPlay::Hooks(bool* abandoned) {
  HostCommandHooks hooks;
  hooks.expand = [this](std::string_view text) { return variables_->Expand(text); };
  hooks.radio_groups = RadioGroups(terminal_->buttons().mouse_regions());
  hooks.pick = [this, abandoned](const PickList& list) {
    // The play stands still while the list is up, as while a button is held.
    pace_.SetHeld(clock_.Now(), true);
    const PickAnswer answer = AskPick(display_, terminal_->screen(), list, kCtrlC);
    pace_.SetHeld(clock_.Now(), false);
    *abandoned = answer.how == PickAnswer::How::kAbandon;
    full_ = true;
    return answer;
  };
  return hooks;
}

// Saves what is shown: the screen shown first, as it stands.
void ScriptPlay::Save(double now) {
  if (Unshown()) Show(now);
  Geometry geometry = options_.play.geometry;
  std::string error;
  const std::string name = SaveSnapshot(terminal_->screen(), geometry,
                                        PictureTexts(script_.sauce ? &*script_.sauce : nullptr), script_.name, &error);
  status_.note = name.empty() ? "cannot save: " + error : "saved " + name;
}

void ScriptPlay::UpdateStatus() {
  // Paused at the end holds the picture from the next script: it says so.
  status_.phase = pace_.paused() ? PlayStatus::Phase::kPaused
                  : finished_    ? PlayStatus::Phase::kEnded
                                 : PlayStatus::Phase::kPlaying;
  status_.percent = length_ == 0 ? 100 : static_cast<int>(fed_ * 100 / length_);
  status_.speed = pace_.speed();
  const std::string line = StatusLine(status_);
  if (line == shown_status_) return;
  shown_status_ = line;
  display_.SetStatus(line);
}

}  // namespace

std::optional<LiveScript> ReadScript(const std::string& name, std::string* error,
                                     const std::function<void(const std::string&)>& warn) {
  // Descriptor 0 is not opened here, so it is not closed below either.
  const int fd = name == "-" ? 0 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return std::nullopt;
  }
  LiveScript script;
  script.name = name;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    // A signal interrupted the read before any data came; it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    // The reason is taken before close, which may overwrite errno.
    if (n < 0) {
      *error = std::strerror(errno);
      if (fd != 0) ::close(fd);
      return std::nullopt;
    }
    script.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (fd != 0) ::close(fd);
  // This view, and the tail cut from it, point into script.bytes, which must not change until
  // ReadSauce is done.
  const std::string_view bytes = script.bytes;
  ScriptEnd end;
  end.size = bytes.size();
  // A script shorter than the tail size gives all its bytes.
  end.tail = bytes.substr(bytes.size() - std::min(bytes.size(), kSauceTailSize));
  if (const std::size_t z = bytes.find('\x1A'); z != std::string_view::npos) end.end_mark = z;
  SauceReading sauce = ReadSauce(end);
  if (sauce.sauce) script.title = sauce.sauce->title;
  script.sauce = sauce.sauce;
  // A faulty record costs only a warning; the script is still returned.
  if (!sauce.warning.empty() && warn) warn(sauce.warning);
  return script;
}

LivePlay::LivePlay(Display& display, Clock& clock, LiveOptions options)
    : display_(display), clock_(clock), options_(std::move(options)) {}

void LivePlay::Run(const std::vector<LiveScript>& scripts) {
  const int count = static_cast<int>(scripts.size());
  // The lower bound guards the step back; an empty list ends at once.
  for (int i = 0; i >= 0 && i < count;) {
    PlayStatus status;
    status.script = scripts[static_cast<std::size_t>(i)].name;
    status.title = scripts[static_cast<std::size_t>(i)].title;
    status.index = i;
    status.count = count;
    // Made anew for each visit, so going back to a script plays it from its start and at the
    // options' speed.
    ScriptPlay play(scripts[static_cast<std::size_t>(i)], options_, display_, clock_, status);
    switch (play.Run()) {
      case Next::kQuit: return;
      case Next::kNext:
      // kNext is given only when another script follows, so the loop runs off the end only through
      // kEnded.
      case Next::kEnded: ++i; break;
      case Next::kPrevious: --i; break;
    }
  }
}

}  // namespace glidebar::player
