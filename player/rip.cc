/*
 * Turns the bytes of a script into calls on a Screen and timed frames for a FrameSink. Feed builds
 * lines from pieces cut at any point, PhysicalLine joins those that end in a lone backslash, and
 * LogicalLine moves the clock on, then sends the line to the text window or through SplitCommands
 * and Execute to the drawing calls. The clock counts bytes received, not real time, so the same
 * bytes give the same frame times however they are divided among Feed calls. Finish comes last: it
 * plays a line still unended, takes a closing frame if one is due and ends the sink.
 */
#include "player/rip.h"

#include <array>

namespace glidebar::player {
namespace {

constexpr char kSoh = 0x01;
constexpr char kStx = 0x02;
constexpr std::size_t kMaxPolygonPoints = 512;

int DigitOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

// Reads fixed-width MegaNums from the front of a command's arguments.
class Args {
 public:
  explicit Args(std::string_view text) : text_(text) {}
  // Reads `n` values of `width` digits; false when they are short or bad.
  template <std::size_t N>
  bool Read(std::array<long, N>& out, int width = 2) {
    // Stops at the first bad field and leaves the later entries of out unset, so a caller must not
    // use out after false.
    for (long& v : out) {
      if (!Next(width, v)) return false;
    }
    return true;
  }
  // With too few characters left, nothing is consumed and v keeps its old content. With a bad
  // digit the field is consumed and v is -1, which no valid field can give.
  bool Next(int width, long& v) {
    if (text_.size() < static_cast<std::size_t>(width)) return false;
    v = MegaNum(text_.substr(0, static_cast<std::size_t>(width)));
    text_.remove_prefix(static_cast<std::size_t>(width));
    return v >= 0;
  }
  std::string_view rest() const { return text_; }

 private:
  std::string_view text_;
};

// Reads a two-digit count, then that many x, y pairs. An empty result means failure; a good one
// has at least two points.
std::vector<std::pair<int, int>> ReadPoints(Args& in) {
  long n = 0;
  std::vector<std::pair<int, int>> points;
  // Two digits can ask for as many as 1295 points (ZZ = 35 * 36 + 35), so the count is checked
  // against the limit before any point is read.
  if (!in.Next(2, n) || n < 2 || static_cast<std::size_t>(n) > kMaxPolygonPoints) return points;
  for (long i = 0; i < n; ++i) {
    std::array<long, 2> xy;
    // One bad pair discards the points already read, so a cut-off command draws nothing rather
    // than part of its shape.
    if (!in.Read(xy)) return {};
    points.emplace_back(static_cast<int>(xy[0]), static_cast<int>(xy[1]));
  }
  return points;
}

}  // namespace

long MegaNum(std::string_view digits) {
  if (digits.empty()) return -1;
  long v = 0;
  for (char c : digits) {
    int d = DigitOf(c);
    // The size is tested before the multiplication: v is at most 2^40 here, so v * 36 + d stays
    // below 2^46 and long digit strings are refused before they can overflow. For example, "1A"
    // gives 1 * 36 + 10 = 46.
    if (d < 0 || v > (1L << 40)) return -1;
    v = v * 36 + d;
  }
  return v;
}

std::vector<RipCommand> SplitCommands(std::string_view line) {
  std::vector<RipCommand> commands;
  std::string current;
  bool in_command = false;
  // Closes the command gathered in current. It runs at every bar and once after the loop, as the
  // last command has no bar behind it.
  auto finish = [&] {
    if (!in_command) return;
    RipCommand cmd;
    std::size_t i = 0;
    // Level digits must start with 1 to 9, and at most nine are taken: "1C00" splits into level
    // "1", type C and arguments "00". A command with nothing after its level digits is dropped.
    if (i < current.size() && current[i] >= '1' && current[i] <= '9') {
      while (i < current.size() && i < 9 && current[i] >= '0' && current[i] <= '9') ++i;
      cmd.level = current.substr(0, i);
    }
    if (i < current.size()) {
      cmd.type = current[i];
      cmd.args = current.substr(i + 1);
      commands.push_back(std::move(cmd));
    }
    current.clear();
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // Escapes are resolved before the bar is tested, so an escaped bar becomes an argument
    // character instead of starting a command. A backslash before any other character is kept as
    // it is.
    if (c == '\\' && i + 1 < line.size() &&
        (line[i + 1] == '\\' || line[i + 1] == '|' || line[i + 1] == '!')) {
      current += line[++i];
    } else if (c == '|') {
      finish();
      in_command = true;
    } else if (in_command) {
      current += c;
    }
  }
  finish();
  return commands;
}

// Starts from the screen's present change count, so drawing done before the play is not taken for
// a change in Finish. Screen and sink are held by reference and must outlive the player.
Player::Player(Screen& screen, FrameSink& sink, double seconds_per_byte)
    : screen_(screen), sink_(sink), seconds_per_byte_(seconds_per_byte),
      changes_at_frame_(screen.changes()) {}

void Player::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view piece = bytes.substr(0, end);
    if (partial_.size() < kLineLimit)
      partial_.append(piece.substr(0, kLineLimit - partial_.size()));
    if (end == std::string_view::npos) {
      // Counts the whole piece, even what the length limit kept out of partial_, because those
      // bytes took time to arrive too.
      continued_bytes_ += piece.size();
      return;
    }
    continued_bytes_ += piece.size() + 1;
    std::string line = std::move(partial_);
    // A moved-from string has unspecified content, so it is cleared before the next line is
    // gathered in it.
    partial_.clear();
    PhysicalLine(line);
    bytes.remove_prefix(end + 1);
  }
}

void Player::Finish() {
  if (!partial_.empty() || !continued_.empty()) {
    std::string line = std::move(partial_);
    partial_.clear();
    if (!line.empty() && line.back() == '\\') line.pop_back();
    continued_ += line;
    std::string whole = std::move(continued_);
    continued_.clear();
    LogicalLine(whole, continued_bytes_);
  }
  // A script that changed nothing still gives one frame; otherwise a frame is added only for
  // changes made since the last one.
  if (frames_ == 0 || screen_.changes() != changes_at_frame_) EmitFrame();
  sink_.Finish(clock_);
}

void Player::PhysicalLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Only an odd run of backslashes joins: two are one escaped backslash, three are an escaped one
  // followed by a joining one.
  std::size_t slashes = 0;
  while (slashes < line.size() && line[line.size() - 1 - slashes] == '\\') ++slashes;
  if (slashes % 2 == 1) {
    // A final backslash that is not itself escaped joins the next line.
    line.remove_suffix(1);
    if (continued_.size() < kLineLimit)
      continued_.append(line.substr(0, kLineLimit - continued_.size()));
    // continued_bytes_ is left standing here, so the joined line is later charged for the bytes of
    // all its parts.
    return;
  }
  std::string whole = std::move(continued_);
  continued_.clear();
  if (whole.size() < kLineLimit) whole.append(line.substr(0, kLineLimit - whole.size()));
  std::size_t bytes = continued_bytes_;
  continued_bytes_ = 0;
  LogicalLine(whole, bytes);
}

void Player::LogicalLine(std::string_view line, std::size_t bytes) {
  const std::uint64_t before = screen_.changes();
  // The clock moves before the line is played, so a frame taken below bears the time at which the
  // line's last byte arrived.
  clock_ += static_cast<double>(bytes) * seconds_per_byte_;
  if (line.size() >= 2 && line[0] == '!' && line[1] == '|') {
    RipLine(line.substr(1));
  } else {
    const char kStarts[] = {kSoh, kStx};
    // The length is given because kStarts has no terminating null. Only the first such character
    // is looked at; unless a bar follows it, the whole line is text.
    std::size_t start = line.find_first_of(std::string_view(kStarts, 2));
    if (start != std::string_view::npos && start + 1 < line.size() && line[start + 1] == '|') {
      screen_.TtyText(line.substr(0, start));
      RipLine(line.substr(start + 1));
    } else {
      screen_.TtyText(line);
      // Feed and PhysicalLine took the line ending off, so it is put back for the text window.
      screen_.TtyText("\r\n");
    }
  }
  const bool changed = screen_.changes() != before;
  // In a run of changing lines the first gives a frame and the next ones wait until the gap has
  // passed, about 96 bytes at the default speed. Changes held back appear in the next frame, at
  // the latest in Finish.
  if (changed && (!previous_changed_ || clock_ - last_frame_time_ >= kMaxFrameGap)) EmitFrame();
  previous_changed_ = changed;
}

void Player::RipLine(std::string_view line) {
  for (const RipCommand& command : SplitCommands(line)) Execute(command);
}

void Player::EmitFrame() {
  // The sink must see the screen before ClearDirty, which would otherwise wipe the record of what
  // this frame changed.
  sink_.Frame(screen_, clock_);
  screen_.ClearDirty();
  changes_at_frame_ = screen_.changes();
  last_frame_time_ = clock_;
  ++frames_;
}

// Levels other than none and "1" are ignored, "10" included, as the whole level string is
// compared.
void Player::Execute(const RipCommand& command) {
  if (command.level.empty()) ExecuteLevel0(command.type, command.args);
  else if (command.level == "1") ExecuteLevel1(command.type, command.args);
}

// Each case reads all its fields before it touches the screen, so a bad command has no partial
// effect. Characters left over after the fields are ignored, except by T and @, which draw them as
// text.
void Player::ExecuteLevel0(char type, std::string_view text) {
  Args in(text);
  auto i = [](long v) { return static_cast<int>(v); };
  switch (type) {
    case 'w': {
      std::array<long, 4> r;
      long wrap, size;
      if (in.Read(r) && in.Next(1, wrap) && in.Next(1, size))
        screen_.SetTextWindow(i(r[0]), i(r[1]), i(r[2]), i(r[3]), wrap != 0, i(size));
      break;
    }
    case 'v': {
      std::array<long, 4> r;
      if (in.Read(r)) screen_.SetViewport(i(r[0]), i(r[1]), i(r[2]), i(r[3]));
      break;
    }
    case '*': screen_.ResetWindows(); break;
    case 'e': screen_.EraseTextWindow(); break;
    case 'E': screen_.EraseView(); break;
    case 'H': screen_.GotoXY(0, 0); break;
    case '>': screen_.EraseToEndOfLine(); break;
    case 'g': {
      std::array<long, 2> p;
      if (in.Read(p)) screen_.GotoXY(i(p[0]), i(p[1]));
      break;
    }
    case 'c': {
      std::array<long, 1> c;
      if (in.Read(c)) screen_.SetColor(i(c[0]));
      break;
    }
    case 'Q': {
      std::array<long, 16> p;
      if (in.Read(p))
        for (int slot = 0; slot < 16; ++slot) screen_.SetPalette(slot, i(p[slot]));
      break;
    }
    case 'a': {
      std::array<long, 2> p;
      if (in.Read(p)) screen_.SetPalette(i(p[0]), i(p[1]));
      break;
    }
    case 'W': {
      std::array<long, 1> m;
      if (in.Read(m)) screen_.SetWriteMode(m[0] == 1 ? WriteMode::kXor : WriteMode::kCopy);
      break;
    }
    case 'm': {
      std::array<long, 2> p;
      if (in.Read(p)) screen_.MoveTo(i(p[0]), i(p[1]));
      break;
    }
    case 'T': screen_.Text(in.rest()); break;
    case '@': {
      std::array<long, 2> p;
      if (in.Read(p)) screen_.TextAt(i(p[0]), i(p[1]), in.rest());
      break;
    }
    case 'Y': {
      std::array<long, 4> f;
      // The fourth field is not used, but a command without it is skipped.
      if (in.Read(f)) screen_.SetFontStyle(i(f[0]), i(f[1]), i(f[2]));
      break;
    }
    case 'X': {
      std::array<long, 2> p;
      if (in.Read(p)) screen_.Pixel(i(p[0]), i(p[1]));
      break;
    }
    case 'L':
    case 'R':
    case 'B': {
      std::array<long, 4> r;
      if (!in.Read(r)) break;
      if (type == 'L') screen_.Line(i(r[0]), i(r[1]), i(r[2]), i(r[3]));
      else if (type == 'R') screen_.Rectangle(i(r[0]), i(r[1]), i(r[2]), i(r[3]));
      else screen_.Bar(i(r[0]), i(r[1]), i(r[2]), i(r[3]));
      break;
    }
    case 'C': {
      std::array<long, 3> c;
      if (in.Read(c)) screen_.Circle(i(c[0]), i(c[1]), i(c[2]));
      break;
    }
    case 'A':
    case 'I': {
      std::array<long, 5> a;
      if (!in.Read(a)) break;
      if (type == 'A') screen_.Arc(i(a[0]), i(a[1]), i(a[2]), i(a[3]), i(a[4]));
      else screen_.PieSlice(i(a[0]), i(a[1]), i(a[2]), i(a[3]), i(a[4]));
      break;
    }
    case 'O':
    case 'V':
    case 'i': {
      std::array<long, 6> a;
      if (!in.Read(a)) break;
      if (type == 'i') screen_.OvalPieSlice(i(a[0]), i(a[1]), i(a[2]), i(a[3]), i(a[4]), i(a[5]));
      else screen_.OvalArc(i(a[0]), i(a[1]), i(a[2]), i(a[3]), i(a[4]), i(a[5]));
      break;
    }
    case 'o': {
      std::array<long, 4> o;
      if (in.Read(o)) screen_.FilledOval(i(o[0]), i(o[1]), i(o[2]), i(o[3]));
      break;
    }
    case 'Z': {
      std::array<long, 9> z;
      if (!in.Read(z)) break;
      screen_.Bezier({{{i(z[0]), i(z[1])}, {i(z[2]), i(z[3])}, {i(z[4]), i(z[5])}, {i(z[6]), i(z[7])}}},
                     i(z[8]));
      break;
    }
    case 'P':
    case 'p':
    case 'l': {
      std::vector<std::pair<int, int>> points = ReadPoints(in);
      if (points.empty()) break;
      if (type == 'p') screen_.FillPolygon(points);
      else screen_.Polygon(points, type == 'P');
      break;
    }
    case 'F': {
      std::array<long, 3> f;
      if (in.Read(f)) screen_.FloodFill(i(f[0]), i(f[1]), i(f[2]));
      break;
    }
    case '=': {
      long style, pattern, thick;
      if (in.Next(2, style) && in.Next(4, pattern) && in.Next(2, thick))
        screen_.SetLineStyle(i(style), static_cast<unsigned>(pattern), i(thick));
      break;
    }
    case 'S': {
      std::array<long, 2> s;
      if (in.Read(s)) screen_.SetFillStyle(i(s[0]), i(s[1]));
      break;
    }
    case 's': {
      std::array<long, 9> s;
      if (!in.Read(s)) break;
      std::array<std::uint8_t, 8> rows;
      // Two digits reach 1295, and the cast keeps the low eight bits: "73" is 7 * 36 + 3 = 255, a
      // row with all bits set.
      for (int r = 0; r < 8; ++r) rows[r] = static_cast<std::uint8_t>(s[r]);
      screen_.SetFillPattern(rows, i(s[8]));
      break;
    }
    default: break;  // "#" and commands without a picture of their own
  }
}

void Player::ExecuteLevel1(char type, std::string_view text) {
  Args in(text);
  auto i = [](long v) { return static_cast<int>(v); };
  switch (type) {
    case 'C': {
      std::array<long, 4> r;
      if (in.Read(r)) screen_.GetImage(i(r[0]), i(r[1]), i(r[2]), i(r[3]));
      break;
    }
    case 'P': {
      std::array<long, 3> p;
      // The mode is checked before the cast to PasteMode; it cannot be negative, since Read
      // refuses such values.
      if (in.Read(p) && p[2] <= 4) screen_.PutImage(i(p[0]), i(p[1]), static_cast<PasteMode>(p[2]));
      break;
    }
    case 'G': {
      std::array<long, 6> g;
      // g[4] is read to reach the sixth field, the one passed on, and is not used itself.
      if (in.Read(g)) screen_.CopyRegion(i(g[0]), i(g[1]), i(g[2]), i(g[3]), i(g[5]));
      break;
    }
    default: break;  // mouse fields, buttons, icons and queries show nothing
  }
}

}  // namespace glidebar::player
