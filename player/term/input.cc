// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/term/input.h"

#include <array>
#include <cstdlib>

namespace glidebar::player {
namespace {

// Codes 128 to 255 of code page 437.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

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
    case 1: case 7: return kTermKeyHome;
    case 4: case 8: return kTermKeyEnd;
    case 2: return kTermKeyInsert;
    case 3: return kTermKeyDelete;
    case 5: return kTermKeyPageUp;
    case 6: return kTermKeyPageDown;
    case 11: case 12: case 13: case 14: case 15: return kTermKeyF1 + n - 11;
    case 17: case 18: case 19: case 20: case 21: return kTermKeyF1 + 5 + n - 17;
    case 23: case 24: return kTermKeyF1 + 10 + n - 23;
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
    case 'P': case 'Q': case 'R': case 'S': return kTermKeyF1 + (c - 'P');
    default: return 0;
  }
}

}  // namespace

char32_t Cp437ToUnicode(int code) {
  if (code < 128) return static_cast<char32_t>(code);
  return kCp437High[static_cast<std::size_t>(code - 128)];
}

int UnicodeToCp437(char32_t c) {
  if (c < 128) return static_cast<int>(c);
  for (std::size_t i = 0; i < kCp437High.size(); ++i) {
    if (kCp437High[i] == c) return static_cast<int>(i) + 128;
  }
  if (c == 0x03B2) return 225;  // beta, which CP437 draws as its sharp s
  return -1;
}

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
        } else {
          // ESC then a key of its own: the Esc key, then that key.
          Key(kTermKeyEscape);
          state_ = State::kGround;
          Ground(c);
        }
        break;
      case State::kCsi:
        Csi(c);
        break;
      case State::kSs3:
        EndSs3(c);
        break;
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
  const int code = UnicodeToCp437(utf8_);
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
  const bool reply = (marker == '?' && final == 'c') || final == 't' ||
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
  input.kind = (b & 32) ? TermInput::Kind::kMotion
               : release ? TermInput::Kind::kRelease
                         : TermInput::Kind::kPress;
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
