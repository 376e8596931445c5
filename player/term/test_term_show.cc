// SPDX-License-Identifier: GPL-3.0-or-later
// A small player for the terminal display's tests: plays a script at the
// pace of its line inside the terminal, shows each frame, and logs every
// event it gets, one line each, to a file.
//
//   term_show [--protocol P] [--fps N] [--aspect] [--baud N] [--once]
//             [--log FILE] SCRIPT
//
// q or Esc quits; --once quits at the end of the play. The log's first
// line is "pid N", the next and the one before its last ("end") name the
// protocol and the layout.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>

#include "player/rip/player.h"
#include "player/rip/terminal.h"
#include "player/term/term_session.h"

namespace glidebar::player {
namespace {

struct ShowArgs {
  TermDisplayOptions display;
  int baud = kDefaultBaud;
  bool once = false;
  std::string log;
  std::string script;
};

bool ParseProtocol(const std::string& name, TermProtocol* p) {
  for (TermProtocol q : {TermProtocol::kAuto, TermProtocol::kKitty, TermProtocol::kIterm, TermProtocol::kSixel,
                         TermProtocol::kSymbols}) {
    if (name == ProtocolName(q)) {
      *p = q;
      return true;
    }
  }
  return false;
}

bool Parse(int argc, char** argv, ShowArgs* a) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--protocol" && has_value) {
      if (!ParseProtocol(argv[++i], &a->display.protocol)) return false;
    } else if (arg == "--fps" && has_value) {
      a->display.fps = std::atoi(argv[++i]);
    } else if (arg == "--baud" && has_value) {
      a->baud = std::atoi(argv[++i]);
    } else if (arg == "--log" && has_value) {
      a->log = argv[++i];
    } else if (arg == "--aspect") {
      a->display.aspect = true;
    } else if (arg == "--once") {
      a->once = true;
    } else if (a->script.empty() && arg[0] != '-') {
      a->script = arg;
    } else {
      return false;
    }
  }
  return !a->script.empty();
}

class Show : public FrameSink {
 public:
  Show(TermSession& session, std::ofstream& log) : session_(session), log_(log) {}

  // Waits for the frame's time, taking events meanwhile, then shows it.
  void Frame(const Screen& screen, double time) override {
    if (quit_) return;
    Until(time);
    session_.Show(screen, first_ ? Rect{} : screen.dirty());
    first_ = false;
  }
  void Finish(double time) override { Until(time); }

  // Takes events until `time` seconds into the play (infinity: until q).
  void Until(double time) {
    for (;;) {
      const double left = time - Seconds();
      if (quit_ || left <= 0) return;
      const TermEvent e = session_.Wait(left);
      if (e.kind == TermEvent::Kind::kNone) continue;
      log_ << Name(e) << std::endl;
      if (e.kind == TermEvent::Kind::kQuit || (e.kind == TermEvent::Kind::kKey && (e.key == 'q' || e.key == 27)))
        quit_ = true;
    }
  }
  bool quit() const { return quit_; }

 private:
  double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
  static std::string Name(const TermEvent& e) {
    switch (e.kind) {
      case TermEvent::Kind::kKey: return "key " + std::to_string(e.key);
      case TermEvent::Kind::kPress: return "press " + std::to_string(e.x) + " " + std::to_string(e.y);
      case TermEvent::Kind::kRelease: return "release " + std::to_string(e.x) + " " + std::to_string(e.y);
      case TermEvent::Kind::kMotion: return "motion " + std::to_string(e.x) + " " + std::to_string(e.y);
      case TermEvent::Kind::kResize: return "resize";
      case TermEvent::Kind::kQuit: return "quit";
      case TermEvent::Kind::kReady:
      case TermEvent::Kind::kNone: break;
    }
    return "none";
  }

  TermSession& session_;
  std::ofstream& log_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool first_ = true;
  bool quit_ = false;
};

// "protocol P cells COL0 ROW0 COLS ROWS cell W H picture W H".
void LogLayout(const TermSession& session, std::ofstream& log) {
  const Layout& l = session.layout();
  log << "protocol " << ProtocolName(session.protocol()) << " cells " << l.col0 << " " << l.row0 << " " << l.cols << " "
      << l.rows << " cell " << l.cell_w << " " << l.cell_h << " picture " << l.pic_w << " " << l.pic_h << std::endl;
}

int Run(const ShowArgs& args) {
  std::ifstream in(args.script, std::ios::binary);
  if (!in) {
    std::cerr << "term_show: cannot read " << args.script << "\n";
    return 1;
  }
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream log(args.log.empty() ? "/dev/null" : args.log);
  log << "pid " << ::getpid() << std::endl;
  std::string error;
  auto session = TermSession::Open(args.display, &error);
  if (!session) {
    std::cerr << "term_show: " << error << "\n";
    return 1;
  }
  LogLayout(*session, log);
  Terminal terminal;
  Show show(*session, log);
  PlayClock clock;
  clock.seconds_per_byte = args.baud > 0 ? 10.0 / args.baud : 0;
  clock.frame_interval = 1.0 / std::max(1, args.display.fps);
  Player player(terminal, show, clock);
  session->SetStatus(args.script + " playing");
  player.Feed(script);
  player.Finish();
  if (!show.quit()) {
    session->SetStatus(args.script + " at its end");
    if (!args.once) show.Until(std::numeric_limits<double>::infinity());
  }
  LogLayout(*session, log);
  log << "end" << std::endl;
  return 0;
}

int Main(int argc, char** argv) {
  ShowArgs args;
  if (!Parse(argc, argv, &args)) {
    std::cerr << "usage: term_show [--protocol P] [--fps N] [--aspect] [--baud N] [--once] [--log FILE] SCRIPT\n";
    return 2;
  }
  return Run(args);
}

}  // namespace
}  // namespace glidebar::player

int main(int argc, char** argv) { return glidebar::player::Main(argc, argv); }
