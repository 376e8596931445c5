// SPDX-License-Identifier: GPL-3.0-or-later
// What the names on ripplay's command line refer to, settled before any
// file is opened for writing: which file an output lands in, how it is
// written, and whether two names are one file.
#ifndef GLIDEBAR_PLAYER_FILES_OUTPUT_TARGET_H_
#define GLIDEBAR_PLAYER_FILES_OUTPUT_TARGET_H_

#include <sys/types.h>

#include <optional>
#include <string>

namespace glidebar::player {

// One file, whether or not it exists yet: an existing file by its device
// and inode, a new one by its folder's and its name in it.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;  // "" for an existing file
  bool char_device = false;
  bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino && name == o.name; }
};

// The file behind an open descriptor; nullopt when it is not open.
std::optional<FileId> IdOfDescriptor(int fd);

// Where an output goes.
struct OutputTarget {
  std::string name;  // as given, for messages
  // The file replaced when the output is complete (a symbolic link's
  // target, so the link stays); "" when written in place.
  std::string path;
  // Written in place: standard output or error (fd 1 or 2), or a device
  // or pipe opened at `name` (fd -1). Such outputs have nothing to rename.
  bool in_place = false;
  int fd = -1;
  // The permissions of the file replaced; -1 when there is none.
  int mode = -1;
  FileId id;
  // A new file only: the commit fails, and leaves alone what is there, when
  // a file of its name has come since the name was settled.
  bool new_only = false;
};

// Settles where the output named `name` goes ("-" is standard output); on
// failure (no such folder, a folder named, ...) nullopt and `error` says why.
std::optional<OutputTarget> ResolveOutput(const std::string& name, std::string* error);

// True when writing to both would lose or mix what one of them holds:
// one file, unless it is a character device such as /dev/null.
bool Clash(const FileId& a, const FileId& b);

}  // namespace glidebar::player

#endif  // GLIDEBAR_PLAYER_FILES_OUTPUT_TARGET_H_
