// SPDX-License-Identifier: GPL-3.0-or-later
// The SAUCE record that published art carries after the Ctrl-Z that ends
// it: the last 128 bytes of the file ("SAUCE00", then title, author, group,
// a CCYYMMDD date, the art's size, its data and file types, the screen in
// TInfo1 to TInfo3, the number of comment lines, flags), after a "COMNT"
// block of 64-byte comment lines when that number is not 0. Text is code
// page 437, padded with spaces or NULs.
//
// A file's bytes are anyone's: the record is read by its fixed places and
// widths only, and what is out of shape (a record cut short, a comment
// count that points at no block, a date that is no date) is left out and
// told in one warning, never trusted.
#ifndef GLIDEBAR_PLAYER_RIP_SAUCE_H_
#define GLIDEBAR_PLAYER_RIP_SAUCE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glidebar::player {

inline constexpr std::size_t kSauceSize = 128;
inline constexpr std::size_t kCommentLineSize = 64;
inline constexpr int kMaxCommentLines = 255;
// The most of a file's end that a record and its comment block take.
inline constexpr std::size_t kSauceTailSize = kSauceSize + 5 + kMaxCommentLines * kCommentLineSize;

struct SauceDate {
  int year = 0, month = 0, day = 0;
  // "CCYY-MM-DD".
  std::string Iso() const;
};

// A record as read: text in UTF-8 without its padding (each byte its code
// page 437 glyph, so no control characters), empty where the record leaves
// a field blank.
struct Sauce {
  std::string title, author, group;
  std::optional<SauceDate> date;     // none when blank or out of shape
  std::uint32_t file_size = 0;       // the art's size as the record gives it
  int data_type = 0, file_type = 0;  // 1 and 3 for RIPscrip
  std::array<int, 4> tinfo{};        // 640, 350, 16 and 0 for RIPscrip
  int flags = 0;
  std::vector<std::string> comments;  // the comment lines, when their block is where the count puts it
};

// What a file's end holds for the record to be found.
struct ScriptEnd {
  std::string_view tail;                  // the file's last kSauceTailSize bytes, or all of them when it is shorter
  std::uint64_t size = 0;                 // the file's size in bytes
  std::optional<std::uint64_t> end_mark;  // where its first Ctrl-Z is, when it has one
};

struct SauceReading {
  std::optional<Sauce> sauce;  // none when the file has no record, or one out of shape
  // One line on what was out of shape and left out ("" when nothing was):
  // the whole record, or parts of one that is kept.
  std::string warning;
};

// Reads the record at the end of a file. A "SAUCE00" after the file's
// Ctrl-Z that is not in the record's place (a record cut short, or bytes
// after it) is a record out of shape; without one there is no record and
// no warning.
SauceReading ReadSauce(const ScriptEnd& end);

// Keeps what ReadSauce needs while a script's bytes go by: the first
// Ctrl-Z, the size and the last bytes, in a buffer of bounded size.
class SauceTail {
 public:
  // The script's next bytes, all of them, those after its Ctrl-Z too.
  void Feed(std::string_view bytes);
  // The end of the bytes fed so far; holds until the next Feed.
  ScriptEnd End() const;

 private:
  std::string kept_;
  std::uint64_t size_ = 0;
  std::optional<std::uint64_t> end_mark_;
};

// The record of the file at `path` ("-" is standard input), which is read
// to its end; a file that cannot be read gives no record and the reason as
// the warning. The way for a program to show a script's title before it
// plays it.
SauceReading ReadSauceFile(const std::string& path);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RIP_SAUCE_H_
