// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/cli/plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

#include "player/cli/report.h"
#include "player/files/folder.h"

namespace glidebar::player {
namespace {

// What a script's name leads to, looked at without reading it.
struct Input {
  // Empty exactly when `error` is set.
  std::optional<FileId> id;
  bool regular = false;
  long size = 0;
  std::string error;  // "" when it can be played
};

Input Examine(const std::string& script) {
  Input in;
  struct stat st {};
  // Standard input is looked at through its descriptor, so a file redirected into it is known by
  // device and inode like one given by name.
  if ((script == "-" ? ::fstat(0, &st) : ::stat(script.c_str(), &st)) != 0) {
    in.error = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    // stat succeeds on a folder, so there is no errno to report and the text is made from EISDIR.
    in.error = std::strerror(EISDIR);
  } else {
    // The name part stays empty, so in CheckAcross an output matches this script only if its own
    // name part is empty too.
    in.id = FileId{st.st_dev, st.st_ino, "", S_ISCHR(st.st_mode)};
    in.regular = S_ISREG(st.st_mode);
    // st_size tells the length of the contents only for a regular file; a pipe or device counts as
    // 0.
    in.size = in.regular ? static_cast<long>(st.st_size) : 0;
  }
  return in;
}

using Key = std::tuple<dev_t, ino_t, std::string>;
// Two paths to one existing file, such as "a.rip" and "./a.rip", have the same device and inode
// and so the same script key.
Key KeyOf(const FileId& id) { return {id.dev, id.ino, id.name}; }

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An output of a job, for the checks across jobs.
struct Placed {
  std::size_t job;
  const char* what;  // "GIF" or "PNG"
  // Points into plan_.jobs, so the vector must not grow while a Placed is in use.
  const OutputTarget* target;
};

// Good for one Run, which moves the plan out. Settle fills in the jobs one by one; CheckAcross
// needs them all in place.
class Planner {
 public:
  explicit Planner(const Options& options) : options_(options) {}

  Plan Run() {
    if (!options_.outdir.empty()) {
      struct stat st {};
      // A path that exists but is no folder has no errno of its own and gets ENOTDIR. An error
      // here stops the whole run with no jobs, whereas a refusal stops just its own job.
      const int err = ::stat(options_.outdir.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
      if (err != 0) return Plan{{}, Line(options_.outdir, std::strerror(err))};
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

  const Options& options_;
  Plan plan_;
  std::vector<std::optional<FileId>> inputs_;  // job by job
};

// A job's own outputs, and the refusals that need no other job to see.
Job Planner::Settle(const std::string& script) {
  Job job;
  job.script = script;
  const Input in = Examine(script);
  // Stored before any return, even when empty, so that inputs_[i] belongs to jobs[i].
  inputs_.push_back(in.id);
  if (!in.error.empty()) {
    job.refusal = Line(script, in.error);
    return job;
  }
  job.size = in.size;
  // Standard input, a pipe or a device has no folder of its own to write
  // beside: only the outputs named.
  const bool beside = in.regular && script != "-";
  job.refusal = Resolve(job, job.gif, "GIF", options_.want_gif, options_.gif, beside);
  // The first refusal is the one kept, here and in the checks below.
  if (job.refusal.empty()) job.refusal = Resolve(job, job.png, "PNG", options_.want_png, options_.png, beside);
  if (!job.refusal.empty()) return job;
  if (!job.gif && !job.png)
    job.refusal = Line(script, "not a regular file, so nothing is written beside it: name an output with -o, --gif or --png");
  for (const auto& [out, what] : {std::pair{&job.gif, "GIF"}, std::pair{&job.png, "PNG"}}) {
    // in.id is set here, as a script with an error has returned above.
    if (job.refusal.empty() && *out && Clash((*out)->id, *in.id))
      job.refusal = Line((*out)->name, std::string("the ") + what + " would be written over the script; nothing written");
  }
  if (job.refusal.empty() && job.gif && job.png && Clash(job.gif->id, job.png->id))
    job.refusal = Line(job.png->name, "the GIF and the PNG would be one file; nothing written");
  return job;
}

// Settles one output of `job` into `out`; "" or the refusal.
std::string Planner::Resolve(const Job& job, std::optional<OutputTarget>& out, const char* what, bool wanted,
                             const std::string& named, bool beside) const {
  if (!wanted) return "";
  std::string name = named;
  // A name given wins. With neither a name nor a folder to write beside, the output stays unset,
  // which is no refusal by itself.
  if (name.empty() && beside) {
    name = Beside(job.script, what);
    // For "art/MENU.RIP" the name beside it is "art/MENU.GIF"; only "MENU.GIF" is joined to the
    // folder of -O.
    if (!options_.outdir.empty()) name = JoinPath(options_.outdir, BaseName(name));
  }
  if (name.empty()) return "";
  std::string error;
  out = ResolveOutput(name, &error);
  return out ? "" : Line(name, error);
}

// No output of a job may be a script of the run, nor an output of another
// job: of two jobs that would write one file, neither writes it.
void Planner::CheckAcross() {
  std::map<Key, std::size_t> inputs;
  for (std::size_t i = 0; i < inputs_.size(); ++i)
    if (inputs_[i] && !inputs_[i]->char_device) inputs.emplace(KeyOf(*inputs_[i]), i);
  std::map<Key, std::vector<Placed>> outputs;
  std::vector<Job>& jobs = plan_.jobs;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // A job already refused claims no file, so it cannot get another job refused.
    if (!jobs[i].refusal.empty()) continue;
    for (const auto& [out, what] : {std::pair{&jobs[i].gif, "GIF"}, std::pair{&jobs[i].png, "PNG"}}) {
      // Character devices, such as /dev/null, are passed over, so sharing one is no conflict here.
      if (!*out || (*out)->id.char_device) continue;
      const auto input = inputs.find(KeyOf((*out)->id));
      // The job's own script is left out, as Settle has compared it already.
      if (input != inputs.end() && input->second != i && jobs[i].refusal.empty()) {
        jobs[i].refusal = Line((*out)->name, std::string("the ") + what + " of " + jobs[i].script +
                                                 " would be written over another script of the run; nothing written");
      }
      outputs[KeyOf((*out)->id)].push_back(Placed{i, what, &**out});
    }
  }
  for (const auto& [key, placed] : outputs) {
    for (const Placed& p : placed) {
      // Looks for another job, not just another output, since a job's own GIF and PNG were
      // compared in Settle. With "-O out a/x.rip b/x.rip" both jobs want out/x.gif; each finds the
      // other in the list and both are refused.
      const auto other = std::find_if(placed.begin(), placed.end(), [&](const Placed& q) { return q.job != p.job; });
      if (other == placed.end() || !jobs[p.job].refusal.empty()) continue;
      jobs[p.job].refusal = Line(p.target->name, std::string("the ") + p.what + " of " + jobs[p.job].script +
                                                     " would also be the " + other->what + " of " +
                                                     jobs[other->job].script + "; nothing written");
    }
  }
}

}  // namespace

// Swaps the extension: "art/menu.rip" gives "art/menu.gif", and a name without one gets it added.
// A dot counts only after the last slash, so "art.d/menu" becomes "art.d/menu.gif" and the
// folder's name stays whole.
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
  // At least one letter is asked for, so "ART.001" gives "ART.gif", while "ART.R1P" gives
  // "ART.GIF" and "ART.Rip" gives "ART.gif". The stem's case plays no part.
  const bool upper = std::any_of(ext.begin(), ext.end(), letter) && std::none_of(ext.begin(), ext.end(), lower);
  std::string out = ext_upper;
  if (!upper)
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stem + "." + out;
}

Plan PlanRun(const Options& options) { return Planner(options).Run(); }

}  // namespace glidebar::player
