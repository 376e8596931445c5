// SPDX-License-Identifier: GPL-3.0-or-later
// File names: named devices, the canonical full names of disk files, and
// how a canonical name is found on this host.
//
// Inside the tool a disk file is known by its canonical full name, a drive,
// a colon and a backslash path in upper case with eight-plus-three parts
// ("C:\work\OUT.RIP"). Drive C is the host's root, its current directory the
// process's working directory (with backslashes); other drives do not exist.
#ifndef GLIDEBAR_RUNTIME_NAMES_H_
#define GLIDEBAR_RUNTIME_NAMES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "glidebar/runtime/os.h"

namespace glidebar::runtime {

inline constexpr char kCurrentDrive = 'C';
inline constexpr std::size_t kFullNameLimit = 129;

// The device code of a named device ("KYBD:", "scrn:opts"), or nothing for a
// disk name. The name needs five or more characters, the fifth a colon.
std::optional<std::int8_t> DeviceCode(std::string_view name);

// True when two names are equal without regard to the case of A to Z.
bool EqualNoCase(std::string_view a, std::string_view b);

// The working directory as the tool shows it: "/work/main" is "work\main",
// the root is empty.
std::string DosDirectory(std::string_view host_directory);

// A canonical full name, or the error that refuses the name: 64 "Bad file
// name", or 68 "Device unavailable" for a relative name on a drive other
// than C or when the current directory cannot be told (`dos_directory` is
// nothing).
struct CanonicalResult {
  std::string full_name;
  std::uint16_t error = 0;
};
CanonicalResult CanonicalName(std::string_view name, std::optional<std::string_view> dos_directory);

// True when two canonical names name the same file; a slash and a backslash
// separate parts alike.
bool SameFullName(std::string_view a, std::string_view b);

// How a name is used: a file that is read (or run), or one that is written.
enum class NameUse { kRead, kWrite };

// The host path of a canonical name. Each part that names no entry as it
// stands is matched without regard to case among its directory's entries
// (an exact match wins, candidates in name order), then, for a directory
// or a file that is read, against their eight-plus-three forms when
// exactly one entry has that form. The file written is never found by its
// short form, so a short name never overwrites a long-named file. A part
// with no match keeps the tool's name.
// `mapped` is false for a drive other than C; `directory_missing` tells that
// a directory on the path does not exist; `host_error` is the errno of a
// directory that could not be listed (which ends the lookup).
struct HostPath {
  std::string path;
  bool mapped = true;
  bool directory_missing = false;
  int host_error = 0;
};
HostPath ToHostPath(Os& os, std::string_view full_name, NameUse use = NameUse::kRead);

// The host path of a path typed on this host (slashes, any case), each part
// resolved as ToHostPath does; a relative path starts at `base`.
HostPath ResolveHostParts(Os& os, std::string_view path, std::string_view base, NameUse use = NameUse::kRead);

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_NAMES_H_
