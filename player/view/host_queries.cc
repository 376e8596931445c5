// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/host_queries.h"

#include <sys/stat.h>

#include <ctime>
#include <utility>

#include "player/view/host_keys.h"
#include "player/view/local_files.h"

namespace glidebar::player {
namespace {

constexpr char kEsc = 0x1B;

// The value of the `width` MegaNum digits at the front of `args`, which
// are taken off; -1 when they are not there.
long Take(std::string_view& args, std::size_t width) {
  // Too short an input is left whole, so a caller's later, wider Take fails on it as well.
  if (args.size() < width) return -1;
  const long v = MegaNum(args.substr(0, width));
  args.remove_prefix(width);
  return v;
}

// Only ASCII letters change, whatever the locale; bytes above 0x7F pass through.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// Gives 17 characters, such as "11/14/23.17:13:20", in the process's time zone.
std::string DateTime(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%m/%d/%y.%H:%M:%S", &tm);
  return std::string(text, n);
}

}  // namespace

std::optional<std::string> FileQueryReply(const std::string& folder, long mode, std::string_view name) {
  if (mode < 0 || mode > 4) return std::nullopt;
  const std::string path = FindLocalFile(folder, name);
  struct stat st {};
  // The regular-file test makes a subfolder's name count as absent.
  const bool there = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (mode == 0) return there ? "1" : "0";
  if (!there) return "0\r";
  if (mode == 1) return "1\r";
  const std::string size = std::to_string(static_cast<long long>(st.st_size));
  if (mode == 2) return "1." + size + "\r";
  if (mode == 3) return "1." + size + "." + DateTime(st.st_mtime) + "\r";
  // The name is the one asked for, upper-cased, not the one on disk: "icon.icn" finds Icon.icn and
  // is answered as ICON.ICN.
  return "1." + Upper(name) + "." + size + "." + DateTime(st.st_mtime) + "\r";
}

HostQueries::HostQueries(Terminal& terminal, TextVariables& variables, ReplyFn reply, std::function<void()> no_more)
    : terminal_(terminal), variables_(variables), reply_(std::move(reply)), no_more_(std::move(no_more)) {
  // Captures nothing: Answer passes the expansion in at each call, so a function given to
  // SetProcess can replace this one whole.
  process_ = [](std::string_view text, const std::function<std::string(std::string_view)>& expand) {
    return HostCommandBytes(expand(text));
  };
}

void HostQueries::Command(const RipCommand& command) {
  if (command.level.empty()) {
    if (command.type == '#' && no_more_) no_more_();
    if (command.type == '*') variables_.WindowsReset();
    return;
  }
  if (command.level != "1") return;
  std::string_view args = command.args;
  switch (command.type) {
    case kEsc: Query(args); break;
    case 'F': {
      const long mode = Take(args, 2);
      // The four digits are only skipped, but must be there: "01" alone gives mode 1 and then no
      // reply.
      if (Take(args, 4) < 0) return;
      if (std::optional<std::string> reply = FileQueryReply(terminal_.icons().folder(), mode, args)) reply_(*reply);
      break;
    }
    case 'D': {
      const long flags = Take(args, 3);
      // The second Take runs for its effect too: it strips two more digits, so that "00000NAME:Bo"
      // reaches Define as "NAME:Bo".
      if (flags >= 0 && Take(args, 2) >= 0) variables_.Define(flags, args);
      break;
    }
    case 'R': {
      std::string why;
      if (Take(args, 8) < 0) return;
      // Past the scenes' limits the file is not even read.
      std::optional<std::string> scene;
      if (!terminal_.CanPlayScene()) why = "too many scenes played inside one another";
      else scene = ReadLocalScene(terminal_.icons().folder(), args, "", &why);
      if (!scene || !terminal_.PlayScene(*scene)) terminal_.Warn("local scene", std::string(args) + ": " + why);
      break;
    }
    default: break;
  }
}

void HostQueries::Query(std::string_view args) {
  const long mode = Take(args, 1);
  if (mode < 0 || Take(args, 3) < 0) return;
  if (mode == 0) {
    Answer(args, false);
    return;
  }
  if (mode > 2) return;
  std::string& kept = mode == 1 ? graphics_ : text_;
  // "$OFF$" empties this mode's query only, and an empty string means none is kept. The text is
  // copied because args is just a view of the command.
  kept = args == "$OFF$" ? std::string() : std::string(args.substr(0, kMaxQuery));
}

// The flag picks the coordinates the variables expand to: with the text window's corner at cell
// (10, 5) and 8 by 8 cells, pixel (96, 56) is 02:02 there and 0096:0056 otherwise.
void HostQueries::Answer(std::string_view text, bool text_window) {
  const std::string bytes = process_(text, [this, text_window](std::string_view t) {
    return text_window ? variables_.ExpandForTextWindow(t) : variables_.Expand(t);
  });
  if (!bytes.empty()) reply_(bytes);
}

bool HostQueries::Click(int x, int y) {
  if (x < 0 || y < 0) return false;
  // With no text query kept, a click inside the text window falls back to the graphics one.
  const bool in_text = !text_.empty() && InTextWindow(x, y);
  const std::string query = in_text ? text_ : graphics_;  // a copy: answering may redefine it
  if (query.empty()) return false;
  Answer(query, in_text);
  return true;
}

// The window's corners are cells and x1, y1 are inclusive, hence the + 1: columns 10 to 40 of 8
// pixels cover x from 80 to 327.
bool HostQueries::InTextWindow(int x, int y) const {
  const TextWindowSettings w = terminal_.text_window().settings();
  if (!w.on) return false;
  const CellSize cell = CellOf(w.size);
  return x >= w.x0 * cell.width && x < (w.x1 + 1) * cell.width && y >= w.y0 * cell.height &&
         y < (w.y1 + 1) * cell.height;
}

}  // namespace glidebar::player
