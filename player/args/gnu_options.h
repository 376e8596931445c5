// SPDX-License-Identifier: GPL-3.0-or-later
// GNU-style command lines, for the player's programs: short and long
// options (long ones may be shortened to any unambiguous prefix,
// "--opt=value" or "--opt value", "-s2" or "-s 2", letters run together as
// "-qs2", "--" ends the options), in any order with the operands. Each
// program brings its own table of options and says what each one does;
// the reading, and the wording of every usage error, are shared.
#ifndef GLIDEBAR_PLAYER_ARGS_GNU_OPTIONS_H_
#define GLIDEBAR_PLAYER_ARGS_GNU_OPTIONS_H_

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace glidebar::player {

// One option of a program's table. `id` is the program's own number for
// it; the order of the table is the order ambiguous prefixes are listed in.
struct OptionEntry {
  const char* name;
  char letter;  // 0 for none
  bool takes_value;
  int id;
  // A value that may be left out: given only as "--name=value" or, for the
  // letter, joined to it ("-xvalue"); `takes_value` is then false.
  bool optional_value = false;
};

// What the command line asks for: a run, or an answer and an exit status
// (help and version on standard output, usage errors on standard error).
struct Parsed {
  bool run = false;
  int status = 0;
  std::string out, err;
};

// The exit status of a usage error.
inline constexpr int kUsageStatus = 2;

// A program's command line: its name (for messages), its options, and the
// entries that answer at once with the usage text or the version line.
struct CommandLine {
  std::string program;
  std::span<const OptionEntry> table;
  int help_id = -1, version_id = -1;
  std::string usage, version;
};

// Applies one option with its value ("" when it takes none); returns ""
// or the usage error it makes, without the program's name.
using ApplyOption = std::function<std::string(const OptionEntry&, const std::string&)>;

// Reads `words` (those after the program's name): operands, in order, into
// `operands`, and every option through `apply`. The answer is to run
// unless help or the version was asked for (the first of them wins over
// anything after it) or a word was wrong; an option that takes a value
// refuses "".
Parsed ReadCommandLine(const CommandLine& line, const std::vector<std::string>& words,
                       std::vector<std::string>* operands, const ApplyOption& apply);

// Checks what was read as a whole, once every word is in; returns "" or
// the usage error it makes, without the program's name.
using SettleOptions = std::function<std::string()>;

// As above, then, when the answer is to run, `settle`.
Parsed ReadCommandLine(const CommandLine& line, const std::vector<std::string>& words,
                       std::vector<std::string>* operands, const ApplyOption& apply, const SettleOptions& settle);

// "PROGRAM: MESSAGE" and "Try 'PROGRAM --help'." on standard error, status 2.
Parsed UsageError(const std::string& program, const std::string& message);

// A whole number in [lo, hi] written in decimal digits alone.
std::optional<long> WholeNumber(const std::string& s, long lo, long hi);
// A finite number above 0 in any form strtod reads ("2", "0.5", "1e2",
// "0x10"), the whole word and nothing around it.
std::optional<double> PositiveNumber(const std::string& s);
// The usage error of `option` ("--speed") given `value`, which is not one.
std::string PositiveNumberError(const std::string& option, const std::string& value);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_ARGS_GNU_OPTIONS_H_
