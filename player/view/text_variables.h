// SPDX-License-Identifier: GPL-3.0-or-later
// The text variables of a RIP terminal: "$NAME$" in a host command or a
// query replaced by what it stands for, as a terminal answers a host.
//
// Three kinds: the built-in ones that give a value (the date and time in
// local time, the mouse, the text window, the version $RIPVER$), the
// active ones that do something to the screen or the terminal and give
// nothing ($MKILL$ forgets the mouse regions, $ETW$ erases the text
// window, $BEEP$ sounds, $SBAROFF$ hides the status line, $HKEYOFF$ stops
// the buttons' hot keys ...), and the user's own, defined by the host
// (`|1D`) or, when a host names one not yet defined, asked of the user.
// "$>FILE$" plays local scene FILE (".RIP" added when it has no
// extension) from the icon folder. Every built-in name is known, the ones
// a player cannot carry out too ($APP0$ runs no program): they give
// nothing and ask nothing.
//
// Bounded whatever the host sends: at most kMaxUserVariables user
// variables of at most kMaxWidth bytes each, at most kMaxAsks questions,
// kMaxPlays local scenes and kMaxExpansion bytes from one expansion; the saved screens, mouse
// regions, clipboard and text window are one set each (and ten screens).
#ifndef GLIDEBAR_PLAYER_VIEW_TEXT_VARIABLES_H_
#define GLIDEBAR_PLAYER_VIEW_TEXT_VARIABLES_H_

#include <array>
#include <cstddef>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/rip/terminal.h"

namespace glidebar::player {

// What a user variable asks the user.
struct VariableQuestion {
  std::string name;      // the variable, in upper case
  std::string question;  // the host's question; "" for none
  std::string value;     // the answer offered, which the user may change
  int width = 60;        // the longest answer, in bytes
  bool blank_allowed = true;
};

// The sounds of the active variables.
enum class TerminalSound { kBeep, kBlip, kMusic, kAlarm, kPhaser, kReversePhaser };

// What the variables reach outside the terminal; each may be empty.
struct TextVariableHost {
  // Asks the user; the answer, or nullopt when the user declines (Esc).
  // Empty: a variable not defined is never asked for and gives nothing.
  std::function<std::optional<std::string>(const VariableQuestion&)> ask;
  std::function<void(TerminalSound)> sound;
  // The status line shown (true) or hidden.
  std::function<void(bool shown)> status_bar;
  // The time now; empty: the system's clock. Shown in local time.
  std::function<std::time_t()> now;
  // Receives a warning (a local scene not found) with its kind.
  std::function<void(std::string_view kind, const std::string& message)> warn;
};

class TextVariables {
 public:
  static constexpr std::size_t kMaxUserVariables = 128;
  static constexpr int kMaxWidth = 60;
  static constexpr int kMaxAsks = 8;
  static constexpr int kMaxPlays = 8;
  static constexpr std::size_t kMaxExpansion = std::size_t{64} << 10;
  // The flags of `|1D`.
  static constexpr long kDefineSave = 1, kDefineNotBlank = 2, kDefineQuiet = 4;

  explicit TextVariables(Terminal& terminal, TextVariableHost host = {});

  // The one entry point of expansion, for host commands and queries alike:
  // `text` with every "$NAME$" that is a text variable replaced by its
  // value (an active one carried out, giving ""), a user variable not yet
  // defined asked for, "$>FILE$" played. A "$" that starts no variable
  // name stays, and so do the templates' "$?$" and "$?N$". The result is
  // cut at kMaxExpansion bytes.
  std::string Expand(std::string_view text);
  // As Expand for a click in the text window: $X$, $Y$, $XY$ and $XYM$
  // give the mouse's text cell in two digits.
  std::string ExpandForTextWindow(std::string_view text);

  // `|1D`: defines user variable "NAME[,WIDTH]:[?QUESTION?][DEFAULT]",
  // asking the user unless the flags say not to and it has a value. A
  // name that is not one (1 to 12 letters, digits and "_", not starting
  // with a digit or "_") is ignored, and so is a new one past
  // kMaxUserVariables. Values are kept for the session, never on disk.
  void Define(long flags, std::string_view text);
  // A user variable's value; nullptr when it is not defined.
  const std::string* UserValue(std::string_view name) const;

  // The mouse at screen pixel (x, y) (-1 off the picture), its button down
  // or not, for $X$, $Y$, $XY$, $XYM$ and $M$.
  void SetMouse(int x, int y, bool down);

  // A host command is made from many expansions (its text between pick
  // lists and templates, each template of a chain): between these two
  // they share the limits and the time of one expansion.
  void BeginCommand();
  void EndCommand() { in_command_ = false; }

  // The windows were reset (`|*`): the text cursor is on again.
  void WindowsReset() { cursor_ = true; }

  // The switches the active variables turn.
  bool hot_keys() const { return hot_keys_; }
  bool tab_keys() const { return tab_keys_; }
  bool vt102_keys() const { return vt102_; }
  bool doorway() const { return doorway_; }
  bool status_bar() const { return status_bar_; }
  bool cursor() const { return cursor_; }

 private:
  struct SavedScreen {
    Image image;
    Rect viewport;
  };
  // The time, the questions and the scenes of an expansion start afresh.
  void StartLimits();
  // Expands `text` with mouse positions in text cells or in pixels.
  std::string ExpandIn(std::string_view text, bool text_cells);
  std::string ExpandAll(std::string_view text);
  // The value of the variable `upper` into `out`; false when it is none.
  bool Variable(std::string_view upper, std::string& out);
  bool TimeVariable(std::string_view upper, std::string& out);
  bool MouseVariable(std::string_view upper, std::string& out) const;
  bool WindowVariable(std::string_view upper, std::string& out) const;
  bool ActiveVariable(std::string_view upper);
  bool SaveVariable(std::string_view upper);
  bool SwitchVariable(std::string_view upper);
  bool SoundVariable(std::string_view upper);
  void UserVariable(const std::string& upper, std::string& out);
  void PlayLocal(std::string_view name);
  void SetStatusBar(bool shown);
  void SaveScreen(std::size_t slot);
  void RestoreScreen(std::size_t slot, bool forget);
  std::optional<std::string> Ask(VariableQuestion question);
  // Keeps `value` (cut to kMaxWidth) for `upper`; false when full.
  bool Keep(const std::string& upper, std::string value);

  Terminal& terminal_;
  TextVariableHost host_;
  std::map<std::string, std::string, std::less<>> users_;
  std::optional<std::tm> tm_;  // the time of the expansion under way
  int asks_ = 0;               // the questions of the expansion under way
  int plays_ = 0;              // the local scenes it played
  int expanding_ = 0;          // the expansions under way, one inside another
  bool in_command_ = false;    // between BeginCommand and EndCommand
  bool text_cells_ = false;    // mouse positions in text cells
  int mouse_x_ = 0, mouse_y_ = 0;
  bool mouse_down_ = false;
  bool hot_keys_ = true, tab_keys_ = true, vt102_ = false, doorway_ = false;
  bool status_bar_ = true, cursor_ = true;
  std::array<std::optional<SavedScreen>, 11> screens_;  // $SAVE0$ to $SAVE9$, then $SAVE$
  std::optional<std::vector<MouseRegion>> regions_;
  std::optional<Clipboard> clipboard_;
  std::optional<TextWindowSettings> window_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_TEXT_VARIABLES_H_
