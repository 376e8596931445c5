// SPDX-License-Identifier: GPL-3.0-or-later
// Writing an output so that no file is ever half-written or lost: the
// bytes go to a temporary file beside the target, which replaces the target
// only once it is complete. Until then a failure, or an interrupt (SIGINT,
// SIGTERM, SIGHUP, SIGPIPE), removes the temporary file and leaves the
// target as it was. Outputs written in place (standard output, a device)
// have nothing to rename and are written directly.
#ifndef GLIDEBAR_PLAYER_FILES_OUTPUT_FILE_H_
#define GLIDEBAR_PLAYER_FILES_OUTPUT_FILE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "player/files/output_target.h"

namespace glidebar::player {

// Makes the interrupts above remove every temporary file still open before
// they end the process as they would have; signals ignored at start stay
// ignored. A file grown past its size limit fails its write instead of
// ending the process. Call once, before any OutputFile is opened.
void RemoveTemporariesOnSignals();

class OutputFile {
 public:
  // Opens the file the output is written to; nullptr, with the reason in
  // `error`, when it cannot be made.
  static std::unique_ptr<OutputFile> Open(const OutputTarget& target, std::string* error);
  // An output not committed is thrown away: its temporary file removed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Buffers bytes for the file; false once any write has failed.
  bool Write(const void* data, std::size_t size);
  // Writes out what is buffered, makes it durable and puts the file in the
  // target's place; false (the target untouched) on any failure.
  bool Commit();
  // Why a write or the commit failed; "" while all is well.
  const std::string& error() const { return error_; }
  const OutputTarget& target() const { return target_; }

 private:
  OutputFile(const OutputTarget& target, int fd, std::string temp, int slot);
  bool Flush();
  void Fail(int err);
  void Discard();

  OutputTarget target_;
  int fd_;
  std::string temp_;  // "" when written in place
  int slot_;          // its place among the files removed on a signal
  std::vector<unsigned char> buffer_;
  std::string error_;
  bool done_ = false;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_FILES_OUTPUT_FILE_H_
