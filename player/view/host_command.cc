// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/host_command.h"

#include <algorithm>
#include <utility>

namespace glidebar::player {
namespace {

constexpr std::string_view kDefaultQuestion = "Choose one of the following:";
// The command and the templates chained from it are depth 0, a template
// embedded in them 1; one embedded deeper still is copied as it stands.
constexpr int kVerbatimDepth = 2;

void Append(std::string* out, std::string_view text) {
  if (out->size() >= kMaxHostCommand) return;
  out->append(text.substr(0, kMaxHostCommand - out->size()));
}

// A verbatim text written so that the control pass at the end leaves it
// as it is.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '^' || c == '`') out += c;
  }
  return out;
}

// "label" with its hot-key marks ("~" or "_") taken out.
void ReadLabel(std::string_view written, PickEntry* entry) {
  const std::size_t first = written.find_first_of("~_");
  if (first == std::string_view::npos) {
    entry->label = written;
    return;
  }
  const std::size_t second = written.find_first_of("~_", first + 1);
  entry->label = std::string(written.substr(0, first));
  entry->mark_begin = entry->label.size();
  const std::size_t end = second == std::string_view::npos ? written.size() : second;
  entry->label += written.substr(first + 1, end - first - 1);
  entry->mark_end = entry->label.size();
  if (second != std::string_view::npos) entry->label += written.substr(second + 1);
  if (entry->mark_end > entry->mark_begin) entry->hotkey = static_cast<unsigned char>(entry->label[entry->mark_begin]);
}

// The pick list "((…))" that begins at text[i], and the index past it;
// nullopt when none does.
std::optional<std::pair<PickList, std::size_t>> ListAt(std::string_view text, std::size_t i) {
  if (text.compare(i, 2, "((") != 0) return std::nullopt;
  const std::size_t close = text.find("))", i + 2);
  if (close == std::string_view::npos || close - i - 2 > kMaxPickList) return std::nullopt;
  std::optional<PickList> list = ParsePickList(text.substr(i + 2, close - i - 2));
  if (!list) return std::nullopt;
  return std::make_pair(std::move(*list), close + 2);
}

// What "$name$" is to the templates: the input ("$?$"), an embedded
// template's slot ("$?x$"), or a text variable's name.
constexpr int kInput = -1, kNotOurs = -2;
int TokenOf(std::string_view name) {
  if (name == "?") return kInput;
  if (name.size() == 2 && name[0] == '?' && TemplateSlot(name[1]) >= 0) return TemplateSlot(name[1]);
  return kNotOurs;
}

}  // namespace

std::optional<PickList> ParsePickList(std::string_view inside) {
  const std::size_t colons = inside.find("::");
  if (colons == std::string_view::npos) return std::nullopt;
  PickList list;
  std::string_view question = inside.substr(0, colons);
  if (!question.empty() && question[0] == '*') {
    list.must_choose = true;
    question.remove_prefix(1);
  }
  list.question = question.empty() ? kDefaultQuestion : question;
  std::string_view rest = inside.substr(colons + 2);
  while (!rest.empty() && list.entries.size() < kMaxPickEntries) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (item.empty()) continue;
    PickEntry entry;
    const std::size_t at = item.find('@');
    entry.value = item.substr(0, at);
    ReadLabel(at == std::string_view::npos ? item : item.substr(at + 1), &entry);
    list.entries.push_back(std::move(entry));
  }
  if (list.entries.empty()) return std::nullopt;
  return list;
}

int TemplateSlot(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

int DefinedSlot(std::string_view command) {
  if (command.size() < 4 || command[0] != '[' || command[2] != ':' || command[3] != ']') return -1;
  return TemplateSlot(command[1]);
}

bool HostCommands::AskInto(const PickList& list, const HostCommandHooks& hooks, std::string* out) {
  // A long chain of templates cannot keep the user answering lists.
  const PickAnswer answer = hooks.pick && picks_++ < kMaxPicks ? hooks.pick(list) : PickAnswer{};
  if (answer.how == PickAnswer::How::kAbandon) return false;
  if (answer.how == PickAnswer::How::kChosen && answer.index < list.entries.size())
    Append(out, list.entries[answer.index].value);
  return true;
}

std::optional<std::string> HostCommands::Process(std::string_view command, const HostCommandHooks& hooks) {
  picks_ = 0;
  if (const int slot = DefinedSlot(command); slot >= 0) {
    Define(slot, std::string(command.substr(4, kMaxHostCommand)));
    return std::nullopt;
  }
  // "[chain]": every character a template number, or none at all;
  // anything else in brackets is plain text.
  std::string_view chain;
  if (!command.empty() && command[0] == '[') {
    const std::size_t close = command.find(']');
    if (close != std::string_view::npos &&
        std::all_of(command.begin() + 1, command.begin() + static_cast<std::ptrdiff_t>(close),
                    [](char c) { return TemplateSlot(c) >= 0; })) {
      chain = command.substr(1, close - 1);
      command.remove_prefix(close + 1);
    }
  }
  std::string result;
  if (!Expand(command, nullptr, 0, hooks, &result)) return std::nullopt;
  for (const char c : chain) {
    const std::optional<std::string>& t = Template(TemplateSlot(c));
    // An undefined template passes what it is fed on as it is.
    if (!t) continue;
    std::string fed;
    if (!Expand(*t, &result, 0, hooks, &fed)) return std::nullopt;
    result = std::move(fed);
  }
  return result;
}

bool HostCommands::Expand(std::string_view text, const std::string* input, int depth, const HostCommandHooks& hooks,
                          std::string* out) {
  if (depth >= kVerbatimDepth) {
    Append(out, Escaped(text));
    return true;
  }
  std::string plain;  // text for the variables, up to the next list or template
  const auto flush = [&] {
    if (!plain.empty()) Append(out, hooks.expand ? hooks.expand(plain) : plain);
    plain.clear();
  };
  for (std::size_t i = 0; i < text.size() && out->size() + plain.size() < kMaxHostCommand;) {
    if (std::optional<std::pair<PickList, std::size_t>> list = ListAt(text, i)) {
      flush();
      if (!AskInto(list->first, hooks, out)) return false;
      i = list->second;
    } else if (text[i] == '$') {
      const std::size_t close = text.find('$', i + 1);
      if (close == std::string_view::npos) {
        plain.append(text.substr(i));
        break;
      }
      const int token = TokenOf(text.substr(i + 1, close - i - 1));
      if (token == kNotOurs) {
        plain.append(text.substr(i, close - i + 1));  // a variable's name, whole, for the variables
      } else {
        flush();
        if (token == kInput && input) Append(out, *input);
        if (token >= 0 && !Embed(token, input, depth, hooks, out)) return false;
      }
      i = close + 1;
    } else {
      plain += text[i++];
    }
  }
  flush();
  if (out->size() > kMaxHostCommand) out->resize(kMaxHostCommand);
  return true;
}

bool HostCommands::Embed(int slot, const std::string* input, int depth, const HostCommandHooks& hooks,
                         std::string* out) {
  const std::optional<std::string>& t = Template(slot);
  // An undefined template embeds nothing, but the command waits for a
  // radio group's choice.
  if (!t) return !hooks.radio_groups.test(static_cast<std::size_t>(slot));
  return Expand(*t, input, depth + 1, hooks, out);
}

void HostCommands::TakeSelected(const std::vector<MouseRegion>& regions, std::size_t first) {
  for (std::size_t i = first; i < regions.size(); ++i) {
    const MouseRegion& r = regions[i];
    if (!r.selected || !(r.radio || r.check_box) || DefinedSlot(r.command) < 0) continue;
    Process(r.check_box ? CheckBoxDefinition(regions, i) : r.command, {});
  }
}

std::string CheckBoxDefinition(const std::vector<MouseRegion>& regions, std::size_t index) {
  const int slot = DefinedSlot(regions[index].command);
  std::string text = regions[index].command.substr(0, 4);
  for (const MouseRegion& r : regions) {
    if (r.check_box && r.selected && DefinedSlot(r.command) == slot) text += r.command.substr(4);
    if (text.size() >= kMaxHostCommand) break;
  }
  return text;
}

std::bitset<kTemplates> RadioGroups(const std::vector<MouseRegion>& regions) {
  std::bitset<kTemplates> groups;
  for (const MouseRegion& r : regions)
    if (r.radio && r.group >= 0 && r.group < kTemplates) groups.set(static_cast<std::size_t>(r.group));
  return groups;
}

}  // namespace glidebar::player
