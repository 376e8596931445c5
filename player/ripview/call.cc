// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ripview/call.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "player/line/address.h"
#include "player/line/capture.h"
#include "player/line/connection.h"
#include "player/line/ssh.h"
#include "player/ripview/front_ends.h"
#include "player/ripview/run.h"
#include "player/text/font_library.h"
#include "player/view/call_play.h"
#include "player/view/prompt.h"

namespace glidebar::player {
namespace {

// The board `options` call, or nullopt with the reason in `error`; a kind
// of connection this build does not make is refused in one line.
std::optional<BoardAddress> Board(const ViewOptions& options, std::string* error) {
  // A program to run wins over any script argument. Past this branch scripts.front() is read
  // unchecked, so the options must hold at least one script when exec is empty.
  if (!options.exec.empty()) {
    BoardAddress program;
    program.kind = BoardAddress::Kind::kProgram;
    program.command = options.exec;
    program.name = options.exec;
    return program;
  }
  std::optional<BoardAddress> board = ParseBoardUrl(options.scripts.front(), error);
  // Tested here, before RunCall opens the capture or the display, so an unsupported kind of call
  // ends with nothing opened.
  if (board && board->kind == BoardAddress::Kind::kTelnet && !HasTelnet()) {
    ConnectTelnet("", "", 0, 0, 0, error);  // says why
    return std::nullopt;
  }
  if (board && board->kind == BoardAddress::Kind::kSsh && !HasSsh()) {
    ConnectSsh("", "", SshOptions{}, error);  // says why
    return std::nullopt;
  }
  return board;
}

// The user's home: $HOME, else the password database's.
std::string Home() {
  // An empty HOME counts as unset; with no password entry either, the current folder stands in, so
  // the SSH folder becomes "./.ssh".
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  const passwd* user = ::getpwuid(::getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : ".";
}

// The SSH call as `options` say, its questions asked on `display`.
SshOptions SshOptionsFor(const ViewOptions& options, const BoardAddress& board, Display& display) {
  SshOptions ssh;
  ssh.user = board.user;
  ssh.ssh_dir = Home() + "/.ssh";
  ssh.known_hosts = options.known_hosts.empty() ? ssh.ssh_dir + "/known_hosts" : options.known_hosts;
  ssh.check = options.host_key_check;
  ssh.identity = options.identity;
  ssh.columns = kCallColumns;
  ssh.rows = kCallRows;
  ssh.timeout = kConnectTimeout;
  // The display is held by reference and must outlive the connection that may ask; the board's
  // name is copied. Once the question is done, the "connecting" status RunCall had set is put
  // back, whether or not an answer came.
  ssh.ask = [&display, name = board.name](const std::string& question, bool secret) {
    std::optional<std::string> answer = AskOnDisplay(display, question, secret);
    display.SetStatus(name + " \u00b7 connecting");
    return answer;
  };
  return ssh;
}

// Yields null with the reason in `error` when the call cannot be made. Kinds not matched by the
// first three tests fall through to plain TCP, and a program is started without a connect timeout.
std::unique_ptr<Connection> Connect(const ViewOptions& options, const BoardAddress& board, Display& display,
                                    std::string* error) {
  if (board.kind == BoardAddress::Kind::kProgram) return StartProgram(board.command, kCallColumns, kCallRows, error);
  if (board.kind == BoardAddress::Kind::kSsh)
    return ConnectSsh(board.host, board.port, SshOptionsFor(options, board, display), error);
  if (board.kind == BoardAddress::Kind::kTelnet)
    return ConnectTelnet(board.host, board.port, kConnectTimeout, kCallColumns, kCallRows, error);
  return ConnectTcp(board.host, board.port, kConnectTimeout, error);
}

CallOptions CallOptionsFor(const ViewOptions& options, const OpenedDisplay& opened, const BoardAddress& board,
                           const std::string& installed_fonts_dir, Capture* capture, ViewWords& words) {
  CallOptions call;
  call.play = options;
  // The opened display's frame rate replaces the one copied from the options the line before.
  call.play.fps = opened.fps;
  // A call's bytes are shown as they come unless a line speed is asked for.
  call.play.baud = options.baud_given ? options.baud : 0;
  call.installed_fonts_dir = installed_fonts_dir;
  call.board = board.name;
  call.once = options.once;
  call.capture = capture;
  call.capture_file = options.capture;
  call.downloads = options.downloads.empty() ? "." : options.downloads;
  call.uploads = options.uploads == ViewOptions::Uploads::kYes  ? CallOptions::Uploads::kYes
                 : options.uploads == ViewOptions::Uploads::kNo ? CallOptions::Uploads::kNo
                                                                : CallOptions::Uploads::kAsk;
  // `words` is held by reference, so it must outlive the CallPlay given these options; RunCall
  // declares it first for that. Warnings are filed under the board's name, the same name RunCall
  // later passes to Ended.
  call.warn = [&words, name = board.name](std::string_view kind, const std::string& message) {
    words.Warn(name, kind, message);
  };
  return call;
}

}  // namespace

// The address, capture file and downloads folder are checked before the display opens, so their
// errors are said with no display up. Returns 1 for those and for a failed call, else 0.
int RunCall(const ViewOptions& options, const std::string& installed_fonts_dir) {
  ViewWords words(FontFolders(options.fonts_dir, installed_fonts_dir));
  const std::string named = options.exec.empty() ? options.scripts.front() : options.exec;
  std::string error;
  const std::optional<BoardAddress> board = Board(options, &error);
  if (!board) {
    words.Say(named, error);
    return 1;
  }
  std::unique_ptr<Capture> capture;
  if (!options.capture.empty() && !(capture = Capture::Open(options.capture, &error))) {
    words.Say(options.capture, error);
    return 1;
  }
  // Only a folder the user named is checked; left empty, CallOptionsFor uses the current one. stat
  // follows links, so a link to a folder will do.
  if (struct stat st{};
      !options.downloads.empty() && (::stat(options.downloads.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    words.Say(options.downloads, "no such folder for the downloads");
    return 1;
  }
  OpenedDisplay opened = OpenDisplay(options, &error);
  if (!opened.display) {
    words.Say("", error);
    return 1;
  }
  // Standard output and error are judged apart: one redirected to a file gives false even when the
  // display is on the terminal. Release undoes this only after the display is gone.
  words.Hold(opened.terminal && ::isatty(1), opened.terminal && ::isatty(2));
  CallPlay play(*opened.display, SteadyClock(),
                CallOptionsFor(options, opened, *board, installed_fonts_dir, capture.get(), words));
  opened.display->SetStatus(board->name + " \u00b7 connecting");
  std::unique_ptr<Connection> line = Connect(options, *board, *opened.display, &error);
  // Starts as a failure carrying Connect's reason, so a call never made needs no branch of its own
  // below: it is reported and exits with 1. Run's result replaces it otherwise.
  CallEnd end{CallEnd::How::kFailed, error};
  if (line) {
    end = play.Run(*line);
    // The connection goes before the display, which an SSH call's question callback refers to.
    line.reset();
  } else {
    play.Failed(error);
  }
  opened.display.reset();
  words.Release();
  words.Ended(board->name, {});
  // A call the user ended, by quitting or hanging up, needs no explanation; other ends are told.
  if (end.how != CallEnd::How::kQuit && end.how != CallEnd::How::kUserHungUp) words.Say(board->name, end.message);
  // A capture that stopped midway is reported but leaves the exit status alone.
  if (capture && !capture->error().empty()) words.Say(options.capture, "the capture stopped: " + capture->error());
  return end.how == CallEnd::How::kFailed ? 1 : 0;
}

}  // namespace glidebar::player
