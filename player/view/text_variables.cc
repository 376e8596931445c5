// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/text_variables.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "player/view/host_stream.h"
#include "player/view/local_files.h"

namespace glidebar::player {
namespace {

constexpr std::string_view kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

bool IsIdentifier(std::string_view name) {
  if (name.empty() || name.size() > 12 || name[0] == '_' || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// "SAVE7" -> 7 for `stem` "SAVE"; -1 when `name` is not the stem and one
// digit.
int Numbered(std::string_view name, std::string_view stem) {
  if (name.size() != stem.size() + 1 || name.substr(0, stem.size()) != stem) return -1;
  const char d = name.back();
  return d >= '0' && d <= '9' ? d - '0' : -1;
}

std::string Digits(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, std::clamp(value, 0, width == 2 ? 99 : 9999));
  return text;
}

std::string Format(const std::tm& tm, const char* format) {
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, format, &tm);
  return std::string(text, n);
}

}  // namespace

TextVariables::TextVariables(Terminal& terminal, TextVariableHost host) : terminal_(terminal), host_(std::move(host)) {}

std::string TextVariables::Expand(std::string_view text) { return ExpandIn(text, false); }

std::string TextVariables::ExpandForTextWindow(std::string_view text) { return ExpandIn(text, true); }

std::string TextVariables::ExpandIn(std::string_view text, bool text_cells) {
  // A local scene played by the expansion may expand a query of its own:
  // the outer expansion's mouse goes on in its own cells.
  const bool outer = std::exchange(text_cells_, text_cells);
  std::string out = ExpandAll(text);
  text_cells_ = outer;
  return out;
}

std::string TextVariables::ExpandAll(std::string_view text) {
  // The queries of a local scene played here expand inside this
  // expansion: its limits hold for them too.
  if (expanding_++ == 0 && !in_command_) StartLimits();
  std::string out;
  std::size_t i = 0;
  while (i < text.size() && out.size() < kMaxExpansion) {
    const std::size_t dollar = text.find('$', i);
    out.append(text.substr(i, std::min(dollar, text.size()) - i));
    if (dollar == std::string_view::npos) break;
    const std::size_t close = text.find('$', dollar + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(dollar));
      break;
    }
    const std::string_view name = text.substr(dollar + 1, close - dollar - 1);
    i = close + 1;
    if (name == "?" || (name.size() == 2 && name[0] == '?')) {
      out.append(text.substr(dollar, close + 1 - dollar));  // a template's, left for the templates
    } else if (!name.empty() && name[0] == '>') {
      PlayLocal(name.substr(1));
    } else if (!Variable(Upper(name), out)) {
      out += '$';  // no variable: the "$" is text, and the next one may start one
      i = dollar + 1;
    }
  }
  if (out.size() > kMaxExpansion) out.resize(kMaxExpansion);
  --expanding_;
  return out;
}

void TextVariables::BeginCommand() {
  in_command_ = true;
  StartLimits();
}

void TextVariables::StartLimits() {
  tm_.reset();
  asks_ = 0;
  plays_ = 0;
}

bool TextVariables::Variable(std::string_view upper, std::string& out) {
  if (!IsIdentifier(upper)) return false;
  if (upper == "RIPVER") {
    out += kRipVersionReply;
    return true;
  }
  if (TimeVariable(upper, out) || MouseVariable(upper, out) || WindowVariable(upper, out) || ActiveVariable(upper))
    return true;
  UserVariable(std::string(upper), out);
  return true;
}

bool TextVariables::TimeVariable(std::string_view upper, std::string& out) {
  static constexpr std::pair<std::string_view, const char*> kFormats[] = {
      {"DATE", "%m/%d/%y"}, {"MONTHNUM", "%m"},   {"DAY", "%d"},  {"DOY", "%j"},   {"YEAR", "%y"},
      {"FYEAR", "%Y"},      {"TIME", "%H:%M:%S"}, {"HOUR", "%I"}, {"MHOUR", "%H"}, {"MIN", "%M"},
      {"SEC", "%S"},        {"WDAY", "%w"},       {"WOY", "%U"},  {"WOYM", "%W"},
  };
  static constexpr std::string_view kNamed[] = {"MONTH", "AMPM", "DATETIME", "TIMEZONE", "DOW", "ADOW"};
  const auto format =
      std::find_if(std::begin(kFormats), std::end(kFormats), [&](const auto& f) { return f.first == upper; });
  if (format == std::end(kFormats) && std::find(std::begin(kNamed), std::end(kNamed), upper) == std::end(kNamed))
    return false;
  if (!tm_) {
    const std::time_t now = host_.now ? host_.now() : std::time(nullptr);
    tm_.emplace();
    localtime_r(&now, &*tm_);
  }
  const std::tm& t = *tm_;
  const std::string_view day = kDays[t.tm_wday % 7], month = kMonths[t.tm_mon % 12];
  if (format != std::end(kFormats)) out += Format(t, format->second);
  else if (upper == "MONTH") out += month;
  else if (upper == "AMPM") out += t.tm_hour < 12 ? "AM" : "PM";
  else if (upper == "DOW") out += day;
  else if (upper == "ADOW") out += day.substr(0, 3);
  else if (upper == "DATETIME")
    out += std::string(day.substr(0, 3)) + " " + std::string(month.substr(0, 3)) + Format(t, " %e %H:%M:%S %Y");
  else out += t.tm_zone != nullptr && t.tm_zone[0] != '\0' ? Format(t, "%Z") : "NONE";
  return true;
}

bool TextVariables::MouseVariable(std::string_view upper, std::string& out) const {
  if (upper == "MSTAT") {
    out += "YES";
    return true;
  }
  int x = std::max(mouse_x_, 0), y = std::max(mouse_y_, 0), width = 4;
  if (text_cells_) {
    const TextWindowSettings w = terminal_.text_window().settings();
    const CellSize cell = CellOf(w.size);
    x = std::max(x / cell.width - w.x0, 0), y = std::max(y / cell.height - w.y0, 0), width = 2;
  }
  const std::string buttons = mouse_down_ ? "100" : "000";
  if (upper == "X") out += Digits(x, width);
  else if (upper == "Y") out += Digits(y, width);
  else if (upper == "XY") out += Digits(x, width) + ":" + Digits(y, width);
  else if (upper == "XYM") out += Digits(x, width) + ":" + Digits(y, width) + ":" + buttons;
  else if (upper == "M") out += buttons;
  else return false;
  return true;
}

bool TextVariables::WindowVariable(std::string_view upper, std::string& out) const {
  const TextWindow& window = terminal_.text_window();
  const TextWindowSettings w = window.settings();
  const auto yes = [](bool b) { return std::string(b ? "YES" : "NO"); };
  const int shown = w.on ? 1 : 0;
  std::string value;
  if (upper == "TWIN") value = yes(w.on);
  else if (upper == "TWFONT") value = std::to_string(shown * (w.size + 1));
  else if (upper == "TWH") value = std::to_string(shown * window.Rows());
  else if (upper == "TWW") value = std::to_string(shown * window.Columns());
  else if (upper == "TWX0") value = std::to_string(shown * w.x0);
  else if (upper == "TWY0") value = std::to_string(shown * w.y0);
  else if (upper == "TWX1") value = std::to_string(shown * w.x1);
  else if (upper == "TWY1") value = std::to_string(shown * w.y1);
  else if (upper == "CURX") value = std::to_string(w.col);
  else if (upper == "CURY") value = std::to_string(w.row);
  else if (upper == "CURSOR") value = yes(w.on && cursor_);
  else if (upper == "STATBAR") value = yes(status_bar_);
  else return false;
  out += value;
  return true;
}

bool TextVariables::ActiveVariable(std::string_view upper) {
  if (SaveVariable(upper) || SwitchVariable(upper) || SoundVariable(upper)) return true;
  if (upper == "RESET") {
    terminal_.Reset();
    cursor_ = true;
  } else if (upper == "EGW") {
    terminal_.raster().EraseView();
  } else if (upper == "ETW") {
    terminal_.text_window().Erase();
  } else if (upper == "DTW") {
    terminal_.text_window().Disable();
  } else if (upper == "MKILL") {
    terminal_.buttons().KillMouseRegions();
  } else if (upper == "PCB") {
    const Clipboard& c = terminal_.clipboard();
    c.Put(terminal_.screen(), c.x(), c.y(), PasteMode::kCopy);
  } else if (Numbered(upper, "APP") < 0) {
    return false;  // the external programs are known, and never run
  }
  return true;
}

// The active variables that keep a part of the screen and bring it back.
bool TextVariables::SaveVariable(std::string_view upper) {
  if (upper == "SAVEALL") {
    for (std::string_view part : {"STW", "SCB", "SMF", "SAVE"}) SaveVariable(part);
  } else if (upper == "RESTOREALL" || upper == "RESTALL") {
    for (std::string_view part : {"RTW", "RCB", "RMF", "RESTORE"}) SaveVariable(part);
  } else if (upper == "SAVE" || Numbered(upper, "SAVE") >= 0) {
    SaveScreen(upper == "SAVE" ? 10 : static_cast<std::size_t>(Numbered(upper, "SAVE")));
  } else if (upper == "RESTORE" || Numbered(upper, "RESTORE") >= 0) {
    const int n = Numbered(upper, "RESTORE");
    RestoreScreen(n < 0 ? 10 : static_cast<std::size_t>(n), n >= 0);
  } else if (upper == "SMF") {
    regions_ = terminal_.buttons().mouse_regions();
  } else if (upper == "RMF") {
    terminal_.buttons().SetMouseRegions(regions_.value_or(std::vector<MouseRegion>{}));
  } else if (upper == "SCB") {
    clipboard_ = terminal_.clipboard();
    if (clipboard_->empty()) clipboard_.reset();
  } else if (upper == "RCB") {
    // Nothing kept (or an empty clipboard kept): no clipboard after it.
    terminal_.clipboard() = clipboard_.value_or(Clipboard{});
  } else if (upper == "STW") {
    window_ = terminal_.text_window().settings();
  } else if (upper == "RTW") {
    if (window_) terminal_.text_window().Restore(*window_);
  } else {
    return false;
  }
  return true;
}

bool TextVariables::SwitchVariable(std::string_view upper) {
  static constexpr std::pair<std::string_view, bool TextVariables::*> kSwitches[] = {
      {"HKEY", &TextVariables::hot_keys_},
      {"TAB", &TextVariables::tab_keys_},
      {"VT102", &TextVariables::vt102_},
      {"DWAY", &TextVariables::doorway_},
  };
  for (const auto& [stem, flag] : kSwitches) {
    if (upper.size() < stem.size() || upper.substr(0, stem.size()) != stem) continue;
    const std::string_view state = upper.substr(stem.size());
    if (state != "ON" && state != "OFF") continue;
    this->*flag = state == "ON";
    return true;
  }
  if (upper == "CON" || upper == "COFF") cursor_ = upper == "CON";
  else if (upper == "SBARON" || upper == "SBAROFF") SetStatusBar(upper == "SBARON");
  else return false;
  return true;
}

bool TextVariables::SoundVariable(std::string_view upper) {
  static constexpr std::pair<std::string_view, TerminalSound> kSounds[] = {
      {"BEEP", TerminalSound::kBeep},
      {"BLIP", TerminalSound::kBlip},
      {"MUSIC", TerminalSound::kMusic},
      {"ALARM", TerminalSound::kAlarm},
      {"PHASER", TerminalSound::kPhaser},
      {"REVPHASER", TerminalSound::kReversePhaser},
      {"REVPHASERS", TerminalSound::kReversePhaser},
  };
  for (const auto& [name, sound] : kSounds) {
    if (name != upper) continue;
    if (host_.sound) host_.sound(sound);
    return true;
  }
  return false;
}

void TextVariables::SetStatusBar(bool shown) {
  status_bar_ = shown;
  if (host_.status_bar) host_.status_bar(shown);
}

void TextVariables::SaveScreen(std::size_t slot) {
  SavedScreen saved{CopyFromScreen(terminal_.screen(), 0, 0, kWidth - 1, kHeight - 1), terminal_.raster().viewport()};
  screens_[slot] = std::move(saved);
}

void TextVariables::RestoreScreen(std::size_t slot, bool forget) {
  if (!screens_[slot]) return;
  Paste(terminal_.screen(), screens_[slot]->image, 0, 0, PasteMode::kCopy);
  const Rect& v = screens_[slot]->viewport;
  terminal_.raster().SetViewport(v.x0, v.y0, v.x1, v.y1);
  if (forget) screens_[slot].reset();
}

void TextVariables::UserVariable(const std::string& upper, std::string& out) {
  if (const auto it = users_.find(upper); it != users_.end()) {
    out += it->second;
    return;
  }
  VariableQuestion q;
  q.name = upper;
  if (std::optional<std::string> answer = Ask(q); answer && Keep(upper, *answer)) out += users_[upper];
}

void TextVariables::Define(long flags, std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return;
  std::string_view id = text.substr(0, colon), rest = text.substr(colon + 1);
  int width = kMaxWidth;
  if (const std::size_t comma = id.find(','); comma != std::string_view::npos) {
    const std::string_view digits = id.substr(comma + 1);
    width = 0;
    for (const char c : digits.substr(0, 3)) width = c >= '0' && c <= '9' ? width * 10 + (c - '0') : width;
    width = std::clamp(width == 0 ? kMaxWidth : width, 1, kMaxWidth);
    id = id.substr(0, comma);
  }
  if (!IsIdentifier(id)) return;
  VariableQuestion q{Upper(id), "", "", width, (flags & kDefineNotBlank) == 0};
  if (rest.size() >= 2 && rest[0] == '?') {
    const std::size_t end = rest.find('?', 1);
    q.question = std::string(rest.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  const std::string* now = UserValue(q.name);
  if ((flags & kDefineQuiet) && now != nullptr) {
    if (!rest.empty()) Keep(q.name, std::string(rest));
    return;
  }
  q.value = now != nullptr ? *now : std::string(rest.substr(0, static_cast<std::size_t>(width)));
  asks_ = 0;
  if (std::optional<std::string> answer = Ask(q)) Keep(q.name, *answer);
}

const std::string* TextVariables::UserValue(std::string_view name) const {
  const auto it = users_.find(Upper(name));
  return it == users_.end() ? nullptr : &it->second;
}

std::optional<std::string> TextVariables::Ask(VariableQuestion question) {
  if (!host_.ask || asks_ >= kMaxAsks) return std::nullopt;
  if (users_.size() >= kMaxUserVariables && users_.find(question.name) == users_.end()) return std::nullopt;
  ++asks_;
  std::optional<std::string> answer = host_.ask(question);
  if (answer && answer->empty() && !question.blank_allowed) return std::nullopt;
  if (answer && answer->size() > static_cast<std::size_t>(question.width)) answer->resize(question.width);
  return answer;
}

bool TextVariables::Keep(const std::string& upper, std::string value) {
  if (users_.size() >= kMaxUserVariables && users_.find(upper) == users_.end()) return false;
  if (value.size() > static_cast<std::size_t>(kMaxWidth)) value.resize(kMaxWidth);
  users_[upper] = std::move(value);
  return true;
}

void TextVariables::SetMouse(int x, int y, bool down) {
  mouse_x_ = x, mouse_y_ = y;
  mouse_down_ = down;
}

void TextVariables::PlayLocal(std::string_view name) {
  std::string why;
  // Past the limits the file is not even read.
  std::optional<std::string> scene;
  if (plays_ >= kMaxPlays || !terminal_.CanPlayScene()) why = "too many scenes played inside one another";
  else scene = ReadLocalScene(terminal_.icons().folder(), name, ".RIP", &why);
  ++plays_;
  if ((!scene || !terminal_.PlayScene(*scene)) && host_.warn) host_.warn("local scene", std::string(name) + ": " + why);
}

}  // namespace glidebar::player
