// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a board, as they arrive, through one parser that keeps its
// state from one read to the next: a RIP command, an ANSI sequence or a
// line end cut anywhere, even one byte a read, draws the same screen and
// gives the same replies as when it arrives whole.
//
// A line that starts "!|" (after nothing but CRs and ANSI sequences), or
// the rest of a line from its first Ctrl-A or Ctrl-B followed by "|", is
// commands, as in a script (with its backslash continuation), each command
// carried out once the next one starts, though the line has not ended
// (a board that asks a question sends no line end until it has the
// answer); every other byte
// is text for the text window, shown as it comes, so a prompt without a
// line end shows at once. A line end is CR LF, LF alone, or a CR before
// LF, as a script's are, so a capture played later draws what was shown.
// Ctrl-Z, which ends a script file, is passed over.
//
// The replies the terminal owes the host go to the reply function as the
// sequence that asks ends: "ESC [ !" and "ESC [ 0 !" the RIPscrip version
// (RIPSCRIP015400, no line end), "ESC [ 6 n" the cursor's cell in the text
// window, "ESC [ 5 n" that all is well, "ESC [ c" the device attributes.
// A line whose last command is "|9 ESC" (block mode: its arguments, then
// "<>") stops the feed at its line end: the bytes after it are the file
// transfer's, handed out by TakeBlockMode with the request (an LF that
// ends the line is passed over when it comes with the CR before it).
// Memory stays bounded whatever arrives: text is drawn as it comes, a line
// of commands is cut at the script reader's line limit.
#ifndef GLIDEBAR_PLAYER_VIEW_HOST_STREAM_H_
#define GLIDEBAR_PLAYER_VIEW_HOST_STREAM_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "player/rip/parse.h"
#include "player/rip/terminal.h"
#include "player/text/ansi.h"

namespace glidebar::player {

// The replies to the host's queries.
inline constexpr std::string_view kRipVersionReply = "RIPSCRIP015400";
inline constexpr std::string_view kDeviceAttributesReply = "\x1b[?1;0c";

// The board's call for a file transfer, as "|9 ESC" gives it.
struct BlockMode {
  bool upload = false;  // else a download
  int protocol = 0;     // 0 to 7, as the board numbers them
  int file_type = 0;    // what the files are: 0 a scene to show, 1 scenes, 2 icons, ...
  std::string name;     // as the board wrote it; "" for none
};

// The block-mode request in a command's text (after its "|"), "9 ESC"
// and its arguments ending "<>"; nullopt for any other command.
std::optional<BlockMode> ParseBlockMode(std::string_view command);

class HostStream {
 public:
  using ReplyFn = std::function<void(std::string_view reply)>;
  // Draws on `terminal`; replies go to `reply`.
  HostStream(Terminal& terminal, ReplyFn reply);
  HostStream(const HostStream&) = delete;
  HostStream& operator=(const HostStream&) = delete;

  // Takes the next bytes the board sent. After a block-mode line, bytes
  // fed before TakeBlockMode are passed over.
  void Feed(std::string_view bytes);
  // The block mode the last feed stopped at, and in `rest` the bytes that
  // followed its line end; nullopt when none waits.
  std::optional<BlockMode> TakeBlockMode(std::string* rest);
  // The board hung up: a line under way ends as the last line of a script
  // without a line end does.
  void Finish();

 private:
  void Byte(unsigned char c);
  void TextByte(unsigned char c);
  // Bytes of a line of commands, up to its end; the rest of `bytes` is
  // left for the text that follows.
  std::size_t CommandBytes(std::string_view bytes);
  void StartCommands(std::string_view start);
  void EndLine();
  // What text has collected is drawn, so the text window's state (the
  // cursor, RIP on or off) is that of every byte so far.
  void FlushText();
  void Query(const AnsiEvent& e);
  // Where in `bytes` (a line of commands up to its end) a block-mode
  // command's line ends, just past its CR or LF; npos when it does not.
  std::size_t BlockModeEnd(std::string_view bytes);

  Terminal& terminal_;
  ReplyFn reply_;
  LineSplitter commands_;
  bool in_commands_ = false;   // the line under way is commands
  bool line_start_ = true;     // nothing of the line under way has come
  bool pending_cr_ = false;    // a CR that may end the line
  unsigned char marker_ = 0;   // '!', Ctrl-A or Ctrl-B held until the next byte says if commands start
  bool marker_tried_ = false;  // the line's first Ctrl-A or Ctrl-B was not followed by "|"
  std::string text_;           // text not yet drawn
  AnsiDecoder queries_;        // the text's sequences, as the text window reads them
  std::string command_;        // the command under way on a line of commands, its first bytes
  bool escaped_ = false;       // the byte before was a backslash on a line of commands
  std::optional<BlockMode> block_;
  std::string block_rest_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_VIEW_HOST_STREAM_H_
