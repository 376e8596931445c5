// SPDX-License-Identifier: GPL-3.0-or-later
// Test helper: the fatal report with a location, as the tool writes it on
// standard output: "\r\nTEXT in module GLIDEBA2 at address SSSS:OOOO\r\n".
#ifndef GLIDEBAR_TESTS_REPORT_H_
#define GLIDEBAR_TESTS_REPORT_H_

#include <optional>
#include <string>
#include <string_view>

namespace glidebar::testing {

struct LocatedReport {
  std::string text;     // the message, "File not found"
  std::string address;  // "SSSS:OOOO", four upper-case hexadecimal digits each
};

// The parts of `out` when it is exactly one located report, else nothing.
inline std::optional<LocatedReport> ParseLocatedReport(std::string_view out) {
  constexpr std::string_view kMiddle = " in module GLIDEBA2 at address ";
  constexpr std::size_t kAddress = 9;  // SSSS:OOOO
  if (!out.starts_with("\r\n") || !out.ends_with("\r\n")) return std::nullopt;
  std::string_view body = out.substr(2, out.size() - 4);
  if (body.size() < kMiddle.size() + kAddress) return std::nullopt;
  const std::string_view address = body.substr(body.size() - kAddress);
  body.remove_suffix(kAddress);
  if (!body.ends_with(kMiddle)) return std::nullopt;
  body.remove_suffix(kMiddle.size());
  if (body.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  for (std::size_t i = 0; i < kAddress; ++i) {
    const char c = address[i];
    const bool ok = i == 4 ? c == ':' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (!ok) return std::nullopt;
  }
  return LocatedReport{std::string(body), std::string(address)};
}

// True when `out` is exactly one located report of `text`.
inline bool IsLocatedReport(std::string_view out, std::string_view text) {
  const std::optional<LocatedReport> report = ParseLocatedReport(out);
  return report && report->text == text;
}

}  // namespace glidebar::testing

#endif  // GLIDEBAR_TESTS_REPORT_H_
