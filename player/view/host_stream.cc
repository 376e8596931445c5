// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/host_stream.h"

#include <algorithm>
#include <utility>

namespace glidebar::player {
namespace {

constexpr unsigned char kSoh = 0x01, kStx = 0x02, kCtrlZ = 0x1A;
// Text is drawn at least this often, so what collects stays small.
constexpr std::size_t kTextPiece = 4096;
// A command's first bytes kept to tell block mode: "9", ESC, eight
// digits, a file name, "<>".
constexpr std::size_t kBlockModeLimit = 2 + 8 + 255 + 2;

}  // namespace

HostStream::HostStream(Terminal& terminal, ReplyFn reply)
    : terminal_(terminal), reply_(std::move(reply)), commands_([this](const LinePart& part) {
        terminal_.Line(part);
        if (part.last) in_commands_ = false;
      }) {}

std::optional<BlockMode> ParseBlockMode(std::string_view command) {
  if (command.size() < 6 || command.substr(0, 2) != "9\x1b" || command.substr(command.size() - 2) != "<>")
    return std::nullopt;
  const std::string_view args = command.substr(2, command.size() - 4);
  BlockMode b;
  const long mode = MegaNum(args.substr(0, 1)), protocol = MegaNum(args.substr(1, 1));
  if (mode < 0 || protocol < 0) return std::nullopt;
  b.upload = mode == 1;
  b.protocol = static_cast<int>(protocol);
  b.file_type = std::max(0L, args.size() >= 4 ? MegaNum(args.substr(2, 2)) : 0L);
  if (args.size() > 8) b.name = args.substr(8);
  return b;
}

void HostStream::Feed(std::string_view bytes) {
  while (!bytes.empty() && !block_) {
    if (in_commands_) {
      bytes.remove_prefix(CommandBytes(bytes));
      if (in_commands_) continue;
      line_start_ = true;
      marker_tried_ = false;
      continue;
    }
    Byte(static_cast<unsigned char>(bytes.front()));
    bytes.remove_prefix(1);
  }
  // The commands complete so far are carried out now, not at the line's
  // end: the board may wait for what one of them asks.
  if (in_commands_) commands_.PassArrived();
  FlushText();
}

std::optional<BlockMode> HostStream::TakeBlockMode(std::string* rest) {
  *rest = std::move(block_rest_);
  block_rest_.clear();
  return std::exchange(block_, std::nullopt);
}

std::size_t HostStream::BlockModeEnd(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      block_ = ParseBlockMode(command_);
      command_.clear();
      if (block_) return i + 1;
      continue;
    }
    if (c == '|' && !escaped_) {
      command_.clear();
    } else if (command_.size() < kBlockModeLimit) {
      command_ += c;
    } else {
      command_.assign(1, '\0');  // too long to be block mode
    }
    escaped_ = c == '\\' && !escaped_;
  }
  return std::string_view::npos;
}

std::size_t HostStream::CommandBytes(std::string_view bytes) {
  // Up to the next line end, Ctrl-Z left out: the splitter would take it
  // for a script's end and read nothing more.
  std::size_t end = bytes.find('\n');
  end = end == std::string_view::npos ? bytes.size() : end + 1;
  if (const std::size_t block_end = BlockModeEnd(bytes.substr(0, end)); block_end != std::string_view::npos) {
    // The line ends at the command; the transfer starts on the next line,
    // an LF that ends this one passed over.
    commands_.Feed(bytes.substr(0, block_end));
    if (bytes[block_end - 1] == '\r') commands_.Feed("\n");
    std::string_view rest = bytes.substr(block_end);
    if (bytes[block_end - 1] == '\r' && !rest.empty() && rest.front() == '\n') rest.remove_prefix(1);
    block_rest_.assign(rest);
    in_commands_ = false;
    return bytes.size();
  }
  std::string_view part = bytes.substr(0, end);
  for (std::size_t z; !part.empty() && (z = part.find(static_cast<char>(kCtrlZ))) != std::string_view::npos;) {
    commands_.Feed(part.substr(0, z));
    part.remove_prefix(z + 1);
  }
  commands_.Feed(part);
  return end;
}

void HostStream::Byte(unsigned char c) {
  if (c == kCtrlZ) return;
  if (marker_ != 0) {
    const unsigned char marker = std::exchange(marker_, 0);
    if (c == '|') {
      const char start[2] = {static_cast<char>(marker), '|'};
      StartCommands(std::string_view(start, 2));
      return;
    }
    if (marker != '!') marker_tried_ = true;
    TextByte(marker);
  }
  if (pending_cr_) {
    pending_cr_ = false;
    if (c == '\n') {
      EndLine();
      return;
    }
    // A CR before anything else on the line leaves its start there.
    const bool start = line_start_;
    TextByte('\r');
    line_start_ = start;
  }
  if (c == '\r') {
    pending_cr_ = true;
    return;
  }
  if (c == '\n') {
    EndLine();
    return;
  }
  if (line_start_ && c == '!' && queries_.in_text()) {
    FlushText();  // "ESC [ 1 !" just before turns commands off
    if (terminal_.text_window().rip_enabled()) {
      marker_ = c;
      line_start_ = false;
      return;
    }
  }
  if ((c == kSoh || c == kStx) && !marker_tried_) {
    FlushText();
    if (terminal_.text_window().rip_enabled()) {
      marker_ = c;
      line_start_ = false;
      return;
    }
  }
  TextByte(c);
}

void HostStream::TextByte(unsigned char c) {
  text_ += static_cast<char>(c);
  const AnsiEvent e = queries_.Step(c);
  // An ANSI sequence puts no text on the line: after colours and a clear
  // screen, "!|" still starts the line's commands.
  if (e.kind == AnsiEvent::kPrint || e.kind == AnsiEvent::kControl) line_start_ = false;
  if (e.kind == AnsiEvent::kCsi) Query(e);
  if (text_.size() >= kTextPiece) FlushText();
}

void HostStream::StartCommands(std::string_view start) {
  FlushText();
  in_commands_ = true;
  line_start_ = false;
  command_.clear();
  escaped_ = false;
  commands_.Feed(start);
}

void HostStream::EndLine() {
  // A script's text line ends CR LF in the text window, whatever ended it
  // on the line.
  TextByte('\r');
  TextByte('\n');
  line_start_ = true;
  marker_tried_ = false;
}

void HostStream::FlushText() {
  if (text_.empty()) return;
  terminal_.text_window().Write(text_);
  text_.clear();
}

void HostStream::Query(const AnsiEvent& e) {
  if (e.marker != 0) return;
  const int p = e.count > 0 ? e.params[0] : 0;
  if (e.final == '!' && p == 0) {
    reply_(kRipVersionReply);
  } else if (e.final == 'n' && p == 6) {
    FlushText();
    const TextWindow& w = terminal_.text_window();
    // A character in the last column leaves the cursor past it until the
    // next one wraps; it is reported in that last column.
    const int column = std::min(w.column(), w.Columns() - 1);
    reply_("\x1b[" + std::to_string(w.row() + 1) + ";" + std::to_string(column + 1) + "R");
  } else if (e.final == 'n' && p == 5) {
    reply_("\x1b[0n");
  } else if (e.final == 'c' && p == 0) {
    reply_(kDeviceAttributesReply);
  }
}

void HostStream::Finish() {
  const unsigned char marker = std::exchange(marker_, 0);
  if (marker != 0) TextByte(marker);
  if (in_commands_) {
    commands_.Finish();
    in_commands_ = false;
  } else if (!line_start_ || pending_cr_) {
    pending_cr_ = false;
    EndLine();
  }
  FlushText();
}

}  // namespace glidebar::player
