// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "glidebar/runtime/fatal.h"
#include "glidebar/runtime/messages.h"
#include "glidebar/runtime/text.h"

namespace glidebar::runtime {
namespace {

// At most this many characters of the number itself are examined.
constexpr std::size_t kScanLimit = 255;
// Further digits are dropped without rounding, but those before the point still raise the power:
// 12345678901234567890 is read as 123456789012345678e2.
constexpr std::size_t kSignificantDigits = 18;
// The exponent is held at this value while its digits are read, so a long run of them cannot
// overflow the long.
constexpr long kExponentLimit = 32767;

// The narrowest kind that holds the number. ReadNumber uses it only to judge a type mark behind
// the number.
enum class Class { kReal, kLong, kShort };

// The defaults describe text without a number: zero, and real, so that a type mark behind it is
// refused. The end counts from the text handed to the scanner, not from the caller's.
struct Scanned {
  double value = 0;
  Class cls = Class::kReal;
  std::uint16_t error = 0;
  std::size_t end = 0;  // index of the first character after the number
};

// The text with a NUL at its end, so every scan stops there.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  // Has no bounds check; callers step only over a character that Peek has just shown them.
  void Next() { ++pos_; }
  std::size_t pos() const { return pos_; }
  void SkipSpace(bool with_cr) {
    for (char c = Peek(); c == ' ' || c == '\t' || c == '\n' || (with_cr && c == '\r'); c = Peek()) Next();
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Expects a whole number and checks only its range: 32767 is short, 40000 long, 2147483648 real.
Class WholeClass(double v) {
  if (v < -2147483648.0 || v > 2147483647.0) return Class::kReal;
  return (v >= -32768.0 && v <= 32767.0) ? Class::kShort : Class::kLong;
}

int DigitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  // The base test also refuses digits that are too large, such as 8 in base 8; -1 passes through
  // unchanged.
  return d < base ? d : -1;
}

// The base-prefixed form; `text` starts right after the ampersand.
Scanned ScanPrefixed(std::string_view text) {
  int base = 8;
  std::size_t letter = 0;
  if (!text.empty() && (text[0] == 'H' || text[0] == 'h')) {
    base = 16;
    letter = 1;
  } else if (!text.empty() && (text[0] == 'O' || text[0] == 'o')) {
    letter = 1;
  }
  // Blanks are not skipped in this form, so the first one ends the number.
  Cursor in(text.substr(letter, kScanLimit));
  bool negative = false;
  if (in.Peek() == '+') in.Next();
  else if (in.Peek() == '-') {
    negative = true;
    in.Next();
  }
  std::uint32_t gathered = 0;
  bool any = false, wide = false;
  for (int d = DigitValue(in.Peek(), base); d >= 0; d = DigitValue(in.Peek(), base)) {
    // Computed in 64 bits so that a carry out of 32 bits can be seen before it is cut off.
    std::uint64_t next = std::uint64_t{gathered} * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (next > 0xFFFFFFFFu) wide = true;
    gathered = static_cast<std::uint32_t>(next);
    any = true;
    in.Next();
  }
  Scanned s;
  s.end = letter + in.pos();
  if (!any) return s;
  std::uint32_t bits = negative ? 0u - gathered : gathered;
  auto value = static_cast<std::int32_t>(bits);
  // Marks values that a signed 32-bit number cannot hold. This changes the class alone: &H80000000
  // still yields -2147483648.
  bool real = wide || (!negative && gathered >= 0x80000000u) || (negative && gathered > 0x80000000u);
  // Up to 16 bits without a trailing ampersand are taken as a signed short: &HFFFF is -1, but
  // &HFFFF& is 65535.
  if (!negative && gathered <= 0xFFFF && in.Peek() != '&') value = static_cast<std::int16_t>(gathered);
  s.value = value;
  s.cls = real ? Class::kReal : WholeClass(value);
  return s;
}

// The decimal form, `text` starting at its first character.
Scanned ScanDecimal(std::string_view text) {
  Cursor in(text.substr(0, kScanLimit));
  auto skip = [&] { in.SkipSpace(true); };
  bool negative = false;
  skip();
  if (in.Peek() == '+') in.Next();
  else if (in.Peek() == '-') {
    negative = true;
    in.Next();
  }

  std::string digits;  // significant digits, at most 18
  long shift = 0;      // power of ten that places them
  bool seen_digit = false, seen_point = false;
  for (;;) {
    skip();
    char c = in.Peek();
    if (c >= '0' && c <= '9') {
      seen_digit = true;
      if (digits.empty() && c == '0') {
        // A zero right after the point is not stored but lowers the power: 0.005 becomes 5e-3.
        if (seen_point) --shift;
      } else if (digits.size() < kSignificantDigits) {
        digits += c;
        if (seen_point) --shift;
      } else if (!seen_point) {
        ++shift;
      }
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
    in.Next();
  }
  bool has_exponent = false;
  long exponent = 0;
  skip();
  if (char c = in.Peek(); c == 'D' || c == 'd' || c == 'E' || c == 'e') {
    has_exponent = true;
    in.Next();
    skip();
    bool exp_negative = false;
    if (in.Peek() == '+') in.Next();
    else if (in.Peek() == '-') {
      exp_negative = true;
      in.Next();
    }
    for (skip(); in.Peek() >= '0' && in.Peek() <= '9'; skip()) {
      // The exponent may have no digits at all; "1E" is 1, but real.
      exponent = std::min(exponent * 10 + (in.Peek() - '0'), kExponentLimit);
      in.Next();
    }
    if (exp_negative) exponent = -exponent;
  }
  Scanned s;
  skip();
  // Blanks behind the number are passed, so the mark in "12 %" is still found.
  s.end = in.pos();
  if (!seen_digit) return s;  // no digit: a positive zero, and real
  s.cls = (seen_point || has_exponent) ? Class::kReal : Class::kShort;
  if (digits.empty()) return s;  // only zeros: a positive zero

  long power = shift + exponent;
  std::string spelled = digits + "e" + std::to_string(power);
  double v = 0;
  auto [ptr, ec] = std::from_chars(spelled.data(), spelled.data() + spelled.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Out of range either way: beyond the largest double, or below the
    // smallest, which is no error.
    if (power + static_cast<long>(digits.size()) > 0) {
      // The sum places the first digit: 1E400 gives 401 and overflows, while 5E-400 gives -399 and
      // becomes zero.
      s.error = err::kOverflow;
      return s;
    }
    v = 0;
  }
  s.value = negative ? -v : v;
  s.cls = (seen_point || has_exponent) ? Class::kReal : WholeClass(s.value);
  return s;
}

}  // namespace

NumberResult ReadNumber(std::string_view text) {
  Cursor lead(text);
  // CR is not skipped here, so a CR before an ampersand leads to the decimal scan, which finds no
  // digit.
  lead.SkipSpace(false);
  text.remove_prefix(lead.pos());
  Scanned s;
  if (!text.empty() && text[0] == '&') {
    text.remove_prefix(1);
    s = ScanPrefixed(text);
  } else {
    s = ScanDecimal(text);
  }
  std::string_view rest = text.substr(std::min(text.size(), s.end));
  if (s.error != 0) return {0, s.error};
  char mark = rest.empty() ? '\0' : rest[0];
  // 12% passes, 40000% and 1.5% do not. Characters other than the two marks are ignored, so
  // "12abc" is 12.
  if (mark == '%' && s.cls != Class::kShort) return {0, err::kTypeMismatch};
  if (mark == '&' && s.cls == Class::kReal) return {0, err::kTypeMismatch};
  return {s.value, 0};
}

double WORDVALUE(RunState& run, std::string_view text, const CallSite& where) {
  // The conversion works on a copy of the text.
  NumberResult r = MakeText(
      run, [&] { return ReadNumber(text); }, where);
  if (r.error != 0) FATALERROR(run, r.error, where);
  return r.value;
}

float StoreSingle(RunState& run, double value, const CallSite& where) {
  // 2^128 - 2^103: from here on the nearest single would be infinite.
  constexpr double kSingleOverflow = 340282356779733661637539395458142568448.0;
  // NaN needs its own test because it compares false with the limit.
  if (std::fabs(value) >= kSingleOverflow || std::isnan(value)) FATALERROR(run, err::kOverflow, where);
  constexpr double kMax = std::numeric_limits<float>::max();
  // Values between the largest single and the limit above are clamped, since converting a double
  // beyond the range of float is undefined.
  if (value > kMax) return std::numeric_limits<float>::max();
  if (value < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

}  // namespace glidebar::runtime
