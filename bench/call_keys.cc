// SPDX-License-Identifier: GPL-3.0-or-later
// A key's way to the line in a call in ripview's window: the call played
// on a Window (on the display SDL opens: an X server, or SDL's offscreen
// driver) with the board at the other end of a socket pair; a thread puts
// a key in SDL's queue, as the display server's key does, and times it
// until its byte is read at the board's end. Prints SDL's video driver,
// the median and the 90th percentile in ms.
//
//   call_keys [KEYS]
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "player/line/connection.h"
#include "player/view/call_play.h"
#include "player/window/window.h"

namespace {

using namespace glidebar::player;
using Steady = std::chrono::steady_clock;

class PairLine : public Connection {
 public:
  explicit PairLine(int fd) : Connection(fd) { ::fcntl(fd, F_SETFL, O_NONBLOCK); }
};

void PushKey(SDL_Keycode key, Uint16 mod) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  const int keys = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  std::string error;
  std::unique_ptr<Window> window = Window::Open(WindowOptions{1, false}, &error);
  if (!window) {
    std::fprintf(stderr, "call_keys: %s\n", error.c_str());
    return 1;
  }
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 1;
  PairLine line(fds[0]);
  CallOptions options;
  options.play.baud = 0;
  options.board = "bench";
  options.once = true;
  std::vector<double> delays;
  std::thread user([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < keys; ++i) {
      const Steady::time_point typed = Steady::now();
      PushKey(SDLK_RETURN, 0);  // CR on the line
      pollfd p{fds[1], POLLIN, 0};
      char got = 0;
      if (::poll(&p, 1, 2000) != 1 || ::read(fds[1], &got, 1) != 1) break;
      delays.push_back(std::chrono::duration<double, std::milli>(Steady::now() - typed).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(13));
    }
    ::shutdown(fds[1], SHUT_WR);  // the board hangs up: the call ends
  });
  CallPlay(*window, SteadyClock(), options).Run(line);
  user.join();
  ::close(fds[1]);
  if (delays.empty()) return 1;
  std::printf("%s %.3f %.3f\n", SDL_GetCurrentVideoDriver(), Percentile(delays, 0.5), Percentile(delays, 0.9));
  return 0;
}
