// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/parse.h"

#include <algorithm>

namespace glidebar::player {
namespace {

// Cuts script bytes into lines, lines into commands and argument text into numbers. LineSplitter
// takes pieces of any size, joins continued lines and hands each whole line to on_line_ with the
// bytes it took up; its Finish must follow the last Feed to release an unended line. SplitCommands
// cuts a line at its bars, and Args reads base-36 fields off the front of its text through
// MegaNum.
constexpr char kEndOfFile = 0x1A;

int DigitOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

}  // namespace

long MegaNum(std::string_view digits) {
  if (digits.empty()) return -1;
  long v = 0;
  for (char c : digits) {
    int d = DigitOf(c);
    // Tested before multiplying, so v is at most 2^40 here and the product fits a 64-bit long. As
    // an example, 1A gives 1 * 36 + 10 = 46.
    if (d < 0 || v > (1L << 40)) return -1;
    v = v * 36 + d;
  }
  return v;
}

std::vector<RipCommand> SplitCommands(std::string_view line) {
  std::vector<RipCommand> commands;
  std::string current;
  bool in_command = false;
  auto finish = [&] {
    if (!in_command) return;
    RipCommand cmd;
    std::size_t i = 0;
    // A level starts with 1 to 9, so a leading 0 is taken as the type. In 1C00 the level is 1, the
    // type C and the arguments 00.
    if (i < current.size() && current[i] >= '1' && current[i] <= '9') {
      while (i < current.size() && i < 9 && current[i] >= '0' && current[i] <= '9') ++i;
      cmd.level = current.substr(0, i);
    }
    if (i < current.size()) {
      cmd.type = current[i];
      cmd.args = current.substr(i + 1);
      commands.push_back(std::move(cmd));
    }
    current.clear();
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\' && i + 1 < line.size() &&
        (line[i + 1] == '\\' || line[i + 1] == '|' || line[i + 1] == '!')) {
      current += line[++i];
    } else if (c == '|') {
      finish();
      in_command = true;
    } else if (in_command) {
      current += c;
    }
  }
  finish();
  return commands;
}

bool Args::Next(int width, long& v) {
  if (text_.empty() || width <= 0) return false;
  // A field cut short by the end of the text is read as it stands: F for a width of 2 gives 15.
  const std::size_t n = std::min(text_.size(), static_cast<std::size_t>(width));
  v = MegaNum(text_.substr(0, n));
  text_.remove_prefix(n);
  return v >= 0;
}

std::vector<std::pair<int, int>> Args::Points(std::size_t limit) {
  long n = 0;
  std::vector<std::pair<int, int>> points;
  if (!Next(2, n) || n < 2 || static_cast<std::size_t>(n) > limit) return points;
  for (long i = 0; i < n; ++i) {
    std::array<long, 2> xy;
    if (!Read(xy)) return {};
    points.emplace_back(static_cast<int>(xy[0]), static_cast<int>(xy[1]));
  }
  return points;
}

void LineSplitter::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view piece = bytes.substr(0, end);
    // Text past the limit is dropped, but bytes_ still counts it.
    if (partial_.size() < kLineLimit) partial_.append(piece.substr(0, kLineLimit - partial_.size()));
    if (end == std::string_view::npos) {
      bytes_ += piece.size();
      return;
    }
    bytes_ += piece.size() + 1;
    std::string line = std::move(partial_);
    partial_.clear();
    PhysicalLine(line);
    bytes.remove_prefix(end + 1);
  }
}

void LineSplitter::Finish() {
  // A Ctrl-Z that ends the script is a DOS file's end mark, not text.
  if (!partial_.empty() && partial_.back() == kEndOfFile) partial_.pop_back();
  // With nothing held back, a script that ends in a newline gives no extra empty line.
  if (partial_.empty() && continued_.empty()) return;
  std::string line = std::move(partial_);
  partial_.clear();
  if (!line.empty() && line.back() == '\\') line.pop_back();
  continued_ += line;
  std::string whole = std::move(continued_);
  continued_.clear();
  std::size_t bytes = bytes_;
  bytes_ = 0;
  on_line_(whole, bytes);
}

void LineSplitter::PhysicalLine(std::string_view line) {
  // The carriage return goes first, or it would hide a final backslash in a CRLF script.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::size_t slashes = 0;
  while (slashes < line.size() && line[line.size() - 1 - slashes] == '\\') ++slashes;
  if (slashes % 2 == 1) {
    // A final backslash that is not itself escaped joins the next line.
    line.remove_suffix(1);
    if (continued_.size() < kLineLimit) continued_.append(line.substr(0, kLineLimit - continued_.size()));
    return;
  }
  std::string whole = std::move(continued_);
  continued_.clear();
  if (whole.size() < kLineLimit) whole.append(line.substr(0, kLineLimit - whole.size()));
  // A continued line returns above without clearing bytes_, so the count spans all the physical
  // lines joined here.
  std::size_t bytes = bytes_;
  bytes_ = 0;
  on_line_(whole, bytes);
}

}  // namespace glidebar::player
