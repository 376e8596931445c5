// SPDX-License-Identifier: GPL-3.0-or-later
// The command tail: the text typed after the program's name, cleaned.
//
// glidebar keeps the program's historical names, in capitals (OPENCHANNEL,
// DISPLAYROW ...), and rounds its arithmetic through float on purpose: each
// value is held in single precision, as the program has always held it,
// and that rounding is what makes the script byte-exact: the same sums in
// double or int change the output.
#ifndef GLIDEBAR_RUNTIME_COMMAND_TAIL_H_
#define GLIDEBAR_RUNTIME_COMMAND_TAIL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glidebar::runtime {

// The tail area holds at most this many characters before its carriage
// return.
inline constexpr std::size_t kTailLimit = 126;

// The tail area as this host rebuilds it: the arguments joined by single
// blanks, cut at the area's limit.
std::string TailArea(const std::vector<std::string>& arguments);

// Why the words that the host passed cannot stand as a command tail, or 0:
// 64 "Bad file name" for a word that holds a blank, which the tail would
// split into several words, and 5 "Illegal function call" for words whose
// tail (joined by single blanks) is longer than the area holds, which would
// cut it. A tab is part of its word.
std::uint16_t TailRefusal(const std::vector<std::string>& arguments);

// The cleaned tail: leading blanks dropped, a to z raised to upper case,
// everything else kept, up to the first carriage return or NUL. Never fails.
std::string COMMANDTAIL(std::string_view tail_area);

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_COMMAND_TAIL_H_
