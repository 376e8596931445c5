// SPDX-License-Identifier: GPL-3.0-or-later
// The commands by which a host asks the terminal something, answered as a
// RIP terminal answers them: `|1 ESC` (a query, answered now, or kept for
// the next click in the graphics or the text window until the same mode
// comes with "$OFF$"), `|1F` (whether a file of the icon folder is there,
// its size, date and time), `|1D` (a user text variable defined), `|1R`
// (a local scene of the icon folder played) and `|#` (the host has sent
// all of a scene). `|1K` the terminal carries out itself.
//
// A query's text is processed as a host command (text variables, control
// characters) before it is sent; the replies of `|1F` that end a line end
// with CR alone. Files are looked for in the icon folder only: a name
// with a path is answered as absent.
#ifndef GLIDEBAR_PLAYER_VIEW_HOST_QUERIES_H_
#define GLIDEBAR_PLAYER_VIEW_HOST_QUERIES_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "player/rip/parse.h"
#include "player/rip/terminal.h"
#include "player/view/text_variables.h"

namespace glidebar::player {

// The reply to `|1F` mode `mode` (0 to 4) for file `name` of `folder`:
// "0"/"1" (mode 0), the same and CR (1), "1.SIZE" (2), "1.SIZE.MM/DD/YY.
// HH:MM:SS" (3), "1.NAME.SIZE.MM/DD/YY.HH:MM:SS" (4), each but mode 0's
// ending in CR; "0" and CR for a file that is not there in modes 1 to 4.
// Dates and times are local. nullopt for another mode, which is not
// answered.
std::optional<std::string> FileQueryReply(const std::string& folder, long mode, std::string_view name);

class HostQueries {
 public:
  using ReplyFn = std::function<void(std::string_view reply)>;
  // Turns a query's text into the bytes sent, given the expansion of its
  // text variables. The default expands them and turns "^X" into control
  // characters.
  using ProcessFn =
      std::function<std::string(std::string_view text, const std::function<std::string(std::string_view)>& expand)>;
  // The deferred queries are cut to this many bytes.
  static constexpr std::size_t kMaxQuery = std::size_t{4} << 10;

  // Answers on `terminal`, its variables in `variables`, through `reply`;
  // `no_more` (may be empty) is told each `|#`.
  HostQueries(Terminal& terminal, TextVariables& variables, ReplyFn reply, std::function<void()> no_more = {});
  void SetProcess(ProcessFn process) { process_ = std::move(process); }

  // Takes each command the terminal carried out (TerminalOptions::
  // on_command) and answers those that ask.
  void Command(const RipCommand& command);
  // The mouse pressed at screen pixel (x, y) on no mouse region: the query
  // kept for a click in the text window when (x, y) lies in it, else the
  // one for the graphics window, is answered; false when none was kept.
  bool Click(int x, int y);
  bool waiting_for_click() const { return !graphics_.empty() || !text_.empty(); }

 private:
  void Query(std::string_view args);
  void Answer(std::string_view text, bool text_window);
  bool InTextWindow(int x, int y) const;

  Terminal& terminal_;
  TextVariables& variables_;
  ReplyFn reply_;
  std::function<void()> no_more_;
  ProcessFn process_;
  std::string graphics_, text_;  // the queries kept for a click; "" for none
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_HOST_QUERIES_H_
