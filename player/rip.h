// Playing a RIPscrip script: its lines and commands, their arguments in
// MegaNums, and the frames a terminal would show while the script arrives.
//
// A line that begins with "!" (or holds a Ctrl-A or Ctrl-B) carries commands,
// each after a "|", with optional level digits before the command letter; a
// backslash at the end of a line joins the next one, and "\|", "\!" and "\\"
// stand for the characters themselves. Other lines are text for the text
// window. Commands that are not known, or whose arguments are short or not
// MegaNums, are skipped.
#ifndef GLIDEBAR_PLAYER_RIP_H_
#define GLIDEBAR_PLAYER_RIP_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "player/screen.h"

namespace glidebar::player {

// The value of base-36 digits ("0"-"9", "A"-"Z", either case); -1 when a
// character is not a digit or there are none.
long MegaNum(std::string_view digits);

struct RipCommand {
  std::string level;  // "" for level 0, else the level digits ("1", "15")
  char type = 0;
  std::string args;   // with its escapes resolved
};

// The commands of one RIP line (the text after the "!" or Ctrl-A/B).
std::vector<RipCommand> SplitCommands(std::string_view line);

// Receives the frames of a play.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // The screen as it is shown from `time` (seconds into the play) on;
  // screen.dirty() holds what changed since the frame before.
  virtual void Frame(const Screen& screen, double time) = 0;
  // The play ends at `time`.
  virtual void Finish(double time) = 0;
};

// The transfer speed the play's clock follows: 9600 baud, 10 bits a byte.
inline constexpr double kSecondsPerByte = 10.0 / 9600.0;
// Drawing that goes on without pause still shows at least this often.
inline constexpr double kMaxFrameGap = 0.1;
// Longer lines are cut here; the rest is passed over.
inline constexpr std::size_t kLineLimit = 1 << 20;

// Plays bytes of a script onto a screen. A frame is taken after a line that
// changed the screen when the line before it did not (a pause, as the
// crawl's repeated copy lines are), or when drawing has gone on for
// kMaxFrameGap since the last frame, and at the end.
class Player {
 public:
  Player(Screen& screen, FrameSink& sink, double seconds_per_byte = kSecondsPerByte);
  void Feed(std::string_view bytes);
  void Finish();
  int frames() const { return frames_; }

 private:
  void PhysicalLine(std::string_view line);
  void LogicalLine(std::string_view line, std::size_t bytes);
  void RipLine(std::string_view line);
  void Execute(const RipCommand& command);
  void ExecuteLevel0(char type, std::string_view args);
  void ExecuteLevel1(char type, std::string_view args);
  void EmitFrame();

  Screen& screen_;
  FrameSink& sink_;
  double seconds_per_byte_;
  std::string partial_;       // bytes of a line not yet ended
  std::string continued_;     // lines joined by a final backslash
  std::size_t continued_bytes_ = 0;
  double clock_ = 0;
  double last_frame_time_ = 0;
  std::uint64_t changes_at_frame_ = 0;
  bool previous_changed_ = false;
  int frames_ = 0;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RIP_H_
