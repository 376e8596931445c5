// SPDX-License-Identifier: GPL-3.0-or-later
// A script's file, open for reading: a named file or standard input ("-"),
// read in pieces as it arrives.
#ifndef GLIDEBAR_PLAYER_RIP_SCRIPT_FILE_H_
#define GLIDEBAR_PLAYER_RIP_SCRIPT_FILE_H_

#include <cstddef>
#include <string>

#include "player/files/output_target.h"

namespace glidebar::player {

class ScriptFile {
 public:
  ScriptFile() = default;
  ~ScriptFile();
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  // Opens it ("-" is standard input); false with the reason in `error`.
  bool Open(const std::string& name, std::string* error);
  // Up to `size` bytes; 0 at the end, -1 on an error (errno says which).
  long Read(char* buf, std::size_t size);
  // The file, to keep outputs from being written over it.
  const FileId& id() const { return id_; }
  // Its size in bytes, 0 when not known (a pipe).
  long size() const { return size_; }

 private:
  int fd_ = -1;
  FileId id_;
  long size_ = 0;
};

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_RIP_SCRIPT_FILE_H_
