// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ripplay/info.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "player/rip/script_file.h"
#include "player/ripplay/run_script.h"
#include "player/text/cp437.h"
#include "player/text/safe_text.h"

namespace glidebar::player {
namespace {

// Surveys each script without playing it and prints what was found, as aligned text or as JSON. A
// script is read to its end in chunks that feed one survey; the play's size, its commands, the
// SAUCE record and the needed files are all taken from that survey afterwards. The result travels
// in a ScriptInfo, which the text and JSON writers turn into strings, so reading and formatting
// stay apart. A script that fails leaves its reason in the record's error, and that decides both
// what is printed and the final result.
constexpr std::size_t kChunk = 1 << 16;
// The width of the text form's keys, "play time: " the longest.
constexpr std::size_t kKeyWidth = 11;

// "key:" and the values from column kKeyWidth, each made safe for a
// terminal on a line of its own; no trailing space for an empty value.
void Line(std::string& out, const char* key, const std::vector<std::string>& values) {
  std::string head = std::string(key) + ":";
  if (values.empty() || (values.size() == 1 && values[0].empty())) {
    out += head + "\n";
    return;
  }
  // Pads "file:" to 11 columns, but resize would also cut a longer head, so a new key may have at
  // most 10 letters, or 9 to keep a space after the colon.
  head.resize(kKeyWidth, ' ');
  for (const std::string& value : values) {
    out += head + TerminalSafe(value) + "\n";
    // Later values get blanks in place of the key, so a second comment lines up under the first.
    head.assign(kKeyWidth, ' ');
  }
}

void Line(std::string& out, const char* key, const std::string& value) { Line(out, key, std::vector{value}); }

// M:SS, or H:MM:SS from an hour on.
std::string Clock(double seconds) {
  // Rounded before it is split, so that 59.6 seconds give 1:00 and not 0:60.
  const long total = std::lround(seconds);
  char text[32];
  // 13714 seconds: 3 hours, 228 % 60 = 48 minutes, 34 seconds, so 3:48:34.
  if (total >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

std::string Number(double v, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The shortest decimal that reads back as `v`: 0.6, not 0.59999999999999998.
std::string Shortest(double v) {
  // Tries ever more significant digits until the text reads back as exactly the same double; 17
  // digits are enough for every finite one, so the last resort needs no check.
  for (int digits = 1; digits < 17; ++digits) {
    const std::string text = Number(v, ("%." + std::to_string(digits) + "g").c_str());
    if (std::strtod(text.c_str(), nullptr) == v) return text;
  }
  return Number(v, "%.17g");
}

std::string PlayTime(const ScriptInfo& info) {
  if (info.baud == 0) return "0:00, at once (--baud 0)";
  std::string time = Clock(info.play_seconds) + " at " + std::to_string(info.baud) + " baud";
  if (info.speed != 1) time += ", --speed " + Shortest(info.speed);
  return time;
}

// "A, B (not found: B)", "A, B (none found)", "A (not found)", or "none".
std::string Files(const std::vector<Needed>& files) {
  if (files.empty()) return "none";
  std::string all, missing;
  for (const Needed& n : files) {
    all += (all.empty() ? "" : ", ") + n.file;
    if (!n.found) missing += (missing.empty() ? "" : ", ") + n.file;
  }
  if (missing.empty()) return all;
  // Both lists are built in the same order with the same separator, so they are equal when no file
  // was found.
  if (missing != all) return all + " (not found: " + missing + ")";
  return all + (files.size() == 1 ? " (not found)" : " (none found)");
}

// A JSON string of any bytes (a file name need not be UTF-8): escaped (DEL
// and the C1 controls too, which a terminal showing the JSON would obey),
// and each byte that is not part of a well-formed character as U+FFFD.
std::string JsonString(std::string_view s) {
  std::string out = "\"";
  // The loop has no step of its own: NextCharacter moves `i` past what it read.
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = NextCharacter(s, i);
    if (c == kNotUtf8) c = 0xFFFD;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      AppendUtf8(c, out);
    }
  }
  return out + "\"";
}

std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + JsonString(items[i]);
  return out + "]";
}

std::string JsonFiles(const std::vector<Needed>& files) {
  std::string out = "[";
  for (std::size_t i = 0; i < files.size(); ++i)
    out += std::string(i ? "," : "") + "{\"file\":" + JsonString(files[i].file) +
           ",\"found\":" + (files[i].found ? "true" : "false") + "}";
  return out + "]";
}

std::string JsonSauce(const Sauce& s) {
  // A record without a usable date gives a bare null, not an empty string.
  std::string out = "{\"title\":" + JsonString(s.title) + ",\"author\":" + JsonString(s.author) +
                    ",\"group\":" + JsonString(s.group) + ",\"date\":" + (s.date ? JsonString(s.date->Iso()) : "null") +
                    ",\"comments\":" + JsonList(s.comments) + ",\"file_size\":" + std::to_string(s.file_size) +
                    ",\"data_type\":" + std::to_string(s.data_type) + ",\"file_type\":" + std::to_string(s.file_type) +
                    ",\"tinfo\":[";
  for (std::size_t i = 0; i < s.tinfo.size(); ++i) out += (i ? "," : "") + std::to_string(s.tinfo[i]);
  return out + "],\"flags\":" + std::to_string(s.flags) + "}";
}

}  // namespace

ScriptInfo ReadScriptInfo(const Options& options, const std::string& script, Report& report,
                          const std::string& installed_fonts_dir) {
  ScriptInfo info;
  // Set before the file is opened, since the JSON of a script that fails still names it.
  info.file = script;
  info.baud = options.baud;
  info.speed = options.speed;
  ScriptFile in;
  if (!in.Open(script, &info.error)) {
    report.Error(script, info.error);
    return info;
  }
  // The survey and the search for fonts and icons below share these options, so both work from the
  // same folders.
  const TerminalOptions where = TerminalOptionsFor(options, script, installed_fonts_dir);
  ScriptSurvey survey(where);
  std::string chunk(kChunk, '\0');
  for (;;) {
    const long got = in.Read(chunk.data(), chunk.size());
    if (got < 0) {
      // errno is read at once, before another call can change it. The counts stay at zero, though
      // part of the script was surveyed.
      info.error = std::strerror(errno);
      report.Error(script, info.error);
      return info;
    }
    if (got == 0) break;
    survey.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
  }
  // No more bytes follow; this comes before the results are asked for.
  survey.Finish();
  SauceReading sauce = ReadSauce(survey.End());
  if (!sauce.warning.empty()) {
    report.Warning(script, sauce.warning);
    // A warning leaves `error` empty, so the script still counts as read. The copy kept here is
    // for the JSON; the text form leaves it out.
    info.warnings.push_back(sauce.warning);
  }
  info.sauce = std::move(sauce.sauce);
  info.bytes = survey.played_bytes();
  info.file_bytes = survey.End().size;
  info.commands = survey.commands();
  // Only the bytes played count, not the record after them: 9600 bytes at 960 baud take 100
  // seconds, shown as 1:40.
  info.play_seconds = static_cast<double>(info.bytes) * options.Clock().seconds_per_byte;
  info.fonts = NeededFonts(survey, where);
  info.icons = NeededIcons(survey, where);
  return info;
}

std::string InfoText(const ScriptInfo& info) {
  std::string out;
  Line(out, "file", info.file);
  if (const std::optional<Sauce>& s = info.sauce) {
    Line(out, "title", s->title);
    Line(out, "author", s->author);
    Line(out, "group", s->group);
    Line(out, "date", s->date ? s->date->Iso() : "");
    Line(out, "comments", s->comments.empty() ? std::vector<std::string>{"none"} : s->comments);
  } else {
    Line(out, "sauce", "none");
  }
  std::string bytes = std::to_string(info.bytes);
  // With 36 bytes of art, a Ctrl-Z and a 128-byte record this reads "36 played, 165 in the file".
  if (info.file_bytes != info.bytes) bytes += " played, " + std::to_string(info.file_bytes) + " in the file";
  Line(out, "bytes", bytes);
  Line(out, "commands", std::to_string(info.commands));
  Line(out, "play time", PlayTime(info));
  Line(out, "fonts", Files(info.fonts));
  Line(out, "icons", Files(info.icons));
  return out;
}

std::string InfoJson(const ScriptInfo& info) {
  std::string out = "{\"file\":" + JsonString(info.file);
  // Ends the object here, so the zeros of an unread script are not taken for measurements.
  if (!info.error.empty()) return out + ",\"error\":" + JsonString(info.error) + "}";
  out += ",\"sauce\":" + (info.sauce ? JsonSauce(*info.sauce) : "null");
  out += ",\"bytes\":" + std::to_string(info.bytes) + ",\"file_bytes\":" + std::to_string(info.file_bytes);
  out += ",\"commands\":" + std::to_string(info.commands);
  out += ",\"play_seconds\":" + Number(info.play_seconds, "%.3f") + ",\"baud\":" + std::to_string(info.baud) +
         ",\"speed\":" + Shortest(info.speed);
  out += ",\"fonts\":" + JsonFiles(info.fonts) + ",\"icons\":" + JsonFiles(info.icons);
  return out + ",\"warnings\":" + JsonList(info.warnings) + "}";
}

bool PrintInfo(const Options& options, Report& report, const std::string& installed_fonts_dir) {
  const bool json = options.info == InfoMode::kJson;
  bool all_read = true, any_shown = false;
  if (json) std::fputs("[\n", stdout);
  for (const std::string& script : options.scripts) {
    const ScriptInfo info = ReadScriptInfo(options, script, report, installed_fonts_dir);
    all_read = all_read && info.error.empty();
    // In text, a script that could not be read has only its message.
    if (!json && !info.error.empty()) continue;
    const std::string record = json ? InfoJson(info) : InfoText(info);
    // The separator goes before a record, as JSON allows no comma after the last. It depends on
    // what was shown, not on the position, because text mode may skip the first scripts. A text
    // record already ends its line, so one more "\n" makes the blank line.
    const char* apart = !any_shown ? "" : json ? ",\n" : "\n";
    // Each record as soon as it is known, so a long batch shows its progress.
    std::fputs((apart + record).c_str(), stdout);
    std::fflush(stdout);
    any_shown = true;
  }
  // Starts with a line end because the JSON records have none.
  if (json) std::fputs("\n]\n", stdout);
  return all_read;
}

}  // namespace glidebar::player
