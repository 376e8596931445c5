// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered text file channels: opening by name, writing and reading lines
// by fixed byte rules, the end test and closing.
//
// Output lines end with CR LF and pass every byte through; bytes reach the
// host in writes of exactly 512 bytes while lines keep coming, and the rest
// at closing, on a disk file as on a named device whose host file is not a
// character device (a plain file or FIFO standing in for it). An existing file keeps its old content until the first
// flush, which cuts it away. Input is read 512 bytes at a time; CR LF or a lone CR ends a line, a lone LF stays in it,
// NUL vanishes and Ctrl-Z ends the file. Every failure ends the run through FATALERROR with its error number.
//
// glidebar keeps the program's historical names, in capitals (OPENCHANNEL,
// DISPLAYROW ...), and rounds its arithmetic through float on purpose: each
// value is held in single precision, as the program has always held it,
// and that rounding is what makes the script byte-exact: the same sums in
// double or int change the output.
#ifndef GLIDEBAR_RUNTIME_CHANNEL_H_
#define GLIDEBAR_RUNTIME_CHANNEL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "glidebar/runtime/call_site.h"
#include "glidebar/runtime/run.h"

namespace glidebar::runtime {

inline constexpr long kDefaultRecordLength = -1;
inline constexpr std::uint16_t kDefaultBufferSize = 512;

// Opens channel `number` on a file or named device. The mode's first letter
// counts, in either case: I input, O output (R, A and B pass the mode check;
// on a disk they raise 73). Errors: 54 bad mode, 52 empty name or number
// outside 1..255, 64/68 refused name, 55 number or output file already open
// (also an input of the file an output channel holds, by any name or
// device), 5 bad record length, and the host's refusals (53, 67, 70, 75,
// 76, 57).
void OPENCHANNEL(RunState& run, std::string_view mode, long number, std::string_view name, long record_length,
                 const CallSite& where = CallSite::current());

// Writes the text and the channel's line end. 52 for a number without an open
// channel, 54 for an input channel; a failing flush raises 61, 70, 75 or 57.
void WRITELINE(RunState& run, long number, std::string_view text, const CallSite& where = CallSite::current());

// Lines to be written together, held both one by one and as their bytes
// with CR LF after each, so that a disk channel takes them in one copy.
class LineBlock {
 public:
  void Clear();
  void Add(std::string_view line);
  // Changes one character of line `line` in place.
  void Set(std::size_t line, std::size_t pos, char c) { bytes_[Start(line) + pos] = c; }
  // Puts the characters at `at`, `at + stride`, ... of bytes(), each of
  // which must be a line's character.
  void SetEvery(std::size_t at, std::size_t stride, std::string_view chars) {
    char* to = bytes_.data() + at;
    for (char c : chars) {
      *to = c;
      to += stride;
    }
  }
  std::size_t size() const { return ends_.size(); }
  // Where line `line` starts in bytes(); for size(), the end of the last.
  std::size_t Start(std::size_t line) const { return line == 0 ? 0 : ends_[line - 1] + 2; }
  std::string_view Line(std::size_t i) const;
  std::string_view bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;  // where each line's text ends in bytes_
};

// The same as WRITELINE of each of the first `lines` lines of the block
// (at most its size) in order, byte for byte and flush for flush.
void WRITELINES(RunState& run, long number, const LineBlock& block, std::size_t lines,
                const CallSite& where = CallSite::current());

// The next line of an input channel, without its line end. 52 for a number
// without an open channel; 62 for an output channel or when no byte is left;
// 5 for a line longer than 32,767 characters.
std::string READLINE(RunState& run, long number, const CallSite& where = CallSite::current());

// -1 when the input channel has no byte left, else 0. 52 for a number without
// an open channel, 54 for an output channel.
std::int16_t ATEND(RunState& run, long number, const CallSite& where = CallSite::current());

// Flushes (output) and closes the channel; a number without one is passed
// over.
void CLOSECHANNEL(RunState& run, long number, const CallSite& where = CallSite::current());

// Closes every open channel, lowest number first.
void CLOSEALL(RunState& run);

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_CHANNEL_H_
