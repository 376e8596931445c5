// SPDX-License-Identifier: GPL-3.0-or-later
// The window of a ripview built without SDL2: there is none to open.
#include "player/window/window.h"

namespace glidebar::player {

// Stands in for a real window: Open fails with a message, and the other members do nothing or
// return an empty result. Sdl is empty yet complete, since a unique_ptr must see the whole type to
// delete it.
struct Window::Sdl {};
class Window::Waker {};

// `error` must not be null; `no_display` may be, and is set false because the build is the cause.
std::unique_ptr<Window> Window::Open(const WindowOptions&, std::string* error, bool* no_display) {
  if (no_display) *no_display = false;
  *error = "ripview was built without SDL2 (libsdl2-dev), so it has no window";
  return nullptr;
}

Window::Window(std::unique_ptr<Sdl> sdl, const WindowOptions& options) : sdl_(std::move(sdl)), options_(options) {}
Window::~Window() = default;
void Window::Show(const Screen&, const Rect&) {}
void Window::SetStatus(const std::string&) {}
// Returns at once whatever the timeout, so a loop that ends on kQuit can't hang.
ViewEvent Window::Wait(double, const Watched&) { return ViewEvent{ViewEvent::Kind::kQuit}; }
bool Window::WaitEvent(double, void*) { return false; }
void Window::ToggleFullScreen() {}
std::vector<std::uint8_t> Window::ReadBack(int* width, int* height) const {
  *width = *height = 0;
  return {};
}
void Window::Relayout() {}
bool Window::Paint(const Rect&) { return false; }
void Window::Present(const Rect&) {}
ViewEvent Window::Translate(const void*) { return {}; }

}  // namespace glidebar::player
