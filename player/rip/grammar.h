// SPDX-License-Identifier: GPL-3.0-or-later
// The layout of each command's arguments: the MegaNums it starts with,
// their widths, and what follows them (nothing, text to the end, or a list
// of points). One table, in commands.cc, gives every command the terminal
// knows its layout beside its handler; the play and the survey both read
// arguments through it, so that a command means the same to both.
#ifndef GLIDEBAR_PLAYER_RIP_GRAMMAR_H_
#define GLIDEBAR_PLAYER_RIP_GRAMMAR_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "player/icons/buttons.h"

namespace glidebar::player {

// What follows a command's numbers.
enum class Tail : std::uint8_t {
  kNone,    // nothing that is read
  kText,    // text to the end of the command
  kPoints,  // a count, then that many x, y pairs, of two digits each
};

// A command's numbers, written as their names: "x0 y0 x1 y1 wrap:1 size:1".
// Each is two MegaNum digits unless ":W" gives its width; "name*N" is N
// of them; "name<=M" drops the command when the value is above M; the
// fields from a "[" on may be missing (the command keeps those there). A
// layout that does not read so fails to compile.
struct Layout {
  static constexpr int kMaxFields = 16;
  // A list of points longer than this is dropped.
  static constexpr std::size_t kMaxPoints = 512;

  consteval Layout(std::string_view fields, Tail tail = Tail::kNone) : tail(tail) {
    bool optional = false;
    while (!fields.empty()) {
      const std::size_t space = fields.find(' ');
      std::string_view field = fields.substr(0, space);
      fields = space == std::string_view::npos ? std::string_view() : fields.substr(space + 1);
      if (field.empty()) continue;
      if (field.front() == '[') {
        optional = true;
        field.remove_prefix(1);
      }
      if (!field.empty() && field.back() == ']') field.remove_suffix(1);
      Add(field, optional);
    }
  }

  std::array<std::uint8_t, kMaxFields> widths{};
  std::array<std::int8_t, kMaxFields> limits{};  // -1 for none
  int count = 0;                                 // the fields
  int required = 0;                              // the first ones, which must be there
  Tail tail;

 private:
  // The number that follows `mark` in `field`, or `otherwise`.
  static consteval long After(std::string_view field, std::string_view mark, long otherwise) {
    const std::size_t at = field.find(mark);
    if (at == std::string_view::npos) return otherwise;
    long n = 0;
    for (std::size_t i = at + mark.size(); i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
      n = n * 10 + (field[i] - '0');
    return n;
  }
  consteval void Add(std::string_view field, bool optional) {
    const long width = After(field, ":", 2), times = After(field, "*", 1), limit = After(field, "<=", -1);
    if (width < 1 || width > 8 || times < 1 || limit > 127 || count + times > kMaxFields ||
        (required < count && !optional))
      throw "a layout's fields: name[:width][*times][<=limit], at most 16, the optional ones last";
    for (long i = 0; i < times; ++i, ++count) {
      widths[static_cast<std::size_t>(count)] = static_cast<std::uint8_t>(width);
      limits[static_cast<std::size_t>(count)] = static_cast<std::int8_t>(limit);
      if (!optional) required = count + 1;
    }
  }
};

// A command's arguments as its layout reads them.
struct Arguments {
  std::array<long, Layout::kMaxFields> v;
  int count = 0;          // the fields read: the required ones and the optional ones there
  std::string_view text;  // for a text tail, what follows the fields
};

// Reads `args` as `layout` lays them out into `out`, and a list of points
// into `points` when it is given (else the list is not read). False, for a
// command that terminals drop, when a required field is missing or not a
// MegaNum, a value is past its limit, or the list is not 2 to kMaxPoints
// whole points.
bool ReadArguments(const Layout& layout, std::string_view args, Arguments& out,
                   std::vector<std::pair<int, int>>* points = nullptr);

// The layout of a command the terminal knows ("" for level 0); null for
// the others, which show nothing.
const Layout* LayoutOf(std::string_view level, char type);

// The style `|1B`'s arguments give.
ButtonStyle ButtonStyleOf(const Arguments& in);
// The button `|1U`'s arguments give.
Button ButtonOf(const Arguments& in);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RIP_GRAMMAR_H_
