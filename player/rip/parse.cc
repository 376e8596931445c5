// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/rip/parse.h"

#include <algorithm>

#include "player/text/ansi.h"

namespace glidebar::player {
namespace {

// Cuts a script's bytes into logical lines, the lines into commands and the commands' arguments
// into numbers. LineSplitter gathers bytes up to a newline, joins continued lines and calls its
// callback; Finish must follow the last Feed, or an unended line is lost. CommandsStart tells
// command lines from text, CommandSplitter resolves escapes, and Args reads numbers through
// MegaNum. Lines and commands are handed on as views, so a receiver must copy what it wants to
// keep.
constexpr char kEndOfFile = 0x1A;
constexpr char kSoh = 0x01;
constexpr char kStx = 0x02;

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
    // Tested before the multiplication, so v stays below 2^46 and an overlong number fails instead
    // of overflowing.
    if (d < 0 || v > (1L << 40)) return -1;
    // "1A" gives 1 * 36 + 10 = 46.
    v = v * 36 + d;
  }
  return v;
}

std::size_t CommandsStart(std::string_view line) {
  // CRs and ANSI sequences before the "!" put no text on the line, so it
  // still leads: boards send "\r\r!|", and colours and a clear screen
  // before a screen's first commands. A CR breaks off a sequence under
  // way, as the text window reads it.
  AnsiDecoder ansi;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == '!' && ansi.in_text()) {
      if (line[i + 1] == '|') return i + 1;
      break;
    }
    const AnsiEvent e = ansi.Step(c);
    if (c != '\r' && (e.kind == AnsiEvent::kPrint || e.kind == AnsiEvent::kControl)) break;
  }
  // The first Ctrl-A or Ctrl-B (two scans of the line, not one of the pair
  // for every byte of it).
  const std::size_t start = std::min(line.find(kSoh), line.find(kStx));
  if (start == std::string_view::npos || start + 1 >= line.size() || line[start + 1] != '|')
    return std::string_view::npos;
  return start + 1;
}

const std::vector<RipCommand>& CommandSplitter::Split(std::string_view line) {
  commands_.clear();
  resolved_.clear();
  // Resolving escapes only shortens the line, so the commands' views into
  // resolved_ stay where they are while it grows.
  if (resolved_.capacity() < line.size()) resolved_.reserve(line.size());
  bool in_command = false;
  std::size_t start = 0;
  auto finish = [&] {
    if (!in_command) return;
    const std::string_view text = std::string_view(resolved_).substr(start);
    std::size_t i = 0;
    RipCommand cmd;
    // A level starts with 1 to 9, so a leading "0" is taken as the command's type. In "|15x" the
    // level is "15" and the type "x".
    if (i < text.size() && text[i] >= '1' && text[i] <= '9') {
      while (i < text.size() && i < 9 && text[i] >= '0' && text[i] <= '9') ++i;
      cmd.level = text.substr(0, i);
    }
    // A bar followed by nothing, or by level digits alone, yields no command.
    if (i < text.size()) {
      cmd.type = text[i];
      cmd.args = text.substr(i + 1);
      commands_.push_back(cmd);
    }
  };
  for (std::size_t i = 0; i < line.size();) {
    std::size_t j = line.find_first_of("|\\", i);
    if (j == std::string_view::npos) j = line.size();
    if (in_command) resolved_.append(line.substr(i, j - i));  // text before the first "|" is dropped
    if (j == line.size()) break;
    if (line[j] == '|') {
      // Must run before start moves, since it closes the command that began at the old start.
      finish();
      in_command = true;
      start = resolved_.size();
      i = j + 1;
    } else if (j + 1 < line.size() && (line[j + 1] == '\\' || line[j + 1] == '|' || line[j + 1] == '!')) {
      if (in_command) resolved_ += line[j + 1];
      i = j + 2;
    } else {
      // A backslash before any other character stays in the text, and that character is then read
      // as usual.
      if (in_command) resolved_ += '\\';
      i = j + 1;
    }
  }
  finish();
  return commands_;
}

bool Args::Next(int width, long& v) {
  if (text_.empty() || width <= 0) return false;
  const std::size_t n = std::min(text_.size(), static_cast<std::size_t>(width));
  v = MegaNum(text_.substr(0, n));
  // The digits are used up even when they are bad, so rest() begins after the field either way.
  text_.remove_prefix(n);
  return v >= 0;
}

void Args::Points(std::size_t limit, std::vector<std::pair<int, int>>& points) {
  long n = 0;
  points.clear();
  if (!Next(2, n) || n < 2 || static_cast<std::size_t>(n) > limit) return;
  for (long i = 0; i < n; ++i) {
    std::array<long, 2> xy;
    // "020000A5" promises two points but gives (0, 0) and then x = 365 with no y, so the list is
    // emptied.
    if (!Read(xy)) {
      points.clear();
      return;
    }
    points.emplace_back(static_cast<int>(xy[0]), static_cast<int>(xy[1]));
  }
}

LineSplitter::LineSplitter(LineFn on_line)
    : on_part_([on_line = std::move(on_line)](const LinePart& part) { on_line(part.text, part.bytes); }) {}

void LineSplitter::Feed(std::string_view bytes) {
  if (ended_) return;
  if (const std::size_t end = bytes.find(kEndOfFile); end != std::string_view::npos) {
    ended_ = true;
    bytes = bytes.substr(0, end);
  }
  while (!bytes.empty()) {
    if (waiting_) PassComplete(bytes.front() == '|');
    std::size_t end = bytes.find('\n');
    std::string_view piece = bytes.substr(0, end);
    if (end == std::string_view::npos) {
      if (partial_.size() < kLineLimit) partial_.append(piece.substr(0, kLineLimit - partial_.size()));
      bytes_ += piece.size();
      return;
    }
    bytes_ += piece.size() + 1;
    bytes.remove_prefix(end + 1);
    // A line that arrived whole is taken where it lies, with no copy.
    if (partial_.empty()) {
      PhysicalLine(piece.substr(0, kLineLimit));
      continue;
    }
    if (partial_.size() < kLineLimit) partial_.append(piece.substr(0, kLineLimit - partial_.size()));
    PhysicalLine(partial_);
    ClearPartial();
  }
}

void LineSplitter::Finish() {
  // Nothing follows: what is held ends the line.
  waiting_ = false;
  if (partial_.empty() && continued_.empty() && !started_) return;
  std::string line = std::move(partial_);
  ClearPartial();
  if (!line.empty() && line.back() == '\\') line.pop_back();
  continued_ += line;
  EndLine(continued_);
}

void LineSplitter::PassArrived() {
  if (!cut_ || partial_.empty()) return;
  if (!decided_) {
    // Looked at again on each call until the start has come.
    const std::size_t start = CommandsStart(partial_);
    if (start == std::string::npos) return;
    decided_ = cutting_ = true;
    // The "|" there starts the first command, in the physical line and in
    // continued_ once the line joins the next.
    scanned_ = std::max(scanned_, start + 1);
    looked_ = start + 1;
  }
  if (!cutting_) return;
  FindPartialBar();
  const std::size_t cut = partial_bar_;
  if (cut == std::string::npos || size_ + cut > kLineLimit) return;
  continued_.append(partial_, 0, cut);
  size_ += cut;
  partial_.erase(0, cut);
  scanned_ -= cut;
  partial_bar_ = std::string::npos;
  if (continued_.empty()) return;
  // The bytes of the line's rest that have come count with this part.
  on_part_(LinePart{continued_, bytes_, !started_, false});
  started_ = true;
  bytes_ = 0;
  continued_.clear();
  looked_ = 0;
}

void LineSplitter::FindPartialBar() {
  std::size_t i = scanned_;
  while ((i = partial_.find_first_of("|\\", i)) != std::string::npos) {
    if (partial_[i] == '|') {
      partial_bar_ = i++;
      continue;
    }
    if (i + 1 == partial_.size()) break;  // what the backslash escapes has yet to come
    const char next = partial_[i + 1];
    i += next == '\\' || next == '|' || next == '!' ? 2 : 1;
  }
  scanned_ = i == std::string::npos ? partial_.size() : i;
}

void LineSplitter::ClearPartial() {
  partial_.clear();
  scanned_ = 0;
  partial_bar_ = std::string::npos;
}

void LineSplitter::PhysicalLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::size_t slashes = 0;
  while (slashes < line.size() && line[line.size() - 1 - slashes] == '\\') ++slashes;
  // A final backslash that is not itself escaped joins the next line.
  const bool joins = slashes % 2 == 1;
  if (joins) line.remove_suffix(1);
  line = line.substr(0, kLineLimit - std::min(size_, kLineLimit));
  size_ += line.size();
  if (!joins && continued_.empty()) {
    EndLine(line);
    return;
  }
  continued_.append(line);
  if (!joins) {
    EndLine(continued_);
    return;
  }
  if (!cut_) return;
  if (!decided_) {
    decided_ = true;
    const std::size_t start = CommandsStart(continued_);
    cutting_ = start != std::string::npos;
    looked_ = start + 1;  // the "|" there starts the first command
  }
  if (!cutting_) return;
  FindBars();
  waiting_ = true;
}

void LineSplitter::FindBars() {
  std::size_t i = looked_;
  while ((i = continued_.find_first_of("|\\", i)) != std::string::npos) {
    if (continued_[i] == '|') {
      bar_ = i++;
      continue;
    }
    const char next = i + 1 < continued_.size() ? continued_[i + 1] : 0;
    i += next == '\\' || next == '|' || next == '!' ? 2 : 1;
  }
  // A part of the line ends at an unescaped "|" or at its physical line's
  // end, so an escape never runs on from one part into the next.
  looked_ = continued_.size();
}

void LineSplitter::PassComplete(bool bar_next) {
  waiting_ = false;
  const std::size_t cut = bar_next ? continued_.size() : bar_;
  bar_ = std::string::npos;
  if (cut == std::string::npos || cut == 0) return;
  on_part_(LinePart{std::string_view(continued_).substr(0, cut), bytes_, !started_, false});
  started_ = true;
  bytes_ = 0;
  continued_.erase(0, cut);
  looked_ = continued_.size();
}

void LineSplitter::EndLine(std::string_view text) {
  on_part_(LinePart{text, bytes_, !started_, true});
  continued_.clear();
  size_ = bytes_ = 0;
  started_ = decided_ = cutting_ = waiting_ = false;
  bar_ = std::string::npos;
}

}  // namespace glidebar::player
