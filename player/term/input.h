// SPDX-License-Identifier: GPL-3.0-or-later
// What the terminal sends back: keys, the mouse and the answers to the
// questions the display asks it, taken from its byte stream.
//
// Characters arrive as UTF-8 and come out as the code page 437 characters
// a RIPscrip screen knows (hot keys are CP437); control codes come out as
// they are. The usual escape sequences of arrows, Home, End, the editing
// keys and F1 to F12 (CSI, SS3 and the VT220 "~" forms, with or without
// modifiers) come out as key codes; SGR mouse reports (mode 1006, in cells
// or, with mode 1016, in pixels) as presses, releases and motion of the
// left button; the answers to the display's questions as replies, whole.
// Anything else is read to its end and dropped, so a reply that arrives
// late never turns into keys.
//
// An ESC with nothing after it is the Esc key, but only once the rest of a
// sequence has had time to arrive: the decoder holds it back, says so
// (pending), and gives it up on Expire. An ESC with a character right
// after it is that character typed with Alt held.
#ifndef GLIDEBAR_PLAYER_TERM_INPUT_H_
#define GLIDEBAR_PLAYER_TERM_INPUT_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace glidebar::player {

// Key codes past the characters (which are 0 to 255, CP437).
inline constexpr int kTermKeyEscape = 27;
inline constexpr int kTermKeyHome = 0x10000;
inline constexpr int kTermKeyEnd = 0x10001;
inline constexpr int kTermKeyUp = 0x10002;
inline constexpr int kTermKeyDown = 0x10003;
inline constexpr int kTermKeyLeft = 0x10004;
inline constexpr int kTermKeyRight = 0x10005;
inline constexpr int kTermKeyPageUp = 0x10006;
inline constexpr int kTermKeyPageDown = 0x10007;
inline constexpr int kTermKeyInsert = 0x10008;
inline constexpr int kTermKeyDelete = 0x10009;
inline constexpr int kTermKeyF1 = 0x10010;  // F1 to F12 follow one another

struct TermInput {
  enum class Kind { kKey, kPress, kRelease, kMotion, kReply };
  Kind kind = Kind::kKey;
  int key = 0;          // kKey: a character (0 to 255) or a kTermKey* code
  int x = 0, y = 0;     // the mouse: column and row from 1, or pixels from 1
  bool pixels = false;  // x and y are pixels (mode 1016)
  std::string reply;    // kReply: the whole sequence, introducer and all
};

class InputDecoder {
 public:
  // Takes bytes as they are read; what they complete is queued.
  void Feed(std::string_view bytes);
  // True while the bytes so far end in an ESC or an unfinished sequence.
  bool pending() const { return state_ != State::kGround || utf8_need_ > 0; }
  // The bytes held back are given up: a lone ESC becomes the Esc key, an
  // unfinished sequence or character is dropped.
  void Expire();
  // The next thing decoded; false when there is none.
  bool Next(TermInput* input);
  // Mouse reports are in pixels (the terminal took mode 1016), not cells.
  void set_pixel_mouse(bool pixels) { pixel_mouse_ = pixels; }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kString, kStringEscape };
  void Ground(unsigned char c);
  void Utf8(unsigned char c);
  void Csi(unsigned char c);
  void EndCsi();
  void EndSs3(unsigned char c);
  void Mouse(bool release);
  void Key(int key) { queue_.push_back(TermInput{TermInput::Kind::kKey, key, 0, 0, false, {}}); }

  State state_ = State::kGround;
  bool pixel_mouse_ = false;
  std::string seq_;  // the sequence under way, from its ESC
  char32_t utf8_ = 0;
  int utf8_need_ = 0;
  std::deque<TermInput> queue_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_TERM_INPUT_H_
