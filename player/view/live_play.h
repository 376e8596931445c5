// SPDX-License-Identifier: GPL-3.0-or-later
// ripview's play: scripts played on a display at the pace of the line, as
// they would arrive over the modem, through the same terminal and player
// that ripplay records. The screen is shown as it stands, at most so many
// times a second, so a slow display drops pictures rather than falling
// behind the line; while paused, or once the end is shown, the play waits
// in the display without using the processor.
//
// The keys: space pauses and resumes, + and - double and halve the speed,
// Home plays from the start, End jumps to the end, s saves what is shown
// as a PNG beside the script, f turns full screen on and off, the right
// and left arrows (or Page Down, Page Up) go to the next and the previous
// script, q, Esc and Ctrl-C quit. Every other key is a mouse button's hot
// key, Tab moves a focus over the fields and buttons and Enter clicks the
// one it is on; the mouse presses and clicks fields and mouse buttons, and
// each host command they send goes to the caller, processed as a call
// processes it (templates, pick lists asked on the screen, text
// variables) but with its control characters as the script writes them.
#ifndef GLIDEBAR_PLAYER_VIEW_LIVE_PLAY_H_
#define GLIDEBAR_PLAYER_VIEW_LIVE_PLAY_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/args/play_options.h"
#include "player/rip/sauce.h"
#include "player/view/display.h"
#include "player/view/pace.h"

namespace glidebar::player {

// A script read whole, for a play that can go back to its start.
struct LiveScript {
  std::string name;            // as named; "-" for standard input
  std::string title;           // the title its SAUCE record gives; "" for none
  std::optional<Sauce> sauce;  // for the snapshots' text, as ripplay's PNG has it
  std::string bytes;
};

// Reads a script ("-" is standard input) and its title; nullopt with the
// reason in `error` when it cannot be read. A record out of shape is told
// through `warn`, as ripplay tells it.
std::optional<LiveScript> ReadScript(const std::string& name, std::string* error,
                                     const std::function<void(const std::string&)>& warn = {});

struct LiveOptions {
  // The line's speed and the speed to start at, the fonts and icons, the
  // pictures a second shown (fps), and the size `s` saves at (geometry).
  PlayOptions play;
  // Ends when the last script has been played and shown, rather than
  // holding its last picture until the user quits; each script goes on to
  // the next as soon as its end is shown.
  bool once = false;
  std::string installed_fonts_dir;  // as ripplay takes it (InstalledFontsDir)
  // Receives each host command a click sends, processed, its control
  // characters as the script writes them ("^M").
  std::function<void(const std::string&)> send;
  // Receives each warning about a script (a broken font, an icon not
  // found) with its kind, as the terminal gives them.
  std::function<void(const std::string& script, std::string_view kind, const std::string& message)> warn;
  // Receives the stroked fonts found nowhere (often none) when a script's
  // play ends or is left, once each play: the time to tell its warnings.
  std::function<void(const std::string& script, const std::vector<std::string>& fonts)> missing_fonts;
};

class LivePlay {
 public:
  LivePlay(Display& display, Clock& clock, LiveOptions options);
  // Plays the scripts in turn until the user quits, or, with `once`, the
  // last one is played and shown. The end of each script but the last
  // shows for a few seconds, counted again from each key or mouse press (a
  // pause, or a button held, stops the count), then the next one begins;
  // with `once` it begins at once.
  void Run(const std::vector<LiveScript>& scripts);

 private:
  Display& display_;
  Clock& clock_;
  LiveOptions options_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_LIVE_PLAY_H_
