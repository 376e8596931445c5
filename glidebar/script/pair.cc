// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/script/pair.h"

#include <cmath>

namespace glidebar::script {
namespace {

// The digits start at slot 1, so a value v is found at slot v + 1. The views point into a string
// literal and stay valid for the whole run.
constexpr std::array<std::string_view, 100> MakeDigits() {
  std::array<std::string_view, 100> digits{};
  constexpr std::string_view kAll = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::size_t n = 1; n <= kAll.size(); ++n) digits[n] = kAll.substr(n - 1, 1);
  return digits;
}

// The test is written in the negative so that a NaN, which fails every comparison, also gives the
// empty text instead of reaching the cast.
std::string_view Digit(double slot) {
  if (!(slot >= 0 && slot < static_cast<double>(DIGITS.size()))) return {};
  return DIGITS[static_cast<std::size_t>(slot)];
}

}  // namespace

const std::array<std::string_view, 100> DIGITS = MakeDigits();

double RoundIndex(double x) {
  double whole = std::floor(x);
  double fraction = x - whole;
  if (fraction > 0.5) return whole + 1;
  if (fraction < 0.5) return whole;
  return std::fmod(whole, 2.0) == 0 ? whole : whole + 1;
}

// For 52.5, q is 1 and r is 16.5; the slot 17.5 rounds to 18, which holds H, so the pair is 1H.
// Rounding the slot and not r decides which way a tie goes.
std::string PAIR(float x) {
  if (x < 0) x = -x;
  float q = static_cast<float>(std::floor(static_cast<double>(x) / 36.0));
  float q36 = static_cast<float>(static_cast<double>(q) * 36.0);
  float r = static_cast<float>(static_cast<double>(x) - static_cast<double>(q36));
  double slot = RoundIndex(static_cast<double>(r) + 1.0);
  if (slot > 36) {
    // Slot 37 is past the last digit; the nearest value is the next 36.
    q = static_cast<float>(static_cast<double>(q) + 1.0);
    slot = 1;
  }
  std::string pair(Digit(static_cast<double>(q) + 1.0));
  pair += Digit(slot);
  return pair;
}

}  // namespace glidebar::script
