/*
 * Plays one script without a display and leaves its frames as a GIF and its last screen as a PNG.
 * RunScript opens the script, settles where the outputs go and opens them before the first byte is
 * played, so a bad name or a clash ends the run early. It then feeds the bytes in chunks to a
 * Player, which works on the Terminal and has a sink for the frames. The outputs are committed
 * only once the whole script has been read and the wanted pictures were written without error.
 */
#include "player/run_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "player/gif_writer.h"
#include "player/output_file.h"
#include "player/player.h"
#include "player/png_writer.h"
#include "player/progress.h"
#include "player/terminal.h"

namespace glidebar::player {
namespace {

constexpr std::size_t kChunk = 1 << 14;
// A script with no RIP command in this much of its start is likely
// something else.
constexpr std::size_t kSniff = 4096;

// Used when no GIF is wanted: the Player needs a sink all the same, and must still run to bring
// the terminal to its last screen and to count the frames.
struct Discard : FrameSink {
  void Frame(const Screen&, double) override {}
  void Finish(double) override {}
};

// The script, open for reading.
class Script {
 public:
  ~Script() {
    // Descriptor 0 is standard input, which is borrowed and stays open; -1 means that nothing was
    // opened.
    if (fd_ > 0) ::close(fd_);
  }
  // Opens it; false with the reason in `error`.
  bool Open(const std::string& name, std::string* error) {
    fd_ = name == "-" ? 0 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
      *error = std::strerror(errno);
      return false;
    }
    // Opening a directory for reading succeeds on POSIX systems and only the read fails, so it is
    // turned down here, before any output is opened.
    if (S_ISDIR(st.st_mode)) {
      *error = std::strerror(EISDIR);
      return false;
    }
    id_ = FileId{st.st_dev, st.st_ino, "", S_ISCHR(st.st_mode)};
    // Only a regular file has a length known in advance; for a pipe or a device 0 goes to
    // Progress.
    size_ = S_ISREG(st.st_mode) ? static_cast<long>(st.st_size) : 0;
    return true;
  }
  // Up to `size` bytes; 0 at the end, -1 on an error (errno says which).
  long Read(char* buf, std::size_t size) {
    for (;;) {
      const ssize_t n = ::read(fd_, buf, size);
      // A read broken off by a signal before it got any data is simply tried again.
      if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
  }
  const FileId& id() const { return id_; }
  long size() const { return size_; }

 private:
  int fd_ = -1;
  FileId id_;
  long size_ = 0;
};

// Looks for '!', byte 1 or byte 2 with '|' right after it, anywhere in the text. Fewer than two
// bytes never match, as i + 1 < size() fails at once.
bool LooksLikeRip(std::string_view start) {
  for (std::size_t i = 0; i + 1 < start.size(); ++i)
    if ((start[i] == '!' || start[i] == '\x01' || start[i] == '\x02') && start[i + 1] == '|') return true;
  return false;
}

std::string Shown(const OutputTarget& t) { return t.name == "-" ? "standard output" : t.name; }

// The outputs of one script, settled and checked; nullopt after a message.
struct Targets {
  std::optional<OutputTarget> gif, png;
};
std::optional<Targets> Settle(const Options& options, const std::string& script, const FileId& script_id,
                              const Report& report) {
  Targets t;
  const bool from_stdin = script == "-";
  // A name given by the user wins; else the output goes beside the script. Standard input has no
  // place of its own, so its name stays empty and the loop below skips that output.
  const std::string gif = !options.gif.empty() ? options.gif : from_stdin ? "" : Beside(script, "GIF");
  const std::string png = !options.png.empty() ? options.png : from_stdin ? "" : Beside(script, "PNG");
  std::string error;
  for (auto [want, name, slot] : {std::tuple{options.want_gif, gif, &t.gif}, std::tuple{options.want_png, png, &t.png}}) {
    if (!want || name.empty()) continue;
    *slot = ResolveOutput(name, &error);
    if (!*slot) {
      report.Message(name, error);
      return std::nullopt;
    }
  }
  // Compares file identities rather than names, so that the script reached by another path, such
  // as through a link, is still recognised before an output is opened.
  for (const auto& [out, what] : {std::pair{&t.gif, "GIF"}, std::pair{&t.png, "PNG"}}) {
    if (*out && Clash((*out)->id, script_id)) {
      report.Message((*out)->name, std::string("the ") + what + " would be written over the script; nothing written");
      return std::nullopt;
    }
  }
  if (t.gif && t.png && Clash(t.gif->id, t.png->id)) {
    report.Message(t.png->name, "the GIF and the PNG would be one file; nothing written");
    return std::nullopt;
  }
  return t;
}

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Swaps the script's extension for the given one, in the case of the old extension's first letter:
// "art.rip" with "PNG" gives "art.png", "OUT.RIP" gives "OUT.PNG". A name without an extension
// gets capitals.
std::string Beside(const std::string& script, const std::string& ext_upper) {
  std::size_t slash = script.find_last_of('/');
  std::size_t dot = script.find_last_of('.');
  std::string stem = script, ext = "";
  // A dot before the last slash belongs to a folder: "a.b/story" has no extension and becomes
  // "a.b/story.PNG".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    stem = script.substr(0, dot);
    ext = script.substr(dot + 1);
  }
  bool lower = !ext.empty() && std::islower(static_cast<unsigned char>(ext[0]));
  std::string out = ext_upper;
  if (lower)
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stem + "." + out;
}

bool RunScript(const Options& options, const std::string& script, Report& report,
               const std::string& installed_fonts_dir) {
  Script in;
  std::string error;
  if (!in.Open(script, &error)) {
    report.Message(script, error);
    return false;
  }
  std::optional<Targets> targets = Settle(options, script, in.id(), report);
  if (!targets) return false;
  std::vector<OutputTarget> all;
  for (auto* t : {&targets->gif, &targets->png})
    if (*t) all.push_back(**t);
  report.Avoid(all);

  // Declared ahead of the GifWriter, which holds on to its file: locals are destroyed in reverse
  // order, so the file outlives the writer.
  std::unique_ptr<OutputFile> gif_out, png_out;
  for (auto [target, out] : {std::pair{&targets->gif, &gif_out}, std::pair{&targets->png, &png_out}}) {
    if (!*target) continue;
    *out = OutputFile::Open(**target, &error);
    if (!*out) {
      report.Message((*target)->name, error);
      return false;
    }
  }

  TerminalOptions topts;
  topts.fonts_dir = options.fonts_dir;
  topts.icons_dir = options.icons_dir;
  topts.installed_fonts_dir = installed_fonts_dir;
  const std::size_t slash = script.find_last_of('/');
  // The slash is kept, so "/x.rip" gives "/" and "art/x.rip" gives "art/".
  topts.script_dir = script == "-" || slash == std::string::npos ? "." : script.substr(0, slash + 1);
  topts.warn = [&](const std::string& message) { report.Message(script, message); };
  Terminal terminal(topts);
  std::unique_ptr<GifWriter> gif;
  if (gif_out) gif = std::make_unique<GifWriter>(*gif_out, options.geometry);
  Discard discard;
  Player player(terminal, gif ? static_cast<FrameSink&>(*gif) : discard, options.Clock());

  // Asking for progress outright needs only ErrorFree; the automatic mode needs standard error to
  // be a terminal, and any other mode shows none.
  const bool shown = options.progress == ProgressMode::kOn    ? report.ErrorFree()
                     : options.progress == ProgressMode::kAuto ? report.ErrorIsTerminal()
                                                               : false;
  Progress progress(script, in.size(), shown, shown && ::isatty(2));
  std::string chunk(kChunk, '\0'), start;
  long done = 0;
  bool sniffed = false;
  for (;;) {
    const long got = in.Read(chunk.data(), chunk.size());
    if (got < 0) {
      progress.Done(done, player.frames());
      report.Message(script, std::strerror(errno));
      return false;
    }
    if (!sniffed) {
      // Reads from a pipe can be short, so the start is gathered over several of them, and never
      // grows past kSniff bytes.
      start.append(chunk.data(), std::min<std::size_t>(static_cast<std::size_t>(got), kSniff - start.size()));
      // The end of input settles it too, which is why this comes before the break: a 10-byte
      // script is judged on its 10 bytes, and an empty one gets the message as well.
      sniffed = start.size() == kSniff || got == 0;
      if (sniffed && !LooksLikeRip(start))
        report.Message(script, "not RIPscrip (no \"!|\" in its first 4 KiB); played as it is");
    }
    if (got == 0) break;
    player.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    done += got;
    progress.Update(done, player.frames());
  }
  player.Finish();
  progress.Done(done, player.frames());

  // Asked only after player.Finish(), so that trouble in writing the last frames counts too.
  if (gif && !gif->error().empty()) {
    report.Message(targets->gif->name, gif->error());
    return false;
  }
  // The terminal's screen now holds the state after the last byte, which is the picture wanted.
  if (png_out && !WritePng(*png_out, terminal.screen(), options.geometry, &error)) {
    report.Message(targets->png->name, error);
    return false;
  }
  // Committing comes last, so that a failed read, GIF or PNG returns before either output is
  // committed.
  for (auto [target, out] : {std::pair{&targets->gif, &gif_out}, std::pair{&targets->png, &png_out}}) {
    if (*out && !(*out)->Commit()) {
      report.Message((*target)->name, (*out)->error());
      return false;
    }
  }
  std::string line = "ripplay: ";
  if (gif_out) line += Plural(player.frames(), "frame", "frames") + " in " + Shown(*targets->gif);
  if (gif_out && png_out) line += ", ";
  if (png_out) line += "last frame in " + Shown(*targets->png);
  report.Written(line);
  return true;
}

}  // namespace glidebar::player
