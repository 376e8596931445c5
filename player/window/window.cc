// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/window/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "player/text/cp437.h"

namespace glidebar::player {
namespace {

// Room left for the window's frame when the scale is chosen to fit the
// display and the window manager does not say how large its frame is.
constexpr int kFrameRoom = 64;

// The first character of UTF-8 text.
char32_t FirstCharacter(const char* text) {
  // Unsigned, because plain char may be signed and bytes from 0x80 up would then compare as
  // negative.
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  if (s[0] < 0x80) return s[0];
  int more = s[0] >= 0xF0 ? 3 : s[0] >= 0xE0 ? 2 : 1;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three more bytes.
  // For C3 A9 that is 3, then 3 << 6 | 0x29 = 0xE9.
  char32_t c = s[0] & (0x3F >> more);
  for (int i = 1; i <= more; ++i) {
    // The terminating zero fails this test too, so text cut short is not read past its end.
    if ((s[i] & 0xC0) != 0x80) return 0;
    c = c << 6 | (s[i] & 0x3F);
  }
  return c;
}

// The view's code of a key without a character of its own; 0 for a key
// whose character comes as text.
int KeyCode(const SDL_Keysym& k) {
  if ((k.mod & KMOD_CTRL) && k.sym >= SDLK_a && k.sym <= SDLK_z) return k.sym - SDLK_a + 1;
  if ((k.mod & KMOD_CTRL) && k.sym == SDLK_RIGHTBRACKET) return 0x1D;  // Ctrl-], as a terminal sends it
  if (k.sym >= SDLK_F1 && k.sym <= SDLK_F12) return kKeyF1 + (k.sym - SDLK_F1);
  switch (k.sym) {
    case SDLK_ESCAPE: return kKeyEscape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return '\r';
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return '\t';
    case SDLK_HOME: return kKeyHome;
    case SDLK_END: return kKeyEnd;
    case SDLK_UP: return kKeyUp;
    case SDLK_DOWN: return kKeyDown;
    case SDLK_LEFT: return kKeyLeft;
    case SDLK_RIGHT: return kKeyRight;
    case SDLK_PAGEUP: return kKeyPageUp;
    case SDLK_PAGEDOWN: return kKeyPageDown;
    case SDLK_INSERT: return kKeyInsert;
    case SDLK_DELETE: return kKeyDelete;
    default: return 0;
  }
}

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// The video drivers of the graphical displays the environment names, for
// SDL to try and no other: left to itself, SDL goes on from a display that
// does not answer to its offscreen driver, which shows nothing, and tries
// Wayland without a runtime folder, whose library prints an error of its
// own. Empty when no display is named.
std::string NamedDrivers() {
  std::string drivers;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (Named("WAYLAND_DISPLAY") && (wayland[0] == '/' || Named("XDG_RUNTIME_DIR"))) drivers = "wayland";
  if (Named("DISPLAY")) drivers += drivers.empty() ? "x11" : ",x11";
  return drivers;
}

// The frame a window manager draws around `window`, in pixels across and
// down; none where no window manager runs (X11 without one says 0), a
// guess where the frame's size is not told.
std::pair<int, int> Frame(SDL_Window* window) {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return {0, kFrameRoom};
  return {left + right, top + bottom};
}

// Makes `window`, shown at `shown`, the largest whole scale whose window
// and frame fit the display's usable area (the screen less the desktop's
// panels), in its middle.
void FitToDisplay(SDL_Window* window, const SDL_Rect& usable, const Geometry& shown) {
  const auto [across, down] = Frame(window);
  const Geometry g{std::min(FittingScale(usable.w - across, usable.h - down, shown.aspect), 8), shown.aspect};
  if (g.scale == shown.scale) return;
  SDL_SetWindowSize(window, g.width(), g.height());
  SDL_SetWindowPosition(window, usable.x + std::max(0, (usable.w - across - g.width()) / 2),
                        usable.y + std::max(0, (usable.h - down - g.height()) / 2));
}

// True where `window` has no window manager to make it full screen: X11
// with none running, where SDL takes it as done all the same and draws for
// a size the window never gets. No frame is taken for no manager.
bool NoWindowManager(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return false;
  int top = 0, left = 0, bottom = 0, right = 0;
  return SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 && top + left + bottom + right == 0;
}

}  // namespace

struct Window::Sdl {
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;  // the window's framebuffer, while it is valid
  // Full screen made by hand, with no window manager: the window's place
  // and size before, to go back to; w is 0 when not full screen so.
  SDL_Rect before{0, 0, 0, 0};
};

// The thread that watches a descriptor for SDL's wait. Armed for one
// wait, it polls the descriptor and, once it is ready, pushes one event of
// the window's own type and waits to be armed again; disarmed, it pushes
// nothing more. A byte on its pipe cuts its poll short.
class Window::Waker {
 public:
  explicit Waker(Uint32 type) : type_(type) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
    thread_ = std::thread([this] { Run(); });
  }
  ~Waker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    ready_.notify_one();
    Poke();
    thread_.join();
    for (int fd : pipe_)
      if (fd >= 0) ::close(fd);
  }
  Uint32 type() const { return type_; }
  void Arm(const Watched& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    line_ = line;
    armed_ = true;
    ready_.notify_one();
  }
  void Disarm() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!armed_) return;
    armed_ = false;
    Poke();
  }

 private:
  void Poke() {
    const char c = 0;
    (void)!::write(pipe_[1], &c, 1);
  }
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return stop_ || armed_; });
      if (stop_) return;
      const Watched line = line_;
      lock.unlock();
      pollfd p[2] = {{pipe_[0], POLLIN, 0}, {line.fd, line.events(), 0}};
      const int got = ::poll(p, 2, -1);
      char drain[64];
      while (::read(pipe_[0], drain, sizeof drain) > 0) {
      }
      lock.lock();
      if (got > 0 && p[1].revents != 0 && armed_) {
        armed_ = false;
        SDL_Event e{};
        e.type = type_;
        SDL_PushEvent(&e);
      }
    }
  }

  Uint32 type_;
  int pipe_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable ready_;
  Watched line_;
  bool armed_ = false, stop_ = false;
  std::thread thread_;
};

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error, bool* no_display) {
  if (no_display) *no_display = false;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    *error = "a window is open already";
    return nullptr;
  }
  // A driver SDL_VIDEODRIVER names (the tests' offscreen one) is SDL's to
  // open; else only the displays the environment names.
  if (!Named("SDL_VIDEODRIVER")) {
    const std::string drivers = NamedDrivers();
    if (drivers.empty()) {
      if (no_display) *no_display = true;
      *error = Named("WAYLAND_DISPLAY") ? "no graphical display (WAYLAND_DISPLAY is set, XDG_RUNTIME_DIR is not)"
                                        : "no graphical display (DISPLAY and WAYLAND_DISPLAY are unset)";
      return nullptr;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  // A picture held for hours should not keep the screen saver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The framebuffer as the display server takes it (X11's shared memory
  // images), not a texture of a graphics library: the pixels go as they
  // are, only the changed rectangle is sent, and no GPU driver (or its
  // software stand-in, with its threads and shader cache) is started.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Ctrl-C and SIGTERM end the window's play by the signal, as they end the
  // terminal's (the shell sees 130 and 143): SDL is not to turn them into a
  // quit of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *error = Named("SDL_VIDEODRIVER") ? SDL_GetError()
                                      : "no graphical display (the one the environment names does not answer)";
    if (no_display) *no_display = true;
    SDL_Quit();
    return nullptr;
  }
  // Asked for, or the largest that fits the display with no frame; once
  // the window is there, the frame it has is known.
  SDL_Rect usable{0, 0, kWidth, Geometry{1, options.aspect}.height()};
  const bool fit = options.scale == 0 && SDL_GetDisplayUsableBounds(0, &usable) == 0;
  const Geometry g{fit ? std::min(FittingScale(usable.w, usable.h, options.aspect), 8) : std::max(options.scale, 1),
                   options.aspect};
  auto sdl = std::make_unique<Sdl>();
  sdl->window = SDL_CreateWindow("ripview", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, g.width(), g.height(),
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (sdl->window == nullptr) {
    *error = SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(sdl->window, kWidth, Geometry{1, options.aspect}.height());
  if (fit) FitToDisplay(sdl->window, usable, g);
  std::unique_ptr<Window> window(new Window(std::move(sdl), options));
  window->Relayout();
  if (window->sdl_->surface == nullptr) {
    *error = SDL_GetError();
    return nullptr;
  }
  return window;
}

Window::Window(std::unique_ptr<Sdl> sdl, const WindowOptions& options)
    : sdl_(std::move(sdl)), options_(options), pixels_(static_cast<std::size_t>(kWidth) * kHeight, 0) {}

Window::~Window() {
  waker_.reset();
  SDL_DestroyWindow(sdl_->window);
  SDL_Quit();
}

void Window::Relayout() {
  // A resize makes the old surface invalid, so it has to be fetched again before anything draws. A
  // null result is kept, and Show and Paint check for it.
  sdl_->surface = SDL_GetWindowSurface(sdl_->window);
  SDL_Surface* s = sdl_->surface;
  if (s == nullptr) return;
  layout_ = FitWindowLayout(s->w, s->h, options_.aspect);
  // The picture may have moved or shrunk, so its old pixels are cleared from what is now border.
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  for (int i = 0; i < 16; ++i) {
    // Mapped anew, since the new surface may have another pixel format.
    const Rgb c = MasterColor(palette_[static_cast<std::size_t>(i)]);
    colors_[static_cast<std::size_t>(i)] = SDL_MapRGB(s->format, c.r, c.g, c.b);
  }
  if (shown_) Paint(Rect{});
  SDL_UpdateWindowSurface(sdl_->window);
}

void Window::Show(const Screen& screen, const Rect& changed) {
  // The bounds are inclusive. The copy is made even without a surface, so that a later Relayout
  // can draw it.
  for (int y = changed.y0; y <= changed.y1; ++y)
    std::memcpy(&pixels_[static_cast<std::size_t>(y) * kWidth + changed.x0], screen.Row(y) + changed.x0,
                static_cast<std::size_t>(changed.x1 - changed.x0 + 1));
  // Has to be compared before palette_ is overwritten below.
  const bool recolour = !shown_ || screen.palette() != palette_;
  palette_ = screen.palette();
  shown_ = true;
  if (sdl_->surface == nullptr) return;
  if (recolour) {
    for (int i = 0; i < 16; ++i) {
      const Rgb c = MasterColor(palette_[static_cast<std::size_t>(i)]);
      colors_[static_cast<std::size_t>(i)] = SDL_MapRGB(sdl_->surface->format, c.r, c.g, c.b);
    }
  }
  // The framebuffer holds finished colours, not colour numbers, so a new palette changes pixels
  // outside `changed` as well.
  const Rect r = recolour ? Rect{} : changed;
  // Present uses the surface unchecked; Paint's true result is what vouches for it.
  if (Paint(r)) Present(r);
}

bool Window::Paint(const Rect& r) {
  SDL_Surface* s = sdl_->surface;
  if (s == nullptr) return false;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
  const Geometry& g = layout_.geometry;
  const int scale = g.scale;
  // The part of the picture inside the window: all of it but in a window
  // made smaller than the picture.
  const int right = std::min(r.x1, (s->w - layout_.x) / scale - 1);
  for (int y = r.y0; y <= r.y1 && right >= r.x0; ++y) {
    // With the 4:3 aspect the screen rows differ in height, so the count comes from the next row's
    // start.
    const int top = layout_.y + g.FirstRow(y), rows = g.FirstRow(y + 1) - g.FirstRow(y);
    if (top >= s->h) break;
    const std::uint8_t* from = &pixels_[static_cast<std::size_t>(y) * kWidth];
    auto* first = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(top) * s->pitch;
    const int x0 = layout_.x + r.x0 * scale, width = (right - r.x0 + 1) * scale;
    if (s->format->BytesPerPixel == 4) {
      auto* out = reinterpret_cast<std::uint32_t*>(first) + x0;
      for (int x = r.x0; x <= right; ++x, out += scale) std::fill_n(out, scale, colors_[from[x]]);
      // The first window row is filled pixel by pixel and the others are copied from it, stopping
      // at the window's bottom edge.
      for (int k = 1; k < rows && top + k < s->h; ++k)
        std::memcpy(first + static_cast<std::ptrdiff_t>(k) * s->pitch + x0 * 4, first + x0 * 4,
                    static_cast<std::size_t>(width) * 4);
    } else {
      // Framebuffers of other depths: each pixel a filled rectangle.
      for (int x = r.x0; x <= right; ++x) {
        SDL_Rect px{layout_.x + x * scale, top, scale, rows};
        SDL_FillRect(s, &px, colors_[from[x]]);
      }
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return true;
}

void Window::Present(const Rect& r) {
  const Geometry& g = layout_.geometry;
  // The height is taken up to the start of the row after y1, which takes in all the repeats of y1.
  SDL_Rect area{layout_.x + r.x0 * g.scale, layout_.y + g.FirstRow(r.y0), (r.x1 - r.x0 + 1) * g.scale,
                g.FirstRow(r.y1 + 1) - g.FirstRow(r.y0)};
  // Cut to the window, which may be smaller than the picture.
  area.w = std::min(area.w, sdl_->surface->w - area.x);
  area.h = std::min(area.h, sdl_->surface->h - area.y);
  if (area.w > 0 && area.h > 0) SDL_UpdateWindowSurfaceRects(sdl_->window, &area, 1);
}

void Window::SetStatus(const std::string& status) { SDL_SetWindowTitle(sdl_->window, ("ripview: " + status).c_str()); }

bool Window::WaitEvent(double seconds, void* event) {
  auto* e = static_cast<SDL_Event*>(event);
  if (seconds <= 0) return SDL_PollEvent(e) != 0;
  if (std::isinf(seconds) || seconds * 1000 >= INT_MAX) return SDL_WaitEvent(e) != 0;
  // Rounded up: a wait that ends early would only be waited again.
  return SDL_WaitEventTimeout(e, static_cast<int>(std::ceil(seconds * 1000))) != 0;
}

ViewEvent Window::Wait(double seconds, const Watched& line) {
  SDL_Event e;
  if (line.fd < 0) return WaitEvent(seconds, &e) ? Translate(&e) : ViewEvent{};
  // The waker's events left from the waits before say nothing now: the
  // descriptor is looked at anew, and no event comes out of its order.
  if (waker_) SDL_FlushEvent(waker_->type());
  // What the user did and the line, first without waiting at all. (Not
  // SDL_PollEvent: it says "none" at the mark its last pump left in the
  // queue, with events behind it.)
  SDL_PumpEvents();
  if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return Translate(&e);
  pollfd p{line.fd, line.events(), 0};
  if (::poll(&p, 1, 0) > 0) return ViewEvent{ViewEvent::Kind::kReady};
  if (seconds <= 0) return {};
  if (!waker_) {
    const Uint32 type = SDL_RegisterEvents(1);
    if (type == static_cast<Uint32>(-1)) return WaitEvent(std::min(seconds, 0.001), &e) ? Translate(&e) : ViewEvent{};
    waker_ = std::make_unique<Waker>(type);
  }
  waker_->Arm(line);
  const bool got = WaitEvent(seconds, &e);
  waker_->Disarm();
  if (!got) return {};
  return Translate(&e);
}

ViewEvent Window::Translate(const void* event) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(event);
  ViewEvent v;
  if (waker_ && e.type == waker_->type()) return ViewEvent{ViewEvent::Kind::kReady};
  switch (e.type) {
    case SDL_QUIT: v.kind = ViewEvent::Kind::kQuit; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Relayout();
        v.kind = ViewEvent::Kind::kResize;
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED && sdl_->surface != nullptr) {
        SDL_UpdateWindowSurface(sdl_->window);
      } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        v.kind = ViewEvent::Kind::kQuit;
      }
      break;
    case SDL_KEYDOWN:
      if (int key = KeyCode(e.key.keysym)) v = ViewEvent{ViewEvent::Kind::kKey, key};
      break;
    case SDL_TEXTINPUT:
      if (int key = TypedCp437(FirstCharacter(e.text.text)); key > 0) v = ViewEvent{ViewEvent::Kind::kKey, key};
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        button_down_ = down;
        const auto [x, y] = layout_.ScreenPixel(e.button.x, e.button.y);
        v = ViewEvent{down ? ViewEvent::Kind::kPress : ViewEvent::Kind::kRelease, 0, x, y};
      }
      break;
    case SDL_MOUSEMOTION:
      if (button_down_) {
        const auto [x, y] = layout_.ScreenPixel(e.motion.x, e.motion.y);
        v = ViewEvent{ViewEvent::Kind::kMotion, 0, x, y};
      }
      break;
    default: break;
  }
  return v;
}

void Window::ToggleFullScreen() {
  SDL_Window* w = sdl_->window;
  SDL_Rect& before = sdl_->before;
  if (before.w > 0) {
    SDL_SetWindowSize(w, before.w, before.h);
    SDL_SetWindowPosition(w, before.x, before.y);
    before.w = 0;
    return;
  }
  const bool full = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_Rect screen;
  if (!full && NoWindowManager(w) && SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w)), &screen) == 0) {
    // By hand: the window over the whole screen, which without a window
    // manager it gets as asked, and its size changes as it does.
    SDL_GetWindowPosition(w, &before.x, &before.y);
    SDL_GetWindowSize(w, &before.w, &before.h);
    SDL_SetWindowPosition(w, screen.x, screen.y);
    SDL_SetWindowSize(w, screen.w, screen.h);
    return;
  }
  SDL_SetWindowFullscreen(w, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

std::vector<std::uint8_t> Window::ReadBack(int* width, int* height) const {
  SDL_Surface* s = sdl_->surface;
  *width = s ? s->w : 0;
  *height = s ? s->h : 0;
  std::vector<std::uint8_t> rgb;
  // If locking fails the vector is empty although the size is already set.
  if (s == nullptr || (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)) return rgb;
  rgb.reserve(static_cast<std::size_t>(s->w) * s->h * 3);
  const int bpp = s->format->BytesPerPixel;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      std::uint32_t p = 0;
      // Pixels may have fewer than four bytes; the rest of p stays zero.
      std::memcpy(&p, row + x * bpp, static_cast<std::size_t>(bpp));
      std::uint8_t r, g, b;
      SDL_GetRGB(p, s->format, &r, &g, &b);
      rgb.push_back(r), rgb.push_back(g), rgb.push_back(b);
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return rgb;
}

}  // namespace glidebar::player
