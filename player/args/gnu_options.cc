// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/args/gnu_options.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "player/text/safe_text.h"

namespace glidebar::player {
namespace {

// Goes through the words; each read gives an early answer (help,
// version, a usage error) or nullopt to go on.
class Reader {
 public:
  // Keeps references to its arguments, so it must not outlive the call that passes them.
  Reader(const CommandLine& line, const std::vector<std::string>& words, std::vector<std::string>* operands,
         const ApplyOption& apply)
      : line_(line), words_(words), operands_(operands), apply_(apply) {}

  std::optional<Parsed> ReadAll() {
    bool only_operands = false;
    while (next_ < words_.size()) {
      // The position moves on before the word is handled, so that NextValue finds the word after
      // it.
      const std::string& w = words_[next_++];
      std::optional<Parsed> answer;
      // A lone "-", an empty word and a word of one character are operands, as is everything after
      // "--".
      if (only_operands || w == "-" || w.size() < 2 || w[0] != '-') {
        operands_->push_back(w);
      } else if (w == "--") {
        only_operands = true;
      } else {
        answer = w[1] == '-' ? Long(w) : Short(w);
      }
      // An early answer stops the reading, but operands stored and options applied up to then stay
      // in place.
      if (answer) return answer;
    }
    return std::nullopt;
  }

 private:
  Parsed Error(const std::string& message) const { return UsageError(line_.program, message); }

  // "--name", "--name=value" or "--name value"; a name may be shortened.
  std::optional<Parsed> Long(const std::string& w) {
    const std::size_t eq = w.find('=');
    // The "=" cannot come before index 2, so the length is never negative: in "--speed=4" it is at
    // 7, which leaves the 5 characters of "speed".
    const std::string name = w.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    std::vector<const OptionEntry*> found;
    for (const OptionEntry& s : line_.table) {
      // A full match replaces the prefix matches gathered so far and ends the search, so an option
      // whose name begins another's can still be given.
      if (name == s.name) {
        found = {&s};
        break;
      }
      if (std::strncmp(s.name, name.c_str(), name.size()) == 0) found.push_back(&s);
    }
    if (found.empty()) return Error("unrecognized option '" + w + "'");
    if (found.size() > 1) {
      std::string all;
      for (const OptionEntry* s : found) all += std::string(" '--") + s->name + "'";
      return Error("option '--" + name + "' is ambiguous; possibilities:" + all);
    }
    const OptionEntry& entry = *found[0];
    const std::string full = std::string("option '--") + entry.name + "'";
    std::string value;
    if (eq != std::string::npos) {
      if (!entry.takes_value && !entry.optional_value) return Error(full + " doesn't allow an argument");
      value = w.substr(eq + 1);
      // "--name=" is refused for optional values too, so an empty value reaching `apply` from a
      // long option means that none was given.
      if (value.empty()) return Error(std::string("--") + entry.name + " needs a name or a value, not ''");
    } else if (entry.takes_value && !NextValue(&value)) {
      return Error(full + " requires an argument");
    }
    return Take(entry, value);
  }

  // "-q", "-qs2", "-s 2": letters, the last of them may take a value; an
  // optional value is the rest of the word.
  std::optional<Parsed> Short(const std::string& w) {
    // In "-qs2", q takes no value, so the loop goes on to s, which takes the rest, "2", and ends
    // the word.
    for (std::size_t j = 1; j < w.size(); ++j) {
      const OptionEntry* entry = nullptr;
      // The search runs to the end of the table, so of two entries with the same letter the later
      // one counts.
      for (const OptionEntry& s : line_.table)
        if (s.letter == w[j]) entry = &s;
      if (entry == nullptr) return Error(std::string("invalid option -- '") + w[j] + "'");
      std::string value;
      // The rest may be empty; the next word is then left alone, to be read as an operand or
      // option of its own.
      if (entry->optional_value) return Take(*entry, w.substr(j + 1));
      if (entry->takes_value) {
        value = w.substr(j + 1);
        if (value.empty() && !NextValue(&value))
          return Error(std::string("option requires an argument -- '") + w[j] + "'");
        return Take(*entry, value);
      }
      if (std::optional<Parsed> answer = Take(*entry, value)) return answer;
    }
    return std::nullopt;
  }

  // Moves the position that ReadAll also uses, so a word taken as a value is not read again as an
  // operand or option.
  bool NextValue(std::string* value) {
    if (next_ == words_.size()) return false;
    *value = words_[next_++];
    return true;
  }

  // Long and Short both end here. Help and version are tested first, so they answer without
  // reaching `apply`.
  std::optional<Parsed> Take(const OptionEntry& entry, const std::string& value) {
    if (entry.id == line_.help_id) return Parsed{false, 0, line_.usage, ""};
    if (entry.id == line_.version_id) return Parsed{false, 0, line_.version, ""};
    // Catches an empty word given separately, as in "-s ''", which NextValue accepts.
    if (entry.takes_value && value.empty())
      return Error(std::string("--") + entry.name + " needs a name or a value, not ''");
    if (std::string e = apply_(entry, value); !e.empty()) return Error(e);
    return std::nullopt;
  }

  const CommandLine& line_;
  const std::vector<std::string>& words_;
  std::vector<std::string>* operands_;
  const ApplyOption& apply_;
  std::size_t next_ = 0;
};

}  // namespace

Parsed ReadCommandLine(const CommandLine& line, const std::vector<std::string>& words,
                       std::vector<std::string>* operands, const ApplyOption& apply) {
  Reader reader(line, words, operands, apply);
  if (std::optional<Parsed> answer = reader.ReadAll()) return *answer;
  return Parsed{true, 0, "", ""};
}

Parsed ReadCommandLine(const CommandLine& line, const std::vector<std::string>& words,
                       std::vector<std::string>* operands, const ApplyOption& apply, const SettleOptions& settle) {
  Parsed parsed = ReadCommandLine(line, words, operands, apply);
  if (!parsed.run) return parsed;
  // `settle` sees the options only after all of them were read without an early answer, so help
  // and word errors come before its own.
  if (std::string error = settle(); !error.empty()) return UsageError(line.program, error);
  return parsed;
}

Parsed UsageError(const std::string& program, const std::string& message) {
  // The message may quote words from the command line, so it alone goes through TerminalSafe; the
  // line breaks are added afterwards.
  return Parsed{false, kUsageStatus, "", program + ": " + TerminalSafe(message) + "\nTry '" + program + " --help'.\n"};
}

std::optional<long> WholeNumber(const std::string& s, long lo, long hi) {
  // Digits alone rules out the signs and blanks that strtol would accept. The limit of 10
  // characters counts leading zeros and keeps the value within a 64-bit long.
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const long v = std::strtol(s.c_str(), nullptr, 10);
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

std::optional<double> PositiveNumber(const std::string& s) {
  // strtod skips leading blanks by itself, so they must be refused beforehand.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // The first test refuses leftovers, as in "4x", and words without a number. The negated
  // comparison also refuses NaN, and isfinite refuses "inf" and values that overflow, such as
  // "1e999".
  if (*end != '\0' || !(v > 0) || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string PositiveNumberError(const std::string& option, const std::string& value) {
  return option + " takes a number above 0 (such as 4, 0.5 or 1e2), not '" + value + "'";
}

}  // namespace glidebar::player
