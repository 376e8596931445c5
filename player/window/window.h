// SPDX-License-Identifier: GPL-3.0-or-later
// ripview's window, through SDL2: the screen shown with each pixel a whole
// number of window pixels (never blurred), as large as the display allows
// unless a scale is asked for, centred on black when the window is larger;
// the status as the window's title; the keys, the mouse and the closing of
// the window as the view's events.
//
// The picture is drawn straight into the window's framebuffer, only the
// rectangle that changed, and only that rectangle is sent on to the
// display server, so a step of a crawl costs little however large the
// window.
//
// SDL waits on the display server alone: a wait that watches a descriptor
// too (a call's line) hands it to a thread of the window's, which pushes
// an event into SDL's queue as soon as the descriptor is ready.
#ifndef GLIDEBAR_PLAYER_WINDOW_WINDOW_H_
#define GLIDEBAR_PLAYER_WINDOW_WINDOW_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/view/display.h"
#include "player/window/layout.h"

namespace glidebar::player {

struct WindowOptions {
  int scale = 0;        // 1 to 8; 0 for the largest that fits the display
  bool aspect = false;  // the 4:3 picture, as ripplay's --aspect
};

class Window : public Display {
 public:
  // Opens the window on the graphical display DISPLAY or WAYLAND_DISPLAY
  // names (or with the driver SDL_VIDEODRIVER names, and no other); nullptr
  // with the reason in `error` when there is none or it refuses, and
  // `no_display` set when no display opened at all. One window at a time.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error, bool* no_display = nullptr);
  ~Window() override;

  void Show(const Screen& screen, const Rect& changed) override;
  void SetStatus(const std::string& status) override;
  using Display::Wait;
  ViewEvent Wait(double seconds, const Watched& line) override;
  void ToggleFullScreen() override;

  // What the window shows now, read back from its framebuffer: R, G, B
  // bytes row after row, the window's size in `width` and `height`.
  std::vector<std::uint8_t> ReadBack(int* width, int* height) const;
  // Where the picture lies in the window now.
  const WindowLayout& layout() const { return layout_; }

 private:
  struct Sdl;
  class Waker;
  explicit Window(std::unique_ptr<Sdl> sdl, const WindowOptions& options);
  // Takes the window's size and framebuffer as they are now and draws all.
  void Relayout();
  // Draws screen rows y0..y1, columns x0..x1 of the copy kept, into the
  // framebuffer; false when there is none to draw into.
  bool Paint(const Rect& r);
  // Sends the picture rectangle `r` of the framebuffer to the display.
  void Present(const Rect& r);
  ViewEvent Translate(const void* event);
  // Waits in SDL for at most `seconds` (infinity: no limit); false when
  // the time ran out.
  bool WaitEvent(double seconds, void* event);

  std::unique_ptr<Sdl> sdl_;
  std::unique_ptr<Waker> waker_;  // started at the first wait that watches a descriptor
  WindowOptions options_;
  WindowLayout layout_;
  std::vector<std::uint8_t> pixels_;        // the screen last shown, colour numbers
  std::array<std::uint32_t, 16> colors_{};  // its palette in the framebuffer's format
  std::array<std::uint8_t, 16> palette_{};  // and as the screen's master colours
  bool shown_ = false;
  bool button_down_ = false;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_WINDOW_WINDOW_H_
