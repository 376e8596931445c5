// SPDX-License-Identifier: GPL-3.0-or-later
// Turning a word into a number: the decimal form with sign, point and D or E
// exponent, the base-prefixed form (&H, &O, &), and the type marks ! # % &.
//
// glidebar keeps the program's historical names, in capitals (OPENCHANNEL,
// DISPLAYROW ...), and rounds its arithmetic through float on purpose: each
// value is held in single precision, as the program has always held it,
// and that rounding is what makes the script byte-exact: the same sums in
// double or int change the output.
#ifndef GLIDEBAR_RUNTIME_NUMBER_H_
#define GLIDEBAR_RUNTIME_NUMBER_H_

#include <cstdint>
#include <string_view>

#include "glidebar/runtime/call_site.h"
#include "glidebar/runtime/run.h"

namespace glidebar::runtime {

// The outcome of reading a word: its value, or error 13 "Type mismatch" or
// 6 "Overflow".
struct NumberResult {
  double value = 0;
  std::uint16_t error = 0;
};

// Reads the number at the start of `text`; trailing characters are ignored
// and a word without digits is 0. Pure: the same text gives the same result.
NumberResult ReadNumber(std::string_view text);

// ReadNumber, raising its error through FATALERROR.
double WORDVALUE(RunState& run, std::string_view text, const CallSite& where = CallSite::current());

// The store of a value as a single-precision number (nearest, ties to even);
// a magnitude of 2^128 - 2^103 or more raises 6 "Overflow".
float StoreSingle(RunState& run, double value, const CallSite& where = CallSite::current());

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_NUMBER_H_
