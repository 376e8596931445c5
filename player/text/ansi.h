// SPDX-License-Identifier: GPL-3.0-or-later
// The ANSI/VT-100 escape sequences in the text a RIPscrip terminal shows:
// a decoder that takes the text byte by byte and says, for each byte, what
// it completes: a character to show, a control code, an escape sequence with
// its parameters, or nothing yet.
//
// ANSI music ("ESC [ M", "ESC [ N" or "ESC [ |" with no parameters, then
// notes up to a Ctrl-N) is passed over whole, so nothing of it is shown; a
// line end also ends it, so a music string that never ends cannot swallow
// the text after it. Strings a terminal keeps for itself ("ESC ]" a
// title, "ESC P", "ESC _", "ESC ^", "ESC X") are passed over the same way,
// up to BEL or "ESC \" or a line end. A sequence that breaks off (a control code or a byte
// past 126 in it) is dropped and the byte that broke it is taken as it
// comes. Parameters past kMaxParams share the last one, values stop at
// 9999, so no sequence needs more than this fixed state.
#ifndef GLIDEBAR_PLAYER_TEXT_ANSI_H_
#define GLIDEBAR_PLAYER_TEXT_ANSI_H_

#include <array>

namespace glidebar::player {

struct AnsiEvent {
  enum Kind {
    kNone,     // the byte belongs to a sequence not yet complete, or is dropped
    kPrint,    // `byte` is a character to show
    kControl,  // `byte` is a control code (below 32, ESC excepted)
    kCsi,      // "ESC [" sequence: `final`, `marker`, `params`
    kEscape,   // other "ESC x" sequence: `final` is x (after any bytes 32-47)
  };
  static constexpr int kMaxParams = 16;

  Kind kind = kNone;
  unsigned char byte = 0;
  char final = 0;   // the final byte: 'm', 'H', ... ('!' for the RIPscrip ones)
  char marker = 0;  // a private marker ('?', '=', '<', '>') before the parameters
  int count = 0;    // parameters given; an empty one counts and is 0
  std::array<int, kMaxParams> params{};

  // Parameter `i`, or `fallback` when it is missing or 0 (counts and
  // coordinates).
  int Param(int i, int fallback) const { return i < count && params[i] != 0 ? params[i] : fallback; }
};

class AnsiDecoder {
 public:
  // Takes the next byte of text.
  AnsiEvent Step(unsigned char c);
  // True between sequences: a byte from 32 up is then a character to show,
  // as Step would say, and needs no Step.
  bool in_text() const { return state_ == State::kText; }

 private:
  enum class State { kText, kEscape, kEscapeIntermediate, kCsi, kMusic, kString };
  AnsiEvent StartCsi();
  AnsiEvent CsiByte(unsigned char c);
  // Drops the sequence under way and takes `c` as plain text.
  AnsiEvent BreakOff(unsigned char c);

  State state_ = State::kText;
  AnsiEvent csi_;
  bool digits_ = false;  // the parameter under way has a digit
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TEXT_ANSI_H_
