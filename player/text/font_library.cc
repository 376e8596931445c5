// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/text/font_library.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "player/files/folder.h"
#include "player/text/hershey_fonts.h"

namespace glidebar::player {
namespace {

// A header size and a data size are 16-bit: nothing past this is font.
constexpr std::size_t kMostUsefulBytes = 2 * 0x10000;

// The order is the numbering: font n is entry n - 1, so font 1 is TRIP.CHR and font 10 BOLD.CHR.
constexpr std::string_view kFiles[kStrokeFonts] = {"TRIP.CHR", "LITT.CHR", "SANS.CHR", "GOTH.CHR", "SCRI.CHR",
                                                   "SIMP.CHR", "TSCR.CHR", "LCOM.CHR", "EURO.CHR", "BOLD.CHR"};

// The first kMostUsefulBytes of a file, or nothing when it cannot be read.
std::optional<std::string> ReadHead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(kMostUsefulBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets the end and fail bits but not the bad bit, so only the bad
  // bit counts as a failed read. An empty file therefore comes back as an empty string, not as
  // nothing.
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

std::string_view StrokeFontFile(int font) {
  return font >= 1 && font <= kStrokeFonts ? kFiles[font - 1] : std::string_view();
}

std::vector<std::string> FontFolders(const std::string& option_dir, const char* env_dir,
                                     const std::string& installed_dir, const char* home) {
  // An option or environment folder replaces the whole search; only without both are the installed
  // and home folders tried, one after the other.
  if (!option_dir.empty()) return {option_dir};
  if (env_dir != nullptr && *env_dir != '\0') return {env_dir};
  std::vector<std::string> folders;
  if (!installed_dir.empty()) folders.push_back(installed_dir);
  if (home != nullptr && *home != '\0') folders.push_back(JoinPath(home, ".local/share/ripplay/fonts"));
  return folders;
}

std::vector<std::string> FontFolders(const std::string& option_dir, const std::string& installed_dir) {
  return FontFolders(option_dir, std::getenv("RIPPLAY_FONTS"), installed_dir, std::getenv("HOME"));
}

std::string InstalledFontsDir(const char* argv0) {
  std::string exe;
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink writes no terminating zero, so the length comes from n. A result that fills the
  // buffer may be cut short and counts as a failure, which leaves argv0 to try.
  if (n > 0 && static_cast<std::size_t>(n) < sizeof buffer) exe.assign(buffer, static_cast<std::size_t>(n));
  else if (argv0 != nullptr && std::string_view(argv0).find('/') != std::string_view::npos) exe = argv0;
  // The slash is kept and the program's name cut: /usr/bin/ripplay becomes
  // /usr/bin/../share/ripplay/fonts, then /usr/share/ripplay/fonts.
  const std::size_t slash = exe.find_last_of('/');
  if (slash == std::string::npos) return "";
  // <prefix>/bin/ripplay -> <prefix>/share/ripplay/fonts, said the short
  // way since warnings show it.
  return std::filesystem::path(exe.substr(0, slash + 1) + "../share/ripplay/fonts").lexically_normal().string();
}

std::string MissingFontsWarning(const std::vector<std::string>& fonts, const std::vector<std::string>& folders) {
  std::string names, where;
  for (const std::string& font : fonts) names += (names.empty() ? "" : ", ") + font;
  for (const std::string& folder : folders) where += (where.empty() ? "" : ", ") + folder;
  const bool one = fonts.size() == 1;
  return std::string(one ? "stroked font " : "stroked fonts ") + names + " not found " +
         (where.empty() ? "(no font folder: give --fonts DIR or set RIPPLAY_FONTS)" : "in " + where) +
         (one ? "; drawing it with the built-in Hershey font" : "; drawing them with the built-in Hershey fonts");
}

FontLibrary::FontLibrary(std::vector<std::string> folders, Warn warn)
    : folders_(std::move(folders)), warn_(std::move(warn)) {}

const StrokeFont* FontLibrary::Get(int font) const {
  if (font < 1 || font > kStrokeFonts) return nullptr;
  // The slot is filled once and never replaced, so a pointer handed out stays good while the
  // library stays in place. Slot 0 is unused, since fonts count from 1.
  if (!fonts_[font]) fonts_[font] = Load(font);
  return &*fonts_[font];
}

StrokeFont FontLibrary::Load(int font) const {
  const std::string_view name = StrokeFontFile(font);
  std::string path;
  for (const std::string& folder : folders_) {
    path = FindInFolder(folder, name);
    // The first folder that has the name settles it: if that file turns out broken, later folders
    // are not tried.
    if (!path.empty()) break;
  }
  if (path.empty()) {
    // Get keeps the built-in font returned here, so Load runs once for a font and its name cannot
    // enter the list twice.
    missing_.emplace_back(name);
    return HersheyFont(font);
  }
  // This reason stands when the file cannot be read at all; Parse gets the string to put its own
  // reason in.
  std::string reason = "cannot be read";
  if (std::optional<std::string> bytes = ReadHead(path)) {
    if (std::optional<StrokeFont> loaded = StrokeFont::Parse(*bytes, &reason)) return std::move(*loaded);
  }
  // The receiver may be empty, and calling an empty std::function throws.
  if (warn_)
    warn_(kFontRefused, "font " + path + " refused (" + reason + "); drawing it with the built-in Hershey font");
  return HersheyFont(font);
}

}  // namespace glidebar::player
