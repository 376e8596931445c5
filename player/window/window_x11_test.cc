// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a real X server with no window manager (Xvfb at the size
// of a common monitor): by default as large a whole scale as the screen
// takes, and full screen on and off, with the screen showing all the
// window draws each time. Skipped where Xvfb or ImageMagick's import is
// missing.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "player/window/window.h"
#include "tests/play.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::TempDir;
using testing::RgbPicture;

// An X server of its own, 1920 x 1080, on the display number it picks;
// killed (by its id) at the end.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1920x1080x24",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The whole X screen, through ImageMagick's import.
RgbPicture Root(const std::string& display, const TempDir& dir) {
  glidebar::testing::ToolOptions o;
  o.env = {"DISPLAY=" + display, glidebar::testing::PathEntry()};
  if (glidebar::testing::RunProgram("/usr/bin/import", {"-window", "root", dir / "root.png"}, o).status != 0) return {};
  return testing::ReadPng(dir / "root.png");
}

// The screen holds what the window drew, all of it, at the window's place.
bool ScreenShowsTheWindow(const Window& window, SDL_Window* sdl_window, const std::string& display, const TempDir& dir,
                          std::string* why) {
  RgbPicture drawn;
  drawn.rgb = window.ReadBack(&drawn.width, &drawn.height);
  int x = 0, y = 0;
  SDL_GetWindowPosition(sdl_window, &x, &y);
  const RgbPicture root = Root(display, dir);
  if (root.width == 0) {
    *why = "no screenshot";
    return false;
  }
  if (x < 0 || y < 0 || x + drawn.width > root.width || y + drawn.height > root.height) {
    *why = "the window is off the screen";
    return false;
  }
  int differ = 0;
  for (int row = 0; row < drawn.height; ++row) {
    const auto* a = &root.rgb[(static_cast<std::size_t>(y + row) * root.width + x) * 3];
    const auto* b = &drawn.rgb[static_cast<std::size_t>(row) * drawn.width * 3];
    for (int i = 0; i < drawn.width * 3; ++i) differ += a[i] != b[i];
  }
  *why = std::to_string(differ) + " bytes of the window's " + std::to_string(drawn.width) + " x " +
         std::to_string(drawn.height) + " differ on the screen";
  return differ == 0;
}

// Events until the window's size has changed and no more come.
void Settle(Window& window) {
  bool resized = false;
  for (int i = 0; i < 100; ++i) {
    const ViewEvent e = window.Wait(0.02);
    if (e.kind == ViewEvent::Kind::kResize) resized = true;
    if (resized && e.kind == ViewEvent::Kind::kNone) break;
  }
}

TEST(WindowOnX, TheLargestScaleThatFitsAndFullScreenWithoutAWindowManager) {
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/import"})
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed";
  Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  TempDir dir;
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::unsetenv("SDL_VIDEODRIVER");
  ::unsetenv("WAYLAND_DISPLAY");
  // No session bus: without one named, libdbus would start one for the
  // display (and keep what it read of it to the end).
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  Screen screen;
  screen.FillRect(Rect{}, Tile::Solid(1));
  screen.FillRect(Rect{0, 0, 639, 0}, Tile::Solid(14));      // the top row
  screen.FillRect(Rect{0, 349, 639, 349}, Tile::Solid(12));  // the bottom row
  screen.FillRect(Rect{600, 300, 639, 349}, Tile::Solid(15));

  struct Case {
    int scale;  // asked for; 0 for the default
    int want;   // the scale the window opens at
  };
  // 1920 x 1050 fits 1920 x 1080, with no frame to leave room for.
  for (const Case& c : {Case{0, 3}, Case{2, 2}}) {
    std::string error;
    std::unique_ptr<Window> window = Window::Open({c.scale, false}, &error);
    ASSERT_NE(window, nullptr) << error;
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    SDL_Window* sdl_window = nullptr;
    for (Uint32 id = 1; id < 1000 && sdl_window == nullptr; ++id) sdl_window = SDL_GetWindowFromID(id);
    ASSERT_NE(sdl_window, nullptr);
    window->Show(screen, Rect{});
    window->Wait(0.1);
    EXPECT_EQ(window->layout().geometry.scale, c.want) << "scale " << c.scale;
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl_window, &w, &h);
    EXPECT_EQ(w, kWidth * c.want);
    EXPECT_EQ(h, kHeight * c.want);
    std::string why;
    EXPECT_TRUE(ScreenShowsTheWindow(*window, sdl_window, x.display(), dir, &why))
        << "scale " << c.scale << ": " << why;
    if (c.scale != 2) continue;

    // Full screen: the whole screen, the picture at 3x in its middle; and
    // back to the window as it was.
    window->ToggleFullScreen();
    Settle(*window);
    SDL_GetWindowSize(sdl_window, &w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(window->layout().geometry.scale, 3);
    EXPECT_TRUE(ScreenShowsTheWindow(*window, sdl_window, x.display(), dir, &why)) << "full screen: " << why;
    window->ToggleFullScreen();
    Settle(*window);
    EXPECT_EQ(window->layout().geometry.scale, 2);
    EXPECT_TRUE(ScreenShowsTheWindow(*window, sdl_window, x.display(), dir, &why)) << "back: " << why;
  }
}

}  // namespace
}  // namespace glidebar::player
