// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/term/input.h"

#include <array>

#include "player/text/cp437.h"

namespace glidebar::player {
namespace {

// Longer sequences are not the terminal's answers or keys: they are read to
// their end and dropped, holding no more than this.
constexpr std::size_t kMaxSequence = 256;

// The numbers of a CSI sequence's parameters, ';'-separated, after its
// marker; a missing one is 0.
std::array<int, 4> Params(std::string_view body) {
  std::array<int, 4> params{};
  std::size_t i = 0;
  for (char c : body) {
    if (c == ';' || c == ':') {
      if (++i == params.size()) break;
    } else if (c >= '0' && c <= '9' && params[i] < 100000) {
      params[i] = params[i] * 10 + (c - '0');
    }
  }
  return params;
}

// The key of a VT220 "CSI n ~" sequence, or 0.
int TildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return kTermKeyHome;
    case 4:
    case 8: return kTermKeyEnd;
    case 2: return kTermKeyInsert;
    case 3: return kTermKeyDelete;
    case 5: return kTermKeyPageUp;
    case 6: return kTermKeyPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return kTermKeyF1 + n - 11;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return kTermKeyF1 + 5 + n - 17;
    case 23:
    case 24: return kTermKeyF1 + 10 + n - 23;
    default: return 0;
  }
}

// The key of a final byte shared by CSI and SS3 sequences, or 0.
int LetterKey(char c) {
  switch (c) {
    case 'A': return kTermKeyUp;
    case 'B': return kTermKeyDown;
    case 'C': return kTermKeyRight;
    case 'D': return kTermKeyLeft;
    case 'H': return kTermKeyHome;
    case 'F': return kTermKeyEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return kTermKeyF1 + (c - 'P');
    default: return 0;
  }
}

}  // namespace

void InputDecoder::Feed(std::string_view bytes) {
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kGround:
        if (utf8_need_ > 0) {
          Utf8(c);
        } else {
          Ground(c);
        }
        break;
      case State::kEscape:
        if (c == '[' || c == 'O') {
          seq_ += static_cast<char>(c);
          state_ = c == '[' ? State::kCsi : State::kSs3;
        } else if (c == '_' || c == 'P' || c == ']' || c == 'X' || c == '^') {
          seq_ += static_cast<char>(c);
          state_ = State::kString;
        } else if (c >= 0x20 && c < 0x7f) {
          // ESC and a character at once: the character typed with Alt (or
          // Meta) held, which must not end the play as the Esc key would.
          state_ = State::kGround;
          Key(c);
        } else {
          // ESC then a control code of its own: the Esc key, then that.
          Key(kTermKeyEscape);
          state_ = State::kGround;
          Ground(c);
        }
        break;
      case State::kCsi: Csi(c); break;
      case State::kSs3: EndSs3(c); break;
      case State::kString:
        if (c == 0x1b) {
          state_ = State::kStringEscape;
        } else if (c == 0x07 && seq_.size() > 1 && seq_[1] == ']') {
          state_ = State::kGround;  // an OSC ended by BEL: nothing asked for
        } else if (seq_.size() < kMaxSequence) {
          seq_ += static_cast<char>(c);
        }
        break;
      case State::kStringEscape:
        if (c == '\\') {
          if (seq_.size() > 2 && seq_[1] == '_' && seq_[2] == 'G')
            queue_.push_back(TermInput{TermInput::Kind::kReply, 0, 0, 0, false, seq_ + "\x1b\\"});
          state_ = State::kGround;
        } else {
          // The string broke off; the ESC starts something new.
          state_ = State::kEscape;
          seq_ = "\x1b";
          Feed(std::string_view(reinterpret_cast<const char*>(&c), 1));
        }
        break;
    }
  }
}

void InputDecoder::Ground(unsigned char c) {
  if (c == 0x1b) {
    state_ = State::kEscape;
    seq_ = "\x1b";
  } else if (c < 0x80) {
    Key(c);
  } else if (c >= 0xC2 && c <= 0xF4) {
    utf8_need_ = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    utf8_ = c & (c < 0xE0 ? 0x1F : c < 0xF0 ? 0x0F : 0x07);
  }
  // Other bytes past 127 are not UTF-8 and show nothing.
}

void InputDecoder::Utf8(unsigned char c) {
  if ((c & 0xC0) != 0x80) {
    utf8_need_ = 0;  // a character cut short: dropped
    Ground(c);
    return;
  }
  utf8_ = (utf8_ << 6) | (c & 0x3F);
  if (--utf8_need_ > 0) return;
  const int code = TypedCp437(utf8_);
  if (code >= 0) Key(code);
}

void InputDecoder::Csi(unsigned char c) {
  if (c == 0x1b) {  // broke off: the ESC starts anew
    seq_ = "\x1b";
    state_ = State::kEscape;
    return;
  }
  if (c < 0x20) return;  // controls inside a sequence are not part of it
  if (seq_.size() < kMaxSequence) seq_ += static_cast<char>(c);
  if (c >= 0x40 && c <= 0x7e) {
    EndCsi();
    state_ = State::kGround;
  }
}

void InputDecoder::EndCsi() {
  const char final = seq_.back();
  const std::string_view body(seq_.data() + 2, seq_.size() - 3);
  const char marker = body.empty() ? 0 : body[0];
  if (marker == '<' && (final == 'M' || final == 'm')) {
    Mouse(final == 'm');
    return;
  }
  const bool intermediate = body.find_first_of(" !\"#$%&'()*+,-./") != std::string_view::npos;
  const bool reply = (marker == '?' && (final == 'c' || final == 'S')) || final == 't' ||
                     (marker == '?' && intermediate && final == 'y');
  if (reply) {
    queue_.push_back(TermInput{TermInput::Kind::kReply, 0, 0, 0, false, seq_});
    return;
  }
  if (marker == '?' || marker == '>' || marker == '=' || marker == '<' || intermediate) return;
  const auto params = Params(body);
  const int key = final == '~' ? TildeKey(params[0]) : LetterKey(final);
  if (key != 0) Key(key);
}

void InputDecoder::EndSs3(unsigned char c) {
  state_ = State::kGround;
  if (const int key = LetterKey(static_cast<char>(c)); key != 0) Key(key);
}

void InputDecoder::Mouse(bool release) {
  const auto params = Params(std::string_view(seq_).substr(3));
  const int b = params[0];
  if (b & 64) return;        // the wheel
  if ((b & 3) != 0) return;  // a button other than the left one
  TermInput input;
  input.kind = (b & 32) ? TermInput::Kind::kMotion : release ? TermInput::Kind::kRelease : TermInput::Kind::kPress;
  input.x = params[1];
  input.y = params[2];
  input.pixels = pixel_mouse_;
  queue_.push_back(input);
}

void InputDecoder::Expire() {
  if (state_ == State::kEscape) Key(kTermKeyEscape);
  state_ = State::kGround;
  utf8_need_ = 0;
}

bool InputDecoder::Next(TermInput* input) {
  if (queue_.empty()) return false;
  *input = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

}  // namespace glidebar::player
