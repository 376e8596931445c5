// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/view/snapshot.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "player/files/output_file.h"
#include "player/files/output_target.h"
#include "player/picture/png_writer.h"

namespace glidebar::player {
namespace {

// Enough names for any folder a user keeps snapshots in.
constexpr int kMaxTries = 10000;

// A name is taken by anything there, a link to nothing included; errno
// tells a name free (ENOENT) from a folder that cannot be looked in.
bool Taken(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0;
}

}  // namespace

std::string SnapshotName(const std::string& script, int n) {
  std::string stem = "ripview", ext = "png";
  if (script != "-") {
    const std::size_t slash = script.find_last_of('/');
    const std::size_t dot = script.find_last_of('.');
    const bool has_ext =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < script.size();
    stem = has_ext ? script.substr(0, dot) : script;
    if (has_ext && std::isupper(static_cast<unsigned char>(script[dot + 1]))) ext = "PNG";
  }
  return stem + (n == 0 ? "" : "-" + std::to_string(n)) + "." + ext;
}

std::string SaveSnapshot(const Screen& screen, Geometry geometry, const std::vector<PictureText>& texts,
                         const std::string& script, std::string* error) {
  for (int n = 0; n < kMaxTries; ++n) {
    const std::string name = SnapshotName(script, n);
    if (Taken(name)) continue;
    if (errno != ENOENT) {
      *error = std::strerror(errno);
      return "";
    }
    std::optional<OutputTarget> target = ResolveOutput(name, error);
    if (!target) return "";
    target->new_only = true;
    std::unique_ptr<OutputFile> out = OutputFile::Open(*target, error);
    if (!out) return "";
    if (!WritePng(*out, screen, geometry, texts, error)) return "";
    if (out->Commit()) return name;
    // A file of the name came meanwhile: the next name.
    if (!Taken(name)) {
      *error = out->error();
      return "";
    }
  }
  *error = "every name for it is taken";
  return "";
}

}  // namespace glidebar::player
