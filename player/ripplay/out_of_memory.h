// SPDX-License-Identifier: GPL-3.0-or-later
// Running out of memory, reported rather than aborted on: while a script
// is played, some room is kept aside for it, and the first allocation that
// fails gives it back and throws std::bad_alloc, so that the exception, the
// unwinding and the message have the memory they need.
#ifndef GLIDEBAR_PLAYER_CLI_OUT_OF_MEMORY_H_
#define GLIDEBAR_PLAYER_CLI_OUT_OF_MEMORY_H_

namespace glidebar::player {

// The room of the thread that makes it, for as long as it lives; one made
// while the thread has room already leaves that room to its maker.
class RoomForOutOfMemory {
 public:
  RoomForOutOfMemory();
  ~RoomForOutOfMemory();
  RoomForOutOfMemory(const RoomForOutOfMemory&) = delete;
  RoomForOutOfMemory& operator=(const RoomForOutOfMemory&) = delete;

  // False when there was no room to keep: memory has run out already.
  bool kept() const { return kept_; }

 private:
  bool owned_;
  bool kept_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_CLI_OUT_OF_MEMORY_H_
