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
  std::string_view args;   // with its escapes resolved
};

// Where the commands of a logical line start: at the "|" after a leading
// "!", or after the line's first Ctrl-A or Ctrl-B; npos for a line of
// text. What comes before the Ctrl-A or Ctrl-B is text.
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

// Cuts bytes, as they arrive, into logical lines: a final CR is dropped, a
// final unescaped backslash joins the next physical line, and a line longer
// than kLineLimit is cut there (the rest is passed over). Each logical line
// goes to the callback with the number of bytes of the script it took. The
// script ends at its first Ctrl-Z, as DOS's `type` and the art viewers end
// it: what follows (the art scene's SAUCE record) is passed over.
class LineSplitter {
 public:
  static constexpr std::size_t kLineLimit = 1 << 20;
  using LineFn = std::function<void(std::string_view line, std::size_t bytes)>;

  explicit LineSplitter(LineFn on_line) : on_line_(std::move(on_line)) {}
  void Feed(std::string_view bytes);
  // Passes on a last line that has no line end.
  void Finish();
  // True once the Ctrl-Z has arrived: later bytes are passed over.
  bool ended() const { return ended_; }

 private:
  void PhysicalLine(std::string_view line);

  LineFn on_line_;
  std::string partial_;    // bytes of a line not yet ended
  std::string continued_;  // lines joined by a final backslash
  std::size_t bytes_ = 0;  // script bytes of the logical line so far
  bool ended_ = false;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RIP_PARSE_H_
