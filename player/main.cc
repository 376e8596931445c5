// SPDX-License-Identifier: GPL-3.0-or-later
// ripplay: plays a RIPscrip script as a 640 x 350, 16-colour terminal does
// and writes what the screen shows: an animated GIF of the play and a PNG
// of its last frame, beside the script unless told otherwise.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "player/font_library.h"
#include "player/gif_writer.h"
#include "player/player.h"
#include "player/png_writer.h"
#include "player/terminal.h"

namespace {

using namespace glidebar::player;

// Checks the options, then opens the script and the GIF before playing starts, so a bad path fails
// before the play. The script goes in chunks of 65,536 bytes to a Player, which is given a
// Terminal that holds the screen and a Frames sink that hands pictures to the GIF writer or drops
// them. Finish must mark the end of input before the GIF's error is checked and the PNG is made
// from the terminal's screen.
constexpr char kUsage[] =
    "Usage: ripplay [OPTION]... SCRIPT\n"
    "Play a RIPscrip script on a 640x350, 16-colour screen and write what it shows:\n"
    "an animated GIF of the play and a PNG of the last frame, beside SCRIPT.\n"
    "\n"
    "      --gif FILE   write the animation to FILE\n"
    "      --png FILE   write the last frame to FILE\n"
    "      --no-gif     write the PNG only\n"
    "      --scale N    make each pixel N times larger (1 to 8, default 1)\n"
    "      --fonts DIR  find the stroked fonts (.CHR files) in DIR\n"
    "      --icons DIR  find the icon files (.ICN) in DIR\n"
    "      --help       show this help and exit\n";

// A file name beside the script with another extension, in the case of the
// script's own extension (OUT.RIP gives OUT.GIF, art.rip gives art.gif).
std::string Beside(const std::string& script, const std::string& ext_upper) {
  std::size_t slash = script.find_last_of('/');
  std::size_t dot = script.find_last_of('.');
  std::string stem = script, ext = "";
  // A dot counts only after the last slash, so one in a directory name is not taken for an
  // extension: v1.2/ART stays whole and gives v1.2/ART.GIF.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    stem = script.substr(0, dot);
    ext = script.substr(dot + 1);
  }
  // The first letter alone decides, so art.Rip gives art.GIF, as does a name with no extension.
  // The cast is needed because islower is undefined for negative char values.
  bool lower = !ext.empty() && std::islower(static_cast<unsigned char>(ext[0]));
  std::string out = ext_upper;
  if (lower)
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stem + "." + out;
}

// A bar on standard error, for long scripts on a terminal.
class Progress {
 public:
  // A total above 1 MiB is also sure not to be zero, which the division in Update relies on.
  explicit Progress(long total) : total_(total), shown_(total > (1 << 20) && isatty(2)) {}
  void Update(long done) {
    if (!shown_) return;
    int percent = static_cast<int>(done * 100 / total_);
    // Chunks that leave the whole percent unchanged draw nothing; last_ starts at -1 so that a
    // first update at 0% is still drawn.
    if (percent == last_) return;
    last_ = percent;
    char bar[41];
    int filled = percent * 40 / 100;
    for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
    bar[40] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
    std::fflush(stderr);
  }
  void Done() {
    if (shown_) std::fputs("\r\033[K", stderr);
  }

 private:
  long total_;
  bool shown_;
  int last_ = -1;
};

// A frame sink that passes frames on when there is somewhere to pass them.
class Frames : public FrameSink {
 public:
  explicit Frames(GifWriter* gif) : gif_(gif) {}
  void Frame(const Screen& screen, double time) override {
    if (gif_) gif_->Frame(screen, time);
  }
  void Finish(double time) override {
    if (gif_) gif_->Finish(time);
  }

 private:
  // Borrowed, and null with --no-gif; main declares the owner before the sink, so the writer
  // outlives it.
  GifWriter* gif_;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "ripplay: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string gif_path, png_path, fonts_dir, icons_dir;
  bool want_gif = true;
  int scale = 1;
  // The letters are only codes for the switch below: with an empty short-option string, -g is
  // refused and ends in the default case.
  const option kOptions[] = {{"gif", required_argument, nullptr, 'g'},
                             {"png", required_argument, nullptr, 'p'},
                             {"no-gif", no_argument, nullptr, 'n'},
                             {"scale", required_argument, nullptr, 's'},
                             {"fonts", required_argument, nullptr, 'f'},
                             {"icons", required_argument, nullptr, 'i'},
                             {"help", no_argument, nullptr, 'h'},
                             {nullptr, 0, nullptr, 0}};
  for (int opt; (opt = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    switch (opt) {
      case 'g': gif_path = optarg; break;
      case 'p': png_path = optarg; break;
      case 'n': want_gif = false; break;
      case 'f': fonts_dir = optarg; break;
      case 'i': icons_dir = optarg; break;
      case 's': {
        char* end = nullptr;
        long v = std::strtol(optarg, &end, 10);
        // strtol stops at the first character it cannot use, so 4x leaves end on the x and is
        // refused. The range is tested while v is still a long, so the cast to int loses nothing.
        if (*optarg == '\0' || *end != '\0' || v < 1 || v > 8)
          return Fail(std::string("--scale takes a whole number from 1 to 8, not '") + optarg + "'");
        scale = static_cast<int>(v);
        break;
      }
      case 'h': std::fputs(kUsage, stdout); return 0;
      default: std::fputs(kUsage, stderr); return 1;
    }
  }
  if (argc - optind != 1) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const std::string script = argv[optind];
  // An empty path stands for an option not given, so an empty --gif value also falls back to the
  // name beside the script.
  if (gif_path.empty()) gif_path = Beside(script, "GIF");
  if (png_path.empty()) png_path = Beside(script, "PNG");

  std::ifstream in(script, std::ios::binary);
  struct stat st;
  if (!in || ::stat(script.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return Fail("cannot read " + script + ": " + (S_ISDIR(st.st_mode) ? "is a directory" : std::strerror(errno)));

  std::unique_ptr<GifWriter> gif;
  if (want_gif) {
    gif = std::make_unique<GifWriter>(gif_path, scale);
    if (!gif->error().empty()) return Fail("cannot write " + gif->error());
  }
  TerminalOptions options;
  options.fonts_dir = fonts_dir;
  options.icons_dir = icons_dir;
  options.installed_fonts_dir = InstalledFontsDir(argv[0]);
  const std::size_t slash = script.find_last_of('/');
  // The slash is kept so that a script in the root directory gives / and not an empty string.
  options.script_dir = slash == std::string::npos ? "." : script.substr(0, slash + 1);
  options.warn = [&script](const std::string& message) {
    std::fprintf(stderr, "ripplay: %s: %s\n", script.c_str(), message.c_str());
  };
  Terminal terminal(options);
  Frames frames(gif.get());
  Player player(terminal, frames);
  Progress progress(static_cast<long>(st.st_size));
  std::string chunk(1 << 16, '\0');
  long done = 0;
  // A short last read sets the fail bit, yet gcount still tells what arrived: 70,000 bytes are fed
  // as 65,536 and then 4,464 before the loop ends.
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    std::streamsize got = in.gcount();
    if (got <= 0) break;
    player.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    done += got;
    progress.Update(done);
  }
  if (in.bad()) return Fail("cannot read " + script + ": " + std::strerror(errno));
  player.Finish();
  progress.Done();
  // The writer keeps its error and skips later frames, so one check after the play is enough.
  if (gif && !gif->error().empty()) return Fail("cannot write " + gif_path + ": " + gif->error());
  std::string error;
  if (!WritePng(png_path, terminal.screen(), scale, &error)) return Fail("cannot write " + error);
  if (gif)
    std::printf("ripplay: %d frames in %s, last frame in %s\n", player.frames(), gif_path.c_str(), png_path.c_str());
  else
    std::printf("ripplay: last frame in %s\n", png_path.c_str());
  return 0;
}
