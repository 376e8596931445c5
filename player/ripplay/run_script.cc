// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ripplay/run_script.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "player/args/warnings.h"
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

constexpr std::size_t kChunk = 1 << 14;
// What is played between two looks at the progress.
constexpr std::size_t kSlice = 1 << 12;

struct Discard : FrameSink {
  void Frame(const Screen&, double) override {}
  void Finish(double) override {}
};

std::string Plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// One output: where it goes and, once opened, the file it is written to.
struct Output {
  explicit Output(const char* kind) : what(kind) {}
  const char* what;  // "GIF" or "PNG"
  const OutputTarget* target = nullptr;
  std::unique_ptr<OutputFile> file;
  std::string Shown() const { return target->name == "-" ? "standard output" : target->name; }
};

class ScriptRun {
 public:
  ScriptRun(const Options& options, const Job& job, const std::string& fonts, const Say& say, JobProgress& progress)
      : options_(options), script_(job.script), fonts_(fonts), say_(say), progress_(progress) {
    if (job.gif) gif_.target = &*job.gif;
    if (job.png) png_.target = &*job.png;
  }

  std::unique_ptr<PlayedJob> Run() {
    if (!Open() || !OpenOutputs() || !Play() || !WritePicture()) return nullptr;
    return Played();
  }

 private:
  bool Fail(const std::string& file, const std::string& reason) {
    say_(Message{Message::kError, MessageLine(file, reason), {}});
    return false;
  }
  bool Open();
  bool OpenOutputs();
  bool Play();
  std::string Feed(Player& player);
  void SayWarnings();
  bool WritePicture();
  std::unique_ptr<PlayedJob> Played();

  const Options& options_;
  const std::string& script_;
  const std::string& fonts_;
  const Say& say_;
  JobProgress& progress_;
  ScriptFile in_;
  Output gif_{"GIF"}, png_{"PNG"};
  std::unique_ptr<Terminal> terminal_;
  WarningTally warnings_;
  SauceTail tail_;
  SauceReading sauce_;
  int frames_ = 0;
};

bool ScriptRun::Open() {
  std::string error;
  return in_.Open(script_, &error) || Fail(script_, error);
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
  t.warn = [this](std::string_view kind, const std::string& message) { warnings_.Add(kind, message); };
  terminal_ = std::make_unique<Terminal>(t);
  std::unique_ptr<GifWriter> gif;
  if (gif_.file) gif = std::make_unique<GifWriter>(*gif_.file, options_.geometry);
  Discard discard;
  Player player(*terminal_, gif ? static_cast<FrameSink&>(*gif) : discard, options_.Clock());
  const std::string error = Feed(player);
  if (error.empty()) {
    // The record is at the end of the input, so it is known only now, in
    // time for the GIF's comment after its last frame.
    sauce_ = ReadSauce(tail_.End());
    if (!sauce_.warning.empty()) warnings_.Add("SAUCE", sauce_.warning);
    if (gif) gif->SetComment(GifComment(PictureTexts(sauce_.sauce ? &*sauce_.sauce : nullptr)));
    player.Finish();
    progress_.frames.store(player.frames(), std::memory_order_relaxed);
  }
  SayWarnings();
  if (!error.empty()) return Fail(script_, error);
  frames_ = player.frames();
  return !gif || gif->error().empty() || Fail(gif_.target->name, gif->error());
}

// Plays the script up to its Ctrl-Z, warning at once when its start holds
// no RIP command, and reads on to the end of the input for its record.
// The bytes are played a slice at a time, so that the progress seen from
// outside moves steadily. "" or the reading's error.
std::string ScriptRun::Feed(Player& player) {
  std::string chunk(kChunk, '\0'), start;
  long done = 0;
  for (bool sniffed = false;;) {
    const long got = in_.Read(chunk.data(), chunk.size());
    if (got < 0) return std::strerror(errno);
    if (!sniffed) {
      start.append(chunk.data(), std::min(static_cast<std::size_t>(got), kRipSniffBytes - start.size()));
      sniffed = start.size() == kRipSniffBytes || got == 0;
      if (const std::string warning = sniffed ? NotRipscripWarning(start) : ""; !warning.empty())
        say_(Message{Message::kWarning, MessageLine(script_, warning), {}});
    }
    if (got == 0) break;
    tail_.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    for (long at = 0; at < got; at += static_cast<long>(kSlice)) {
      const std::size_t size = std::min(kSlice, static_cast<std::size_t>(got - at));
      if (!player.ended()) player.Feed(std::string_view(chunk.data() + at, size));
      done += static_cast<long>(size);
      progress_.bytes.store(done, std::memory_order_relaxed);
      progress_.frames.store(player.frames(), std::memory_order_relaxed);
    }
  }
  return "";
}

// The warnings of the play, one a kind, then the fonts found nowhere.
void ScriptRun::SayWarnings() {
  for (const std::string& line : warnings_.Take()) say_(Message{Message::kWarning, MessageLine(script_, line), {}});
  if (!terminal_->missing_fonts().empty()) say_(Message{Message::kMissingFonts, script_, terminal_->missing_fonts()});
}

bool ScriptRun::WritePicture() {
  std::string error;
  return !png_.file ||
         WritePng(*png_.file, terminal_->screen(), options_.geometry,
                  PictureTexts(sauce_.sauce ? &*sauce_.sauce : nullptr), &error) ||
         Fail(png_.target->name, error);
}

// The outputs, to be put in place, and the line naming them.
std::unique_ptr<PlayedJob> ScriptRun::Played() {
  std::string line = "ripplay: ";
  if (gif_.file) line += Plural(frames_, "frame", "frames") + " in " + gif_.Shown();
  if (gif_.file && png_.file) line += ", ";
  if (png_.file) line += "last frame in " + png_.Shown();
  std::vector<std::pair<std::string, std::unique_ptr<OutputFile>>> outputs;
  for (Output* out : {&gif_, &png_})
    if (out->file) outputs.emplace_back(out->target->name, std::move(out->file));
  return std::make_unique<PlayedJob>(std::move(outputs), std::move(line));
}

}  // namespace

bool PlayedJob::Commit(const Say& say) {
  for (auto& [name, file] : outputs_) {
    if (!file->Commit()) {
      say(Message{Message::kError, MessageLine(name, file->error()), {}});
      return false;
    }
  }
  say(Message{Message::kWritten, line_, {}});
  return true;
}

std::unique_ptr<PlayedJob> PlayJob(const Options& options, const Job& job, const std::string& installed_fonts_dir,
                                   const Say& say, JobProgress& progress) {
  return ScriptRun(options, job, installed_fonts_dir, say, progress).Run();
}

}  // namespace glidebar::player
