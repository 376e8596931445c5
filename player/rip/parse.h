// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a RIPscrip script: bytes into lines, lines into commands, and
// command arguments in MegaNums.
//
// A line that begins with "!" (or holds a Ctrl-A or Ctrl-B) carries commands,
// each after a "|", with optional level digits before the command letter; a
// backslash at the end of a line joins the next one, and "\|", "\!" and "\\"
// stand for the characters themselves. Other lines are text for the text
// window.
#ifndef GLIDEBAR_PLAYER_RIP_PARSE_H_
#define GLIDEBAR_PLAYER_RIP_PARSE_H_

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glidebar::player {

// The value of base-36 digits ("0"-"9", "A"-"Z", either case); -1 when a
// character is not a digit or there are none.
long MegaNum(std::string_view digits);

struct RipCommand {
  std::string_view level;  // "" for level 0, else the level digits ("1", "15")
  char type = 0;
  std::string_view args;  // with its escapes resolved
};

// Where the commands of a logical line start: at the "|" after a leading
// "!" (CRs and ANSI sequences before it still leave it leading, as they
// put no text on the line), or after the line's first Ctrl-A or Ctrl-B;
// npos for a line of text. What comes before (the CRs and sequences, or
// the text before the Ctrl-A or Ctrl-B) is text.
std::size_t CommandsStart(std::string_view line);

// Takes RIP lines apart into commands, keeping its storage from one line to
// the next, so that a command costs no allocation.
class CommandSplitter {
 public:
  // The commands of one RIP line (the text after the "!" or Ctrl-A/B);
  // they point into the splitter and hold until the next Split.
  const std::vector<RipCommand>& Split(std::string_view line);

 private:
  std::string resolved_;  // the line's commands with their escapes resolved
  std::vector<RipCommand> commands_;
};

// Reads fixed-width MegaNums from the front of a command's arguments.
//
// The last argument a command gives may be shorter than its width, as
// "|cA" for colour 10: terminals read the digits that are there. So a value
// takes up to `width` digits and fails only when no digit is left; an
// earlier argument that is short leaves nothing for the next one, which
// then fails, so such a command is still dropped.
class Args {
 public:
  explicit Args(std::string_view text) : text_(text) {}
  // Reads `n` values of `width` digits, the last of which may be short;
  // false when one is missing or bad.
  template <std::size_t N>
  bool Read(std::array<long, N>& out, int width = 2) {
    for (long& v : out) {
      if (!Next(width, v)) return false;
    }
    return true;
  }
  // Reads one value of up to `width` digits; false when there are none or
  // they are not MegaNum digits.
  bool Next(int width, long& v);
  // Reads a count of points, then that many x, y pairs, into `points`;
  // empty when the count is below 2, above `limit`, or a point is missing.
  void Points(std::size_t limit, std::vector<std::pair<int, int>>& points);
  // What is left after the values read.
  std::string_view rest() const { return text_; }

 private:
  std::string_view text_;
};

// A logical line, or a part of one, handed on as its bytes arrive.
struct LinePart {
  std::string_view text;
  std::size_t bytes = 0;  // the script bytes it took, since the part before
  bool first = true;      // the line starts here
  bool last = true;       // the line ends here
};

// Cuts bytes, as they arrive, into logical lines: a final CR is dropped, a
// final unescaped backslash joins the next physical line, and a line longer
// than kLineLimit is cut there (the rest is passed over). Each logical line
// goes to the callback with the number of bytes of the script it took. The
// script ends at its first Ctrl-Z, as DOS's `type` and the art viewers end
// it: what follows (the art scene's SAUCE record) is passed over.
//
// Given a PartFn, a line of commands that goes on over several physical
// lines is handed on in parts, as a terminal reading it byte by byte would
// carry the commands out: at the end of each of its physical lines, once
// the next byte has come, the commands that are complete, each part
// beginning at a "|" (the first at the line's start). A command is complete
// when a "|" follows it, so the one that runs to the backslash is in the
// part when the next physical line begins with "|", else in a later one.
// Whether a line is one of commands is told by its first physical line.
// The parts joined are the logical line, and each holds whole commands.
class LineSplitter {
 public:
  static constexpr std::size_t kLineLimit = 1 << 20;
  using LineFn = std::function<void(std::string_view line, std::size_t bytes)>;
  using PartFn = std::function<void(const LinePart& part)>;

  // Whole logical lines.
  explicit LineSplitter(LineFn on_line);
  // Logical lines, those of commands in parts as they arrive.
  explicit LineSplitter(PartFn on_part) : on_part_(std::move(on_part)), cut_(true) {}
  void Feed(std::string_view bytes);
  // Passes on a last line that has no line end.
  void Finish();
  // Hands on the commands of a line of commands under way that are
  // complete (a "|" has come after them), though its end has not come: a
  // board that asks a question waits for the answer before it ends the line.
  // For a line of text it does nothing, and looks again for a line's start
  // until one comes, so it is meant for lines known to be commands.
  void PassArrived();
  // True once the Ctrl-Z has arrived: later bytes are passed over.
  bool ended() const { return ended_; }
  // True while a part waits for the next byte, which tells whether the
  // command that runs to the backslash is complete.
  bool waiting() const { return waiting_; }

 private:
  void PhysicalLine(std::string_view line);
  // Finds the unescaped "|"s in continued_ that have not been looked at.
  void FindBars();
  // Hands on the commands of continued_ that are complete: all of them when
  // the next physical line begins with "|" (`bar_next`).
  void PassComplete(bool bar_next);
  // Hands on the end of the logical line and makes ready for the next.
  void EndLine(std::string_view text);
  // Finds the last unescaped "|" in partial_, from where the last search
  // stopped.
  void FindPartialBar();
  void ClearPartial();

  PartFn on_part_;
  bool cut_ = false;       // lines of commands are handed on in parts
  std::string partial_;    // bytes of a line not yet ended
  std::string continued_;  // lines joined by a final backslash, not yet handed on
  std::size_t size_ = 0;   // the logical line's length so far, handed on or not
  std::size_t bytes_ = 0;  // script bytes of the logical line since the last part
  bool started_ = false;   // a part of the logical line has been handed on
  bool decided_ = false;   // whether it is cut in parts is known
  bool cutting_ = false;   // it is a line of commands, cut in parts
  bool waiting_ = false;
  std::size_t looked_ = 0;                       // continued_ before this is searched for "|"s
  std::size_t bar_ = std::string::npos;          // the last "|" found that starts a command
  std::size_t scanned_ = 0;                      // partial_ before this is searched for "|"s
  std::size_t partial_bar_ = std::string::npos;  // the last "|" found there
  bool ended_ = false;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RIP_PARSE_H_
