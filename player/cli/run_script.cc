// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/cli/run_script.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "player/cli/progress.h"
#include "player/files/output_file.h"
#include "player/picture/gif_writer.h"
#include "player/picture/metadata.h"
#include "player/picture/png_writer.h"
#include "player/rip/player.h"
#include "player/rip/sauce.h"
#include "player/rip/script_file.h"
#include "player/rip/terminal.h"

namespace glidebar::player {
namespace {

// Plays one script in five steps, each run only if the one before it succeeded: open the script,
// settle the outputs, open them, play, write. ScriptRun holds what the steps share, such as the
// targets, the open files, the terminal and the end of the input that the SAUCE record is read
// from. GIF frames go to their writer during play, while the PNG is made afterwards from the
// terminal's final screen. Outputs are committed only in the last step.
constexpr std::size_t kChunk = 1 << 14;
// A script with no RIP command in this much of its start is likely
// something else.
constexpr std::size_t kSniff = 4096;

// Stands in for the GIF writer when there is no GIF, because Player is given a sink either way.
struct Discard : FrameSink {
  void Frame(const Screen&, double) override {}
  void Finish(double) override {}
};

bool LooksLikeRip(std::string_view start) {
  // Adding on the left keeps an empty start out of the loop, where size() - 1 would wrap round.
  for (std::size_t i = 0; i + 1 < start.size(); ++i)
    if ((start[i] == '!' || start[i] == '\x01' || start[i] == '\x02') && start[i + 1] == '|') return true;
  return false;
}

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One output: where it goes and, once opened, the file it is written to.
struct Output {
  explicit Output(const char* kind) : what(kind) {}
  const char* what;  // "GIF" or "PNG"
  std::optional<OutputTarget> target;
  std::unique_ptr<OutputFile> file;
  // Needs target to be set. Write calls it only for an output with a file, which OpenOutputs gives
  // only to one with a target.
  std::string Shown() const { return target->name == "-" ? "standard output" : target->name; }
};

class ScriptRun {
 public:
  ScriptRun(const Options& options, const std::string& script, Report& report, const std::string& fonts)
      : options_(options), script_(script), report_(report), fonts_(fonts) {}

  // The order matters: Settle compares the targets with the identity of the opened script, and its
  // checks must pass before OpenOutputs touches a file.
  bool Run() { return Open() && Settle() && OpenOutputs() && Play() && Write(); }

 private:
  bool Fail(const std::string& file, const std::string& reason) {
    report_.Message(file, reason);
    return false;
  }
  bool Open();
  bool Settle();
  bool Resolve(Output& out, bool wanted, const std::string& named);
  bool OpenOutputs();
  bool Play();
  bool Feed(Player& player, Progress& progress);
  bool Write();

  const Options& options_;
  const std::string& script_;
  Report& report_;
  const std::string& fonts_;
  ScriptFile in_;
  Output gif_{"GIF"}, png_{"PNG"};
  // A member rather than a local of Play, because Write still needs its screen for the PNG.
  std::unique_ptr<Terminal> terminal_;
  SauceTail tail_;
  SauceReading sauce_;
  int frames_ = 0;
};

bool ScriptRun::Open() {
  std::string error;
  return in_.Open(script_, &error) || Fail(script_, error);
}

// Settles the outputs, and refuses before anything is opened for writing
// those that would destroy the script or each other.
bool ScriptRun::Settle() {
  if (!Resolve(gif_, options_.want_gif, options_.gif) || !Resolve(png_, options_.want_png, options_.png))
    return false;
  for (const Output* out : {&gif_, &png_}) {
    if (out->target && Clash(out->target->id, in_.id()))
      return Fail(out->target->name, std::string("the ") + out->what +
                                         " would be written over the script; nothing written");
  }
  if (gif_.target && png_.target && Clash(gif_.target->id, png_.target->id))
    return Fail(png_.target->name, "the GIF and the PNG would be one file; nothing written");
  std::vector<OutputTarget> all;
  for (const Output* out : {&gif_, &png_})
    if (out->target) all.push_back(*out->target);
  // Must come before the outputs are opened and the script played, so that messages from those
  // steps keep out of them.
  report_.Avoid(all);
  return true;
}

// Standard input has no folder to write beside: only named outputs.
bool ScriptRun::Resolve(Output& out, bool wanted, const std::string& named) {
  // A name given in the options wins; otherwise art.rip gives art.gif for "GIF", and standard
  // input gives an empty name.
  const std::string name = !named.empty() ? named : script_ == "-" ? "" : Beside(script_, out.what);
  // Leaving an output out is a success: its target stays empty and the later steps pass over it.
  if (!wanted || name.empty()) return true;
  std::string error;
  out.target = ResolveOutput(name, &error);
  return out.target || Fail(name, error);
}

bool ScriptRun::OpenOutputs() {
  for (Output* out : {&gif_, &png_}) {
    if (!out->target) continue;
    std::string error;
    out->file = OutputFile::Open(*out->target, &error);
    if (!out->file) return Fail(out->target->name, error);
  }
  return true;
}

bool ScriptRun::Play() {
  TerminalOptions t = TerminalOptionsFor(options_, script_, fonts_);
  t.warn = [this](const std::string& message) { report_.Message(script_, message); };
  terminal_ = std::make_unique<Terminal>(t);
  std::unique_ptr<GifWriter> gif;
  if (gif_.file) gif = std::make_unique<GifWriter>(*gif_.file, options_.geometry);
  Discard discard;
  // Declared after both sinks, so it is destroyed before the one it refers to.
  Player player(*terminal_, gif ? static_cast<FrameSink&>(*gif) : discard, options_.Clock());
  // When forced on, the bar needs only a free standard error, and becomes plain lines in a log if
  // that is no terminal. In automatic mode it needs a terminal.
  const bool shown = options_.progress == ProgressMode::kOn     ? report_.ErrorFree()
                     : options_.progress == ProgressMode::kAuto ? report_.ErrorIsTerminal()
                                                                : false;
  Progress progress(script_, in_.size(), shown, shown && ::isatty(2));
  if (!Feed(player, progress)) return false;
  // The record is at the end of the input, so it is known only now, in
  // time for the GIF's comment after its last frame.
  sauce_ = ReadSauce(tail_.End());
  if (!sauce_.warning.empty()) report_.Message(script_, sauce_.warning);
  if (gif) gif->SetComment(GifComment(PictureTexts(sauce_.sauce ? &*sauce_.sauce : nullptr)));
  player.Finish();
  frames_ = player.frames();
  // The writer's error is read after Finish, so that a failure while ending the GIF counts too.
  return !gif || gif->error().empty() || Fail(gif_.target->name, gif->error());
}

// Plays the script up to its Ctrl-Z, warning once when its start holds no
// RIP command, and reads on to the end of the input for its record.
bool ScriptRun::Feed(Player& player, Progress& progress) {
  std::string chunk(kChunk, '\0'), start;
  long done = 0;
  for (bool sniffed = false;;) {
    const long got = in_.Read(chunk.data(), chunk.size());
    if (got < 0) {
      // Saved at once, since the output calls in Done may change errno.
      const int err = errno;
      progress.Done(done, player.frames());
      return Fail(script_, std::strerror(err));
    }
    if (!sniffed) {
      // Gathers the start over several reads, as one may return little: after two of 3000 bytes it
      // holds 3000 + 1096 = 4096. It never grows past kSniff, so the subtraction cannot wrap.
      start.append(chunk.data(), std::min(static_cast<std::size_t>(got), kSniff - start.size()));
      // The end of the input also settles the matter, so a short script is judged on what it has,
      // and an empty one gets the warning. This is why the test for the end stands below.
      sniffed = start.size() == kSniff || got == 0;
      if (sniffed && !LooksLikeRip(start))
        report_.Message(script_, "not RIPscrip (no \"!|\" in its first 4 KiB); played as it is");
    }
    if (got == 0) break;
    const std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
    tail_.Feed(bytes);
    if (!player.ended()) player.Feed(bytes);
    done += got;
    progress.Update(done, player.frames());
  }
  progress.Done(done, player.frames());
  return true;
}

// The PNG, then every output put in place, then the line naming them.
bool ScriptRun::Write() {
  std::string error;
  // Written in full before the loop below commits anything, so a PNG that fails here keeps the new
  // GIF from being put in place as well.
  if (png_.file && !WritePng(*png_.file, terminal_->screen(), options_.geometry,
                             PictureTexts(sauce_.sauce ? &*sauce_.sauce : nullptr), &error))
    return Fail(png_.target->name, error);
  for (Output* out : {&gif_, &png_}) {
    if (out->file && !out->file->Commit()) return Fail(out->target->name, out->file->error());
  }
  std::string line = "ripplay: ";
  if (gif_.file) line += Plural(frames_, "frame", "frames") + " in " + gif_.Shown();
  if (gif_.file && png_.file) line += ", ";
  if (png_.file) line += "last frame in " + png_.Shown();
  report_.Written(line);
  return true;
}

}  // namespace

std::string Beside(const std::string& script, const std::string& ext_upper) {
  std::size_t slash = script.find_last_of('/');
  std::size_t dot = script.find_last_of('.');
  std::string stem = script, ext = "";
  // A dot counts only after the last slash: "art.d/pic" has no extension, keeps its whole name as
  // the stem and gives "art.d/pic.GIF".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    stem = script.substr(0, dot);
    ext = script.substr(dot + 1);
  }
  // The first letter alone decides, so "pic.Rip" gives "pic.GIF". The cast is needed because
  // islower is undefined for negative values other than EOF.
  bool lower = !ext.empty() && std::islower(static_cast<unsigned char>(ext[0]));
  std::string out = ext_upper;
  if (lower)
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stem + "." + out;
}

TerminalOptions TerminalOptionsFor(const PlayOptions& options, const std::string& script,
                                   const std::string& installed_fonts_dir) {
  TerminalOptions t;
  t.fonts_dir = options.fonts_dir;
  t.icons_dir = options.icons_dir;
  t.installed_fonts_dir = installed_fonts_dir;
  const std::size_t slash = script.find_last_of('/');
  // The slash is kept: "art/pic.rip" gives "art/", and "/pic.rip" gives "/" rather than an empty
  // name.
  t.script_dir = script == "-" || slash == std::string::npos ? "." : script.substr(0, slash + 1);
  return t;
}

bool RunScript(const Options& options, const std::string& script, Report& report,
               const std::string& installed_fonts_dir) {
  // The run keeps references to these arguments, which is sound because it lives only for this
  // expression.
  return ScriptRun(options, script, report, installed_fonts_dir).Run();
}

}  // namespace glidebar::player
