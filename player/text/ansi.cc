// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/text/ansi.h"

namespace glidebar::player {
namespace {

// Each byte runs through a state machine: Step branches on state_, StartCsi and CsiByte gather an
// "ESC [" sequence in csi_ across calls, and BreakOff goes back to plain text and feeds the same
// byte through Step again. A byte that completes nothing yields a default event, of kind kNone.
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kMusicEnd = 0x0E;  // Ctrl-N
constexpr unsigned char kBell = 0x07;
constexpr int kMaxParamValue = 9999;

// Splits at 32 only, so in plain text 127 and up come out as characters to show, though inside a
// sequence they break it off.
AnsiEvent Print(unsigned char c) {
  AnsiEvent e;
  e.kind = c < 0x20 ? AnsiEvent::kControl : AnsiEvent::kPrint;
  e.byte = c;
  return e;
}

}  // namespace

AnsiEvent AnsiDecoder::Step(unsigned char c) {
  switch (state_) {
    case State::kText:
      if (c != kEsc) return Print(c);
      state_ = State::kEscape;
      return {};
    case State::kEscape:
    case State::kEscapeIntermediate:
      // Only a '[' right after ESC opens a parameter sequence; after an intermediate byte, as in
      // "ESC ( [", it is that escape's final byte.
      if (c == '[' && state_ == State::kEscape) return StartCsi();
      if (c == kEsc) {
        state_ = State::kEscape;
        return {};
      }
      if (c < 0x20 || c >= 0x7F) return BreakOff(c);
      if (state_ == State::kEscape && (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X')) {
        state_ = State::kString;
        return {};
      }
      if (c < 0x30) {  // "ESC ( B" and the like: wait for the final byte
        state_ = State::kEscapeIntermediate;
        return {};
      }
      state_ = State::kText;
      {
        AnsiEvent e;
        e.kind = AnsiEvent::kEscape;
        e.final = static_cast<char>(c);
        return e;
      }
    case State::kCsi: return CsiByte(c);
    case State::kMusic:
      if (c == '\r' || c == '\n') return BreakOff(c);
      if (c == kMusicEnd) state_ = State::kText;
      return {};
    case State::kString:
      if (c == '\r' || c == '\n') return BreakOff(c);
      if (c == kBell) state_ = State::kText;
      if (c == kEsc) state_ = State::kEscape;  // "ESC \" ends it; the backslash then ends that escape
      return {};
  }
  return {};
}

AnsiEvent AnsiDecoder::StartCsi() {
  state_ = State::kCsi;
  csi_ = AnsiEvent{};
  csi_.kind = AnsiEvent::kCsi;
  digits_ = false;
  return {};
}

AnsiEvent AnsiDecoder::CsiByte(unsigned char c) {
  if (c == kEsc) {
    state_ = State::kEscape;
    return {};
  }
  if (c < 0x20 || c >= 0x7F) return BreakOff(c);
  if (c >= '0' && c <= '9') {
    // The first digit opens parameter 0, so count stays 0 when none is given, which the music
    // check below relies on.
    if (csi_.count == 0) csi_.count = 1;
    int& p = csi_.params[static_cast<std::size_t>(csi_.count - 1)];
    p = p * 10 + (c - '0');
    // Clamping at each digit bounds the next p * 10 + 9 by 99999, so no run of digits can overflow
    // an int.
    if (p > kMaxParamValue) p = kMaxParamValue;
    digits_ = true;
    return {};
  }
  if (c == ';') {
    // A leading ';' counts the empty parameter before it: ";5" gives count 2 with values 0 and 5.
    // Once all 16 slots are taken, the last is zeroed, so a 17th value replaces the 16th and is
    // not appended to its digits.
    if (csi_.count == 0) csi_.count = 1;
    if (csi_.count < AnsiEvent::kMaxParams) ++csi_.count;  // later ones share the last slot
    else csi_.params[AnsiEvent::kMaxParams - 1] = 0;
    return {};
  }
  if (c >= '<' && c <= '?') {
    if (csi_.count == 0 && !digits_) csi_.marker = static_cast<char>(c);
    return {};
  }
  // "!" ends the RIPscrip sequences ("ESC [ 1 !"); other intermediate bytes
  // wait for the final one.
  if (c < 0x40 && c != '!') return {};
  csi_.final = static_cast<char>(c);
  // A parameter or marker rules music out: "ESC [ M" starts it, while "ESC [ 1 M" has count 1 and
  // is returned as an event.
  const bool music = (c == 'M' || c == 'N' || c == '|') && csi_.count == 0 && csi_.marker == 0;
  state_ = music ? State::kMusic : State::kText;
  if (music) return {};
  return csi_;
}

AnsiEvent AnsiDecoder::BreakOff(unsigned char c) {
  // Must come before Step: in the old state the same byte would break off again, without end.
  state_ = State::kText;
  return Step(c);
}

}  // namespace glidebar::player
