// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ripplay/out_of_memory.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace glidebar::player {
namespace {

// Enough for the exception, what unwinding allocates and a message; more
// than the exception's own emergency pool, which is empty when memory was
// already short as the program started.
constexpr std::size_t kRoom = std::size_t{256} << 10;

thread_local void* room = nullptr;

// operator new's last resort: the room given back, then the failure
// thrown, as with no handler, but now with memory to throw it.
void GiveBackRoom() {
  std::free(room);
  room = nullptr;
  throw std::bad_alloc();
}

}  // namespace

RoomForOutOfMemory::RoomForOutOfMemory() : owned_(room == nullptr) {
  if (owned_) room = std::malloc(kRoom);
  kept_ = room != nullptr;
  std::set_new_handler(GiveBackRoom);
}

RoomForOutOfMemory::~RoomForOutOfMemory() {
  if (!owned_) return;
  std::free(room);
  room = nullptr;
}

}  // namespace glidebar::player
