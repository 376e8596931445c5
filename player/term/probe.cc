// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/term/probe.h"

#include <array>

namespace glidebar::player {
namespace {

constexpr std::string_view kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view kCellSize = "\x1b[16t";
constexpr std::string_view kWindowSize = "\x1b[14t";
constexpr std::string_view kPixelMouse = "\x1b[?1016$p";
// XTSMGRAPHICS: read the colour registers (item 1) and the sixel
// geometry (item 2) as they stand.
constexpr std::string_view kSixelLimits = "\x1b[?1;1;0S\x1b[?2;1;0S";
constexpr std::string_view kAttributes = "\x1b[c";

// The numbers of a reply's parameters from `from`, ';'-separated.
std::array<int, 8> Numbers(std::string_view body) {
  // Missing parameters stay 0, and those past the eighth are dropped.
  std::array<int, 8> n{};
  std::size_t i = 0;
  for (char c : body) {
    if (c == ';') {
      if (++i == n.size()) break;
    } else if (c >= '0' && c <= '9' && n[i] < 100000) {
      // Digits stop counting once a value has six of them, so it cannot overflow.
      n[i] = n[i] * 10 + (c - '0');
    }
  }
  return n;
}

}  // namespace

const char* ProtocolName(TermProtocol protocol) {
  switch (protocol) {
    case TermProtocol::kKitty: return "kitty";
    case TermProtocol::kIterm: return "iterm";
    case TermProtocol::kSixel: return "sixel";
    case TermProtocol::kSymbols: return "symbols";
    case TermProtocol::kAuto: break;
  }
  return "auto";
}

std::string Questions(const TermEnv& env, bool graphics_only) {
  std::string q;
  if (!env.linux_console) {
    if (!graphics_only && !env.multiplexer) q += kKittyQuery;
    q += kCellSize;
    q += kWindowSize;
    q += kPixelMouse;
    q += kSixelLimits;
  }
  q += kAttributes;
  return q;
}

void TakeReply(std::string_view reply, TermAnswers* a) {
  if (reply.size() < 3) return;
  if (reply.substr(0, 3) == "\x1b_G") {
    // "ESC _ G i=31;OK ESC \": the kitty query, answered; an error answer
    // still says the terminal speaks the protocol, but not that it shows it.
    a->kitty = a->kitty || reply.find(";OK") != std::string_view::npos;
    return;
  }
  if (reply.substr(0, 2) != "\x1b[") return;
  const char final = reply.back();
  const std::string_view body = reply.substr(2, reply.size() - 3);
  if (final == 'c' && !body.empty() && body[0] == '?') {
    a->attributes = true;
    const auto n = Numbers(body.substr(1));
    // The first number is the terminal's class; the rest its features.
    for (std::size_t i = 1; i < n.size(); ++i) a->sixel = a->sixel || n[i] == 4;
  } else if (final == 't') {
    const auto n = Numbers(body);
    if (n[0] == 6 && n[1] > 0 && n[2] > 0) {
      a->cell_height = n[1];
      a->cell_width = n[2];
    } else if (n[0] == 4 && n[1] > 0 && n[2] > 0) {
      a->window_height = n[1];
      a->window_width = n[2];
    }
  } else if (final == 'S' && !body.empty() && body[0] == '?') {
    // "CSI ? item ; status ; values S", status 0 for success.
    const auto n = Numbers(body.substr(1));
    if (n[1] != 0) return;
    if (n[0] == 1 && n[2] > 0) {
      a->color_registers = n[2];
    } else if (n[0] == 2 && n[2] > 0 && n[3] > 0) {
      a->graphic_width = n[2];
      a->graphic_height = n[3];
    }
  } else if (final == 'y' && body.substr(0, 6) == "?1016;") {
    // Mode 1016: 0 unknown, 1 or 3 set, 2 or 4 reset.
    const char state = body.size() > 6 ? body[6] : '0';
    a->pixel_mouse = state != '0';
  }
}

TermProtocol ChooseProtocol(TermProtocol forced, const TermEnv& env, const TermAnswers& answers) {
  if (forced != TermProtocol::kAuto) return forced;
  if (env.multiplexer) return answers.sixel ? TermProtocol::kSixel : TermProtocol::kSymbols;
  if (answers.kitty || (!answers.attributes && env.kitty)) return TermProtocol::kKitty;
  // None of the questions asks about this protocol, so the environment alone decides.
  if (env.iterm) return TermProtocol::kIterm;
  if (answers.sixel || (!answers.attributes && env.sixel)) return TermProtocol::kSixel;
  return TermProtocol::kSymbols;
}

}  // namespace glidebar::player
