// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/names.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "glidebar/runtime/file_channel.h"
#include "glidebar/runtime/messages.h"

namespace glidebar::runtime {
namespace {

// Turns names as typed into canonical full names in eight-plus-three form, and turns those back
// into paths on the host. CanonicalName splits a name into parts, adds the current directory when
// the name is relative, folds dots, then checks and shapes the typed parts. ToHostPath takes such
// a full name and has ResolveHostParts walk it one part at a time, listing a directory when the
// exact spelling is not there. Since shaping can shorten a name, MatchEntry applies the same
// shaping to host entries to find the file again. Case folding covers ASCII letters only.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// One part of a path and the separator typed before it.
struct Part {
  // Kept as typed, so a canonical name can mix '/' and '\'; SameFullName allows for that.
  char separator;
  std::string text;
  bool appended;  // typed by the user, not taken from the current directory
};

// Taking the byte as unsigned matters: as a negative char, a byte of 0x80 or above would fall
// under 0x20 and be refused.
bool IsRefusedCharacter(unsigned char c) {
  static constexpr std::string_view kRefused = "\"+,:;<=>[]|";
  return c < 0x20 || kRefused.find(static_cast<char>(c)) != std::string_view::npos;
}

// Applies the eight-plus-three rule to one typed part; false refuses it.
bool ShapePart(std::string& part) {
  // "LONGFILENAME" becomes "LONGFILE.NAM" and "README.HTML" becomes "README.HTM". The argument is
  // left as it was when the part is refused.
  std::string shaped;
  std::size_t name_chars = 0;
  std::size_t ext_chars = 0;
  bool in_extension = false;
  for (char c : part) {
    if (c == '.') {
      // Also refuses a long name with an extension: in "LONGFILENAME.TXT" the ninth character has
      // already opened the extension when the dot arrives.
      if (in_extension) return false;
      in_extension = true;
      shaped += '.';
      continue;
    }
    if (!in_extension) {
      // The ninth character supplies a dot of its own and falls through to become the first
      // character of the extension.
      if (name_chars == 8) {
        in_extension = true;
        shaped += '.';
      } else {
        ++name_chars;
        shaped += c;
        continue;
      }
    }
    if (ext_chars < 3) shaped += c;
    ++ext_chars;
  }
  part = std::move(shaped);
  return true;
}

// Removes "." and ".." parts; false when a part of dots is refused.
bool FoldDots(std::vector<Part>& parts) {
  // Works as a stack: "\A\B\..\C" pushes A and B, drops B and ends as A, C.
  std::vector<Part> kept;
  for (Part& p : parts) {
    if (p.text == ".") continue;
    if (p.text == "..") {
      // There is nothing left to go up from, so climbing above the root is an error.
      if (kept.empty()) return false;
      kept.pop_back();
      continue;
    }
    // "...", ".x" and "..x" are refused; the working directory may hold them.
    if (p.appended && !p.text.empty() && p.text[0] == '.') return false;
    kept.push_back(std::move(p));
  }
  parts = std::move(kept);
  return true;
}

std::vector<Part> SplitParts(std::string_view path, bool appended) {
  std::vector<Part> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    // The first character is taken as a separator unchecked, so a nonempty path must begin with
    // one. "\A/B" gives A after '\' and B after '/'; a trailing separator gives a last part with
    // empty text.
    char sep = path[i++];
    std::size_t end = i;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    parts.push_back(Part{sep, std::string(path.substr(i, end - i)), appended});
    i = end;
  }
  return parts;
}

// The eight-plus-three form of a host entry's name, or "" when the rules
// would refuse it.
std::string ShortForm(std::string_view entry) {
  std::string part;
  for (char c : entry) part += Upper(c);
  if (!ShapePart(part)) return {};
  return part;
}

// The entry that a part names: without regard to case, else (when
// `by_short_form`) the one entry whose eight-plus-three form it is, so a
// long host name is found by the name the tool made of it. Candidates are
// taken in name order; two entries of one short form match neither.
std::string MatchEntry(std::vector<std::string> entries, std::string_view part, bool by_short_form) {
  // Sorting makes the choice independent of the host's listing order when two entries differ only
  // in case.
  std::sort(entries.begin(), entries.end());
  for (const std::string& entry : entries) {
    if (EqualNoCase(entry, part)) return entry;
  }
  if (!by_short_form) return {};
  std::string wanted;
  for (char c : part) wanted += Upper(c);
  std::string found;
  for (const std::string& entry : entries) {
    if (ShortForm(entry) != wanted) continue;
    // "longfilename1" and "longfilename2" both shorten to "LONGFILE.NAM", so neither is chosen.
    if (!found.empty()) return {};
    found = entry;
  }
  return found;
}

// The refused characters, and the wildcards of a last part, looked for in
// a part as typed, before the eight-plus-three rule drops any of it.
bool HasRefusedCharacter(std::string_view text, bool last_part) {
  for (unsigned char c : text) {
    if (IsRefusedCharacter(c)) return true;
    if ((c == '*' || c == '?') && last_part) return true;
  }
  return false;
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::optional<std::int8_t> DeviceCode(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::int8_t>, 9> kDevices = {{{"KYBD", device::kKybd},
                                                                                        {"SCRN", device::kScrn},
                                                                                        {"CONS", device::kCons},
                                                                                        {"COM1", device::kCom1},
                                                                                        {"COM2", device::kCom2},
                                                                                        {"LPT1", device::kLpt1},
                                                                                        {"LPT2", device::kLpt2},
                                                                                        {"LPT3", device::kLpt3},
                                                                                        {"PIPE", device::kPipe}}};
  // The size test guards the read of name[4]. The colon is required and text may follow it:
  // "COM1:X" is a device, "LPT1" alone is not.
  if (name.size() < 5 || name[4] != ':') return std::nullopt;
  for (const auto& [dev, code] : kDevices) {
    if (EqualNoCase(name.substr(0, 4), dev)) return code;
  }
  return std::nullopt;
}

// "/work/sub/" becomes "work\sub" and the root becomes an empty string; CanonicalName puts the
// leading separator back.
std::string DosDirectory(std::string_view host_directory) {
  std::string dir;
  for (char c : host_directory) dir += (c == '/') ? '\\' : c;
  while (!dir.empty() && dir.front() == '\\') dir.erase(0, 1);
  while (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return dir;
}

CanonicalResult CanonicalName(std::string_view name, std::optional<std::string_view> dos_directory) {
  char drive = kCurrentDrive;
  if (name.size() >= 2 && name[1] == ':') {
    drive = Upper(name[0]);
    name.remove_prefix(2);
  }
  std::vector<Part> parts;
  if (name.empty() || !IsSeparator(name[0])) {
    // A relative name can be completed only on the current drive and with a known directory.
    if (drive != kCurrentDrive || !dos_directory) return {"", err::kDeviceUnavailable};
    std::string dir = "\\";
    dir += *dos_directory;
    // For the root, splitting "\" would give an empty part and so a doubled separator in the full
    // name.
    parts = SplitParts(dir == "\\" ? std::string_view() : std::string_view(dir), false);
    // The added separator meets SplitParts' need for a leading one. An empty name becomes a single
    // empty part, which is refused below.
    std::string typed = "\\";
    typed += name;
    for (Part& p : SplitParts(typed, true)) parts.push_back(std::move(p));
  } else {
    parts = SplitParts(name, true);
  }
  for (Part& p : parts) {
    // Parts from the current directory keep the host's own case and length; only typed ones are
    // folded and shaped.
    if (!p.appended) continue;
    for (char& c : p.text) c = Upper(c);
  }
  // Must come before shaping, which would refuse ".." for its second dot.
  if (!FoldDots(parts)) return {"", err::kBadFileName};
  // A name ending in a separator names a directory, not a file.
  if (!parts.empty() && parts.back().appended && parts.back().text.empty()) return {"", err::kBadFileName};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Part& p = parts[i];
    if (!p.appended) continue;
    if (HasRefusedCharacter(p.text, i + 1 == parts.size())) return {"", err::kBadFileName};
    if (!ShapePart(p.text)) return {"", err::kBadFileName};
  }
  // The braces build a string of two characters; parentheses would ask for a repeat count.
  std::string full{drive, ':'};
  for (const Part& p : parts) {
    full += p.separator;
    full += p.text;
  }
  // Happens when dots cancel everything, as in "\A\..", and leaves the root of the drive.
  if (parts.empty()) full += '\\';
  if (full.size() > kFullNameLimit) return {"", err::kBadFileName};
  return {full, 0};
}

// Case counts here, because CanonicalName has already upper-cased what was typed.
bool SameFullName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i] || (IsSeparator(a[i]) && IsSeparator(b[i]))) continue;
    return false;
  }
  return true;
}

HostPath ResolveHostParts(Os& os, std::string_view path, std::string_view base, NameUse use) {
  HostPath host;
  std::string dir = (!path.empty() && path[0] == '/') ? "" : std::string(base);
  // Each part brings its own '/', so the root is held as an empty string to avoid "//".
  if (dir == "/") dir.clear();
  std::vector<std::string> entries;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    // After the last part this passes path.size(), which ends the loop.
    i = end + 1;
    if (part.empty()) continue;
    // Trailing slashes do not count: in "a/b//" the last part is still b.
    const bool last = path.find_first_not_of('/', i) == std::string_view::npos;
    std::string candidate = dir + "/" + std::string(part);
    if (part != "." && part != ".." && !os.Exists(candidate)) {
      SysResult listed = os.ListDirectory(dir.empty() ? "/" : dir, entries);
      // A directory that is not there is no failure at this point: the part keeps its typed
      // spelling and the walk goes on.
      if (!listed.ok() && listed.error != ENOENT && listed.error != ENOTDIR) {
        host.host_error = listed.error;
        return host;
      }
      // When writing, the last part may match only by ignoring case, so writing LONGFILE.NAM does
      // not land on an existing "longfilename".
      std::string match = MatchEntry(std::move(entries), part, !(last && use == NameUse::kWrite));
      if (!match.empty()) candidate = dir + "/" + match;
    }
    dir = std::move(candidate);
  }
  host.path = dir.empty() ? "/" : dir;
  return host;
}

HostPath ToHostPath(Os& os, std::string_view full_name, NameUse use) {
  HostPath host;
  // A name on another drive has no place on the host; it comes back unmapped, with no host error.
  if (full_name.size() < 2 || Upper(full_name[0]) != kCurrentDrive || full_name[1] != ':') {
    host.mapped = false;
    return host;
  }
  std::string path;
  for (char c : full_name.substr(2)) path += IsSeparator(c) ? '/' : c;
  host = ResolveHostParts(os, path, "/", use);
  if (host.host_error != 0) return host;
  std::size_t slash = host.path.find_last_of('/');
  // For a file directly under the root the cut would give an empty string, so the root is named
  // outright.
  std::string parent = slash == 0 ? "/" : host.path.substr(0, slash);
  host.directory_missing = !os.IsDirectory(parent);
  return host;
}

}  // namespace glidebar::runtime
