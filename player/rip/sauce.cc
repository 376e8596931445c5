// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/rip/sauce.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "player/rip/script_file.h"
#include "player/text/cp437.h"

namespace glidebar::player {
namespace {

constexpr char kEndOfFile = 0x1A;
constexpr std::string_view kId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr std::string_view kPadding(" \0", 2);

// The record's fields: where each starts and how wide it is.
struct Field {
  std::size_t at, width;
};
constexpr Field kTitle{7, 35}, kAuthor{42, 20}, kGroup{62, 20}, kDate{82, 8};
constexpr std::size_t kFileSize = 90, kDataType = 94, kFileType = 95, kTInfo = 96, kComments = 104, kFlags = 105;

std::string_view Slice(std::string_view record, Field f) { return record.substr(f.at, f.width); }

unsigned Byte(std::string_view s, std::size_t at) { return static_cast<unsigned char>(s[at]); }
unsigned Word(std::string_view s, std::size_t at) { return Byte(s, at) | Byte(s, at + 1) << 8; }

// Text up to its first NUL, without the spaces that pad its end (and, when
// `trim_front`, its start), as UTF-8.
std::string Text(std::string_view field, bool trim_front) {
  field = field.substr(0, field.find('\0'));
  const std::size_t last = field.find_last_not_of(' ');
  if (last == std::string_view::npos) return "";
  const std::size_t first = trim_front ? field.find_first_not_of(' ') : 0;
  return Cp437ToUtf8(field.substr(first, last + 1 - first));
}

bool Leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && Leap(year) ? 29 : kDays[month - 1];
}

// A CCYYMMDD date; nullopt for one that is blank, and for one out of shape
// with `bad` set. Some writers printed the month and the day with "%2d": a
// space for their first zero ("199808 5") is the same date.
std::optional<SauceDate> Date(std::string_view written, bool* bad) {
  if (written.find_first_not_of(kPadding) == std::string_view::npos) return std::nullopt;
  *bad = true;
  std::string field(written);
  for (std::size_t tens : {4, 6})
    if (field[tens] == ' ') field[tens] = '0';
  if (field.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  auto number = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (field[i] - '0');
    return v;
  };
  const SauceDate d{number(0, 4), number(4, 2), number(6, 2)};
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysIn(d.year, d.month)) return std::nullopt;
  *bad = false;
  return d;
}

// The fields of a record in its place; `problems` gets what is left out.
Sauce Fields(std::string_view record, std::vector<std::string>& problems) {
  Sauce s;
  s.title = Text(Slice(record, kTitle), true);
  s.author = Text(Slice(record, kAuthor), true);
  s.group = Text(Slice(record, kGroup), true);
  bool bad_date = false;
  s.date = Date(Slice(record, kDate), &bad_date);
  if (bad_date) problems.push_back("date '" + Cp437ToUtf8(Slice(record, kDate)) + "' ignored, not CCYYMMDD");
  s.file_size = static_cast<std::uint32_t>(Word(record, kFileSize)) |
                static_cast<std::uint32_t>(Word(record, kFileSize + 2)) << 16;
  s.data_type = static_cast<int>(Byte(record, kDataType));
  s.file_type = static_cast<int>(Byte(record, kFileType));
  for (std::size_t i = 0; i < s.tinfo.size(); ++i) s.tinfo[i] = static_cast<int>(Word(record, kTInfo + 2 * i));
  s.flags = static_cast<int>(Byte(record, kFlags));
  return s;
}

// The comment lines the record's count asks for, from the block just
// before the record; false when the block is not there.
bool Comments(std::string_view before_record, unsigned count, std::vector<std::string>& lines) {
  const std::size_t block = kCommentId.size() + count * kCommentLineSize;
  if (before_record.size() < block) return false;
  const std::string_view text = before_record.substr(before_record.size() - block);
  if (text.substr(0, kCommentId.size()) != kCommentId) return false;
  for (unsigned i = 0; i < count; ++i)
    lines.push_back(Text(text.substr(kCommentId.size() + i * kCommentLineSize, kCommentLineSize), false));
  return true;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& p : parts) all += (all.empty() ? "" : "; ") + p;
  return all;
}

// The warning for a "SAUCE00" after the Ctrl-Z that is not in the
// record's place; "" when there is none.
std::string Misplaced(const ScriptEnd& end) {
  if (!end.end_mark) return "";
  const std::uint64_t base = end.size - end.tail.size();
  const std::size_t from = *end.end_mark < base ? 0 : static_cast<std::size_t>(*end.end_mark - base + 1);
  const std::size_t at = end.tail.rfind(kId);
  if (at == std::string_view::npos || at < from) return "";
  const std::size_t bytes = end.tail.size() - at;
  if (bytes < kSauceSize) return "SAUCE record ignored: cut short (" + std::to_string(bytes) + " bytes, not 128)";
  return "SAUCE record ignored: " + std::to_string(bytes - kSauceSize) + " bytes follow it";
}

}  // namespace

std::string SauceDate::Iso() const {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

SauceReading ReadSauce(const ScriptEnd& end) {
  SauceReading reading;
  const std::string_view tail = end.tail;
  if (tail.size() < kSauceSize || tail.substr(tail.size() - kSauceSize, 5) != kId.substr(0, 5)) {
    reading.warning = Misplaced(end);
    return reading;
  }
  const std::string_view record = tail.substr(tail.size() - kSauceSize);
  if (record.substr(0, kId.size()) != kId) {
    reading.warning = "SAUCE record ignored: version '" + Cp437ToUtf8(record.substr(5, 2)) + "', not 00";
    return reading;
  }
  std::vector<std::string> problems;
  Sauce sauce = Fields(record, problems);
  const unsigned count = Byte(record, kComments);
  std::uint64_t start = end.size - kSauceSize;  // of the record and its comments in the file
  if (count > 0) {
    if (Comments(tail.substr(0, tail.size() - kSauceSize), count, sauce.comments))
      start -= kCommentId.size() + count * kCommentLineSize;
    else
      problems.push_back("comments ignored, no COMNT block where their count of " + std::to_string(count) + " puts it");
  }
  if (!end.end_mark || *end.end_mark >= start) problems.push_back("no Ctrl-Z before it, so it was played as text");
  if (!problems.empty()) reading.warning = "SAUCE record: " + Joined(problems);
  reading.sauce = std::move(sauce);
  return reading;
}

void SauceTail::Feed(std::string_view bytes) {
  if (!end_mark_) {
    if (const std::size_t at = bytes.find(kEndOfFile); at != std::string_view::npos) end_mark_ = size_ + at;
  }
  size_ += bytes.size();
  if (bytes.size() >= kSauceTailSize) {
    kept_.assign(bytes.substr(bytes.size() - kSauceTailSize));
    return;
  }
  kept_.append(bytes);
  // Cut back now and then, not on every feed: each byte is moved about once.
  if (kept_.size() > 2 * kSauceTailSize) kept_.erase(0, kept_.size() - kSauceTailSize);
}

ScriptEnd SauceTail::End() const {
  ScriptEnd end;
  const std::string_view kept(kept_);
  end.tail = kept.substr(kept.size() - std::min(kept.size(), kSauceTailSize));
  end.size = size_;
  end.end_mark = end_mark_;
  return end;
}

SauceReading ReadSauceFile(const std::string& path) {
  ScriptFile file;
  std::string error;
  if (!file.Open(path, &error)) return {std::nullopt, error};
  SauceTail tail;
  std::string chunk(1 << 16, '\0');
  for (;;) {
    const long n = file.Read(chunk.data(), chunk.size());
    if (n < 0) return {std::nullopt, std::strerror(errno)};
    if (n == 0) break;
    tail.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
  }
  return ReadSauce(tail.End());
}

}  // namespace glidebar::player
