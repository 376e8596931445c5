// SPDX-License-Identifier: GPL-3.0-or-later
// The capture of a call: every byte the board sent, unchanged, written as
// it arrives, so that what a session ended by a signal had shown is kept.
// A capture is a script like any other: ripplay draws it, ripview plays it.
#ifndef GLIDEBAR_PLAYER_LINE_CAPTURE_H_
#define GLIDEBAR_PLAYER_LINE_CAPTURE_H_

#include <memory>
#include <string>
#include <string_view>

namespace glidebar::player {

class Capture {
 public:
  // Creates (or, with `replace`, empties) the file `path`; nullptr with the
  // reason in `error` when it cannot be written or, without `replace`, is
  // there already.
  static std::unique_ptr<Capture> Open(const std::string& path, std::string* error, bool replace = true);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  // Appends bytes; false once a write has failed (error() says why), after
  // which nothing more is written.
  bool Write(std::string_view bytes);
  const std::string& error() const { return error_; }

 private:
  explicit Capture(int fd) : fd_(fd) {}
  int fd_;
  std::string error_;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_LINE_CAPTURE_H_
