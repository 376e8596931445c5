// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/question_box.h"

#include <algorithm>
#include <limits>

#include "player/raster/image.h"
#include "player/text/bitmap_font.h"
#include "player/text/cp437.h"
#include "player/view/host_keys.h"

namespace glidebar::player {
namespace {

constexpr int kCell = 8;
constexpr int kMaxColumns = kWidth / kCell - 4;
constexpr std::uint8_t kBoxColor = 7, kTextColor = 0, kFieldColor = 15, kFrameColor = 8;

void Fill(Screen::Plotter& p, const Rect& r, std::uint8_t c) {
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x <= r.x1; ++x) p.Set(x, y, c);
}

void Text(Screen::Plotter& p, int x, int y, std::string_view text, std::uint8_t c) {
  for (const char ch : text) {
    const std::uint8_t* rows = Glyph8x8(static_cast<unsigned char>(ch));
    for (int r = 0; r < kCell; ++r)
      for (int b = 0; b < kCell; ++b)
        if (rows[r] & (0x80 >> b)) p.Set(x + b, y + r, c);
    x += kCell;
  }
}

// The box: the question on its first line, the field on its second.
class Box {
 public:
  Box(Screen& screen, const VariableQuestion& q) : screen_(screen) {
    title_ = q.question.empty() ? "Enter " + q.name + ":" : q.question;
    field_columns_ = std::clamp(q.width, 1, kMaxColumns);
    const int columns = std::min(kMaxColumns, std::max<int>(static_cast<int>(title_.size()), field_columns_ + 1));
    title_.resize(std::min<std::size_t>(title_.size(), static_cast<std::size_t>(columns)));
    const int w = (columns + 2) * kCell, h = 5 * kCell;
    rect_ = {(kWidth - w) / 2, (kHeight - h) / 2, (kWidth - w) / 2 + w - 1, (kHeight - h) / 2 + h - 1};
    under_ = CopyFromScreen(screen, rect_.x0, rect_.y0, rect_.x1, rect_.y1);
  }
  ~Box() { Paste(screen_, under_, rect_.x0, rect_.y0, PasteMode::kCopy); }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  void Draw(const std::string& answer) {
    Screen::Plotter p(screen_);
    Fill(p, rect_, kFrameColor);
    Fill(p, {rect_.x0 + 2, rect_.y0 + 2, rect_.x1 - 2, rect_.y1 - 2}, kBoxColor);
    Text(p, rect_.x0 + kCell, rect_.y0 + kCell, title_, kTextColor);
    const int y = rect_.y0 + 3 * kCell;
    Fill(p, {rect_.x0 + kCell, y - 1, rect_.x0 + kCell * (field_columns_ + 2) - 1, y + kCell}, kFieldColor);
    // The field shows the end of a long answer, and the cursor after it.
    const std::size_t shown = std::min(answer.size(), static_cast<std::size_t>(field_columns_));
    Text(p, rect_.x0 + kCell, y, std::string_view(answer).substr(answer.size() - shown), kTextColor);
    Text(p, rect_.x0 + kCell * (1 + static_cast<int>(shown)), y, "_", kTextColor);
  }
  const Rect& rect() const { return rect_; }

 private:
  Screen& screen_;
  std::string title_;
  int field_columns_ = 1;
  Rect rect_;
  Image under_;
};

}  // namespace

std::optional<std::string> AskOnScreen(Display& display, Screen& screen, const VariableQuestion& question, bool* quit) {
  std::string answer = question.value.substr(0, static_cast<std::size_t>(std::max(question.width, 0)));
  std::optional<std::string> result;
  // Said in the status line too: a terminal drawing in block symbols
  // cannot show the box's text.
  display.SetStatus("asked: " + Cp437ToUtf8(question.question.empty() ? question.name : question.question) +
                    " \u00b7 Enter answers, Esc declines");
  {
    Box box(screen, question);
    for (;;) {
      box.Draw(answer);
      display.Show(screen, box.rect());
      const ViewEvent e = display.Wait(std::numeric_limits<double>::infinity());
      // The window closed, or the call's own key: a board asking question
      // after question cannot keep the user from leaving.
      if (e.kind == ViewEvent::Kind::kQuit || (e.kind == ViewEvent::Kind::kKey && e.key == kHangUpKey)) {
        *quit = true;
        break;
      }
      if (e.kind != ViewEvent::Kind::kKey) continue;
      if (e.key == kKeyEscape) break;
      if (e.key == '\r' || e.key == '\n') {
        if (answer.empty() && !question.blank_allowed) continue;
        result = answer;
        break;
      }
      if ((e.key == 8 || e.key == 127) && !answer.empty()) answer.pop_back();
      else if (e.key >= 32 && e.key < 256 && e.key != 127 && answer.size() < static_cast<std::size_t>(question.width))
        answer += static_cast<char>(e.key);
    }
  }
  display.Show(screen, Rect{});  // the box gone: what it covered shown again, whatever its rectangle
  return result;
}

}  // namespace glidebar::player
