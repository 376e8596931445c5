// SPDX-License-Identifier: GPL-3.0-or-later
// Base-36 pairs: the two-character form of a coordinate in a script line.
//
// glidebar keeps the program's historical names, in capitals (OPENCHANNEL,
// DISPLAYROW ...), and rounds its arithmetic through float on purpose: each
// value is held in single precision, as the program has always held it,
// and that rounding is what makes the script byte-exact: the same sums in
// double or int change the output.
#ifndef GLIDEBAR_SCRIPT_PAIR_H_
#define GLIDEBAR_SCRIPT_PAIR_H_

#include <array>
#include <string>
#include <string_view>

namespace glidebar::script {

// Slot n holds the digit of value n - 1 ("0" to "9", "A" to "Z") for n from
// 1 to 36; slot 0 and slots 37 to 99 hold the empty text.
extern const std::array<std::string_view, 100> DIGITS;

// Rounds to the nearest whole number, a value halfway between two going to
// the even one.
double RoundIndex(double x);

// The pair of X: the number of whole 36s in |X| and the rounded remainder.
// A remainder that rounds past 35 carries into the first digit, so the
// result is always the two digits of the nearest whole value.
std::string PAIR(float x);

}  // namespace glidebar::script

#endif  // GLIDEBAR_SCRIPT_PAIR_H_
