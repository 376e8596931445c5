// SPDX-License-Identifier: GPL-3.0-or-later
// A host command from a click, a hot key or Enter, made into what goes to
// the host. In order: a leading "[n:]" defines template n (0-9, A-Z) and
// sends nothing; a leading "[chain]" feeds the rest through the templates
// of the chain in turn, each inserting what it is fed where it writes
// "$?$"; in each of those texts, a pick list "((question::value@label,…))"
// asks the user, "$?x$" embeds template x, and the plain text between goes
// through the text variables; at the end "^X" and "`X" become control
// characters. The templates live as long as the session, whatever the
// screen does; every result is cut to kMaxHostCommand bytes.
#ifndef GLIDEBAR_PLAYER_VIEW_HOST_COMMAND_H_
#define GLIDEBAR_PLAYER_VIEW_HOST_COMMAND_H_

#include <array>
#include <bitset>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/icons/buttons.h"

namespace glidebar::player {

// The longest a processed command grows, and the longest pick list read as
// one (a longer one is plain text); a list keeps its first kMaxPickEntries.
inline constexpr std::size_t kMaxHostCommand = 4095;
inline constexpr std::size_t kMaxPickList = 1024;
inline constexpr std::size_t kMaxPickEntries = 20;
// The most pick lists one command asks (its chain's templates included);
// those past it are answered as none chosen.
inline constexpr int kMaxPicks = 8;
inline constexpr int kTemplates = 36;

// One entry of a pick list: the value put into the command and the label
// shown, whose hot key is the character after the first "~" or "_"; the
// marks are taken out of the label and the text between them (to the end
// without a second mark) is highlighted.
struct PickEntry {
  std::string value;
  std::string label;
  int hotkey = -1;  // a byte of the label; -1 for none
  std::size_t mark_begin = 0, mark_end = 0;
};

struct PickList {
  std::string question;      // "Choose one of the following:" when none is written
  bool must_choose = false;  // "*" before the question: Esc does not close it
  std::vector<PickEntry> entries;
};

// The list written between "((" and "))"; nullopt for text that is not one
// (no "::", no entry).
std::optional<PickList> ParsePickList(std::string_view inside);

// The user's answer to a pick list.
struct PickAnswer {
  enum class How { kChosen, kNone, kAbandon } how = How::kNone;
  std::size_t index = 0;  // kChosen: the entry
};

// The template number of a character ('0'-'9', 'A'-'Z'); -1 for others.
int TemplateSlot(char c);
// The slot a command "[n:]…" defines; -1 when it defines none.
int DefinedSlot(std::string_view command);

// What processing a command asks of the rest of the terminal.
struct HostCommandHooks {
  // The text variables of plain text; identity when empty.
  std::function<std::string(std::string_view)> expand;
  // Shows a list and waits for the user; every list answered kNone when
  // empty.
  std::function<PickAnswer(const PickList&)> pick;
  // The button groups on the screen that are radio groups: embedding an
  // undefined template of one of them drops the whole command.
  std::bitset<kTemplates> radio_groups;
};

class HostCommands {
 public:
  // The command as it goes to the host, its control characters still
  // written "^X"/"`X" (HostCommandBytes turns them into bytes); nullopt
  // when it sends nothing: it only defines a template, it embeds an
  // undefined template of a radio group, or the user abandoned a pick list.
  std::optional<std::string> Process(std::string_view command, const HostCommandHooks& hooks);
  // Template `slot`, nullopt while undefined.
  const std::optional<std::string>& Template(int slot) const { return templates_[static_cast<std::size_t>(slot)]; }
  void Define(int slot, std::string text) { templates_[static_cast<std::size_t>(slot)] = std::move(text); }
  // The regions from `first` on have just been drawn: a radio button or
  // check box drawn selected makes the definition its click would.
  void TakeSelected(const std::vector<MouseRegion>& regions, std::size_t first);

 private:
  bool Expand(std::string_view text, const std::string* input, int depth, const HostCommandHooks& hooks,
              std::string* out);
  bool Embed(int slot, const std::string* input, int depth, const HostCommandHooks& hooks, std::string* out);

  // Puts the value the user picks from `list` (nothing when none) in
  // `out`; false when the user abandoned the list.
  bool AskInto(const PickList& list, const HostCommandHooks& hooks, std::string* out);

  std::array<std::optional<std::string>, kTemplates> templates_;
  int picks_ = 0;  // the lists the command under way has asked
};

// The definition a click on check box `index` makes when its command
// defines a template: "[n:]" and the definitions of every check box of the
// screen selected now that define template n, in the order they came.
std::string CheckBoxDefinition(const std::vector<MouseRegion>& regions, std::size_t index);

// The radio groups among `regions`, by template number.
std::bitset<kTemplates> RadioGroups(const std::vector<MouseRegion>& regions);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_HOST_COMMAND_H_
