// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/prompt.h"

#include <string.h>

#include <limits>

#include "player/text/cp437.h"
#include "player/view/host_keys.h"

namespace glidebar::player {
namespace {

constexpr int kBackspace = 8, kDelete = 127, kEnter = 13, kCtrlC = 3, kCtrlU = 21;

bool Declines(const ViewEvent& event) {
  if (event.kind == ViewEvent::Kind::kQuit) return true;
  return event.kind == ViewEvent::Kind::kKey &&
         (event.key == kKeyEscape || event.key == kCtrlC || event.key == kHangUpKey);
}

// Takes the last character (its UTF-8 bytes) off `answer`, overwritten.
void TakeBack(std::string& answer) {
  while (!answer.empty()) {
    const bool first = (static_cast<unsigned char>(answer.back()) & 0xC0) != 0x80;
    answer.back() = '\0';
    answer.pop_back();
    if (first) return;
  }
}

}  // namespace

std::optional<std::string> AskOnDisplay(Display& display, const std::string& question, bool secret) {
  // Room for the longest answer from the start: the buffer never moves, so
  // no copy of a secret is left behind in memory given back.
  std::string answer;  // in UTF-8, as it goes to the board
  answer.reserve(kAnswerLimit * 3);
  std::size_t characters = 0;
  for (;;) {
    display.SetStatus(question + (secret ? "" : answer));
    const ViewEvent event = display.Wait(std::numeric_limits<double>::infinity());
    if (Declines(event)) {
      ::explicit_bzero(answer.data(), answer.size());
      return std::nullopt;
    }
    if (event.kind != ViewEvent::Kind::kKey) continue;
    if (event.key == kEnter) return answer;
    if (event.key == kBackspace || event.key == kDelete) {
      TakeBack(answer);
      characters -= characters > 0 ? 1 : 0;
    } else if (event.key == kCtrlU) {
      ::explicit_bzero(answer.data(), answer.size());
      answer.clear();
      characters = 0;
    } else if (event.key >= 32 && event.key < 256 && event.key != kDelete && characters < kAnswerLimit) {
      answer += Cp437ToUtf8(std::string(1, static_cast<char>(event.key)));
      ++characters;
    }
  }
}

}  // namespace glidebar::player
