// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ripplay/plan.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

#include "player/files/folder.h"
#include "player/ripplay/report.h"

namespace glidebar::player {
namespace {

// What a script's name leads to, looked at without reading it.
struct Input {
  std::optional<FileId> id;
  bool regular = false;
  long size = 0;
  std::string error;  // "" when it can be played
};

Input Examine(const std::string& script) {
  Input in;
  struct stat st {};
  if ((script == "-" ? ::fstat(0, &st) : ::stat(script.c_str(), &st)) != 0) {
    in.error = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    in.error = std::strerror(EISDIR);
  } else {
    in.id = FileId{st.st_dev, st.st_ino, "", S_ISCHR(st.st_mode)};
    in.regular = S_ISREG(st.st_mode);
    in.size = in.regular ? static_cast<long>(st.st_size) : 0;
  }
  return in;
}

using Key = std::tuple<dev_t, ino_t, std::string>;
Key KeyOf(const FileId& id) { return {id.dev, id.ino, id.name}; }

// Whether `script` lies in /dev or /proc, where its name stands for a
// stream (/dev/stdin, /dev/fd/63 from a shell's "<(...)") even when it
// leads to a regular file, and where nothing is to be written beside it.
bool InSystemFolder(const std::string& script) {
  char resolved[PATH_MAX];
  if (::realpath(FolderOf(script).c_str(), resolved) == nullptr) return false;
  const std::string folder = resolved;
  for (const std::string top : {"/dev", "/proc"})
    if (folder == top || folder.rfind(top + "/", 0) == 0) return true;
  return false;
}

// The outputs of a job, GIF first, with what each is.
std::array<std::pair<const std::optional<OutputTarget>*, const char*>, 2> OutputsOf(const Job& job) {
  return {std::pair{&job.gif, "GIF"}, std::pair{&job.png, "PNG"}};
}

// An output of a job, for the checks across jobs.
struct Placed {
  std::size_t job;
  const char* what;  // "GIF" or "PNG"
};

class Planner {
 public:
  explicit Planner(const Options& options) : options_(options) {}

  Plan Run() {
    if (!options_.outdir.empty()) {
      struct stat st {};
      const int err = ::stat(options_.outdir.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
      if (err != 0) return Plan{{}, MessageLine(options_.outdir, std::strerror(err))};
    }
    for (const std::string& script : options_.scripts) plan_.jobs.push_back(Settle(script));
    CheckAcross();
    return std::move(plan_);
  }

 private:
  Job Settle(const std::string& script);
  std::string Resolve(const Job& job, std::optional<OutputTarget>& out, const char* what, bool wanted,
                      const std::string& named, bool beside) const;
  void CheckAcross();
  void MarkRepeats();
  void CheckOverScripts();
  void CheckOneFile();

  const Options& options_;
  Plan plan_;
  std::vector<std::optional<FileId>> inputs_;                     // job by job
  std::map<Key, std::size_t> inputs_by_id_;                       // the first job of each script
  std::vector<std::pair<std::size_t, std::size_t>> first_named_;  // a repeated job and its first
};

// A job's own outputs, and the refusals that need no other job to see.
Job Planner::Settle(const std::string& script) {
  Job job;
  job.script = script;
  const Input in = Examine(script);
  inputs_.push_back(in.id);
  if (!in.error.empty()) {
    job.refusal = MessageLine(script, in.error);
    return job;
  }
  job.size = in.size;
  // Standard input, a pipe or a device has no folder of its own to write
  // beside: only the outputs named.
  const bool beside = in.regular && script != "-" && !InSystemFolder(script);
  job.refusal = Resolve(job, job.gif, "GIF", options_.want_gif, options_.gif, beside);
  if (job.refusal.empty()) job.refusal = Resolve(job, job.png, "PNG", options_.want_png, options_.png, beside);
  if (!job.refusal.empty()) return job;
  if (!job.gif && !job.png)
    job.refusal =
        MessageLine(script, "not a file with a folder to write beside: name an output with -o, --gif or --png");
  for (const auto& [out, what] : OutputsOf(job)) {
    if (job.refusal.empty() && *out && Clash((*out)->id, *in.id))
      job.refusal =
          MessageLine((*out)->name, std::string("the ") + what + " would be written over the script; nothing written");
  }
  if (job.refusal.empty() && job.gif && job.png && Clash(job.gif->id, job.png->id))
    job.refusal = MessageLine(job.png->name, "the GIF and the PNG would be one file; nothing written");
  return job;
}

// Settles one output of `job` into `out`; "" or the refusal.
std::string Planner::Resolve(const Job& job, std::optional<OutputTarget>& out, const char* what, bool wanted,
                             const std::string& named, bool beside) const {
  if (!wanted) return "";
  std::string name = named;
  if (name.empty() && beside) {
    name = Beside(job.script, what);
    if (!options_.outdir.empty()) name = JoinPath(options_.outdir, BaseName(name));
  }
  if (name.empty()) return "";
  std::string error;
  out = ResolveOutput(name, &error);
  return out ? "" : MessageLine(name, error);
}

void Planner::CheckAcross() {
  for (std::size_t i = 0; i < inputs_.size(); ++i)
    if (inputs_[i] && !inputs_[i]->char_device) inputs_by_id_.emplace(KeyOf(*inputs_[i]), i);
  MarkRepeats();
  CheckOverScripts();
  CheckOneFile();
  // A script refused where first named is refused again.
  std::vector<Job>& jobs = plan_.jobs;
  for (const auto& [again, first] : first_named_) {
    if (jobs[first].refusal.empty()) continue;
    jobs[again].refusal = jobs[first].refusal;
    jobs[again].repeated = false;
  }
}

// A script named again with the same outputs (a.rip and ./a.rip) is
// played once.
void Planner::MarkRepeats() {
  std::vector<Job>& jobs = plan_.jobs;
  const auto same = [](const std::optional<OutputTarget>& a, const std::optional<OutputTarget>& b) {
    return a.has_value() == b.has_value() && (!a || a->id == b->id);
  };
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!jobs[i].refusal.empty() || !inputs_[i] || inputs_[i]->char_device) continue;
    const std::size_t first = inputs_by_id_.at(KeyOf(*inputs_[i]));
    if (first != i && jobs[first].refusal.empty() && same(jobs[i].gif, jobs[first].gif) &&
        same(jobs[i].png, jobs[first].png)) {
      jobs[i].refusal = MessageLine(jobs[i].script, "named before in the run; played once");
      jobs[i].repeated = true;
      first_named_.emplace_back(i, first);
    }
  }
}

// No output of a job may be a script of the run.
void Planner::CheckOverScripts() {
  for (std::size_t i = 0; i < plan_.jobs.size(); ++i) {
    Job& job = plan_.jobs[i];
    for (const auto& [out, what] : OutputsOf(job)) {
      if (!job.refusal.empty() || !*out || (*out)->id.char_device) continue;
      const auto input = inputs_by_id_.find(KeyOf((*out)->id));
      if (input != inputs_by_id_.end() && input->second != i)
        job.refusal =
            MessageLine((*out)->name, std::string("the ") + what + " of " + job.script +
                                          " would be written over another script of the run; nothing written");
    }
  }
}

// Nor an output of another job: of two jobs that would write one file,
// neither writes it. The jobs are gone through in their order, the GIF
// before the PNG, for the same messages whatever the files' numbers.
void Planner::CheckOneFile() {
  std::vector<Job>& jobs = plan_.jobs;
  std::map<Key, std::vector<Placed>> outputs;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    for (const auto& [out, what] : OutputsOf(jobs[i]))
      if (jobs[i].refusal.empty() && *out && !(*out)->id.char_device)
        outputs[KeyOf((*out)->id)].push_back(Placed{i, what});
  }
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    for (const auto& [out, what] : OutputsOf(jobs[i])) {
      if (!jobs[i].refusal.empty() || !*out || (*out)->id.char_device) continue;
      const std::vector<Placed>& placed = outputs[KeyOf((*out)->id)];
      const auto other = std::find_if(placed.begin(), placed.end(), [&](const Placed& q) { return q.job != i; });
      if (other == placed.end()) continue;
      jobs[i].refusal =
          MessageLine((*out)->name, std::string("the ") + what + " of " + jobs[i].script + " would also be the " +
                                        other->what + " of " + jobs[other->job].script + "; nothing written");
    }
  }
}

}  // namespace

std::string Beside(const std::string& script, const std::string& ext_upper) {
  const std::size_t slash = script.find_last_of('/');
  const std::size_t dot = script.find_last_of('.');
  std::string stem = script, ext;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    stem = script.substr(0, dot);
    ext = script.substr(dot + 1);
  }
  // Upper case only for an extension all in capitals, as DOS names are.
  const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  const auto lower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
  const bool upper = std::any_of(ext.begin(), ext.end(), letter) && std::none_of(ext.begin(), ext.end(), lower);
  std::string out = ext_upper;
  if (!upper)
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stem + "." + out;
}

Plan PlanRun(const Options& options) { return Planner(options).Run(); }

}  // namespace glidebar::player
