// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ripplay/batch.h"

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "player/args/warnings.h"
#include "player/ripplay/out_of_memory.h"
#include "player/ripplay/plan.h"
#include "player/ripplay/progress.h"
#include "player/ripplay/report.h"
#include "player/ripplay/run_script.h"
#include "player/text/font_library.h"
#include "player/text/safe_text.h"

namespace glidebar::player {
namespace {

// How often the printer looks at the bar while it waits for messages.
constexpr std::chrono::milliseconds kLook{100};

// The descriptors a worker holds at most: the script, its GIF and PNG and
// a font, icon or folder being read while it plays, and the GIF and PNG of
// the job before while they are put in place; with some to spare.
constexpr long kDescriptorsPerWorker = 8;
// Those the process needs besides, as the C library's own reads.
constexpr long kDescriptorsSpare = 16;

// The descriptors this process has open; 3 when that cannot be read.
long DescriptorsOpen() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return 3;
  long open = -3;  // ".", ".." and the folder's own descriptor
  while (::readdir(dir)) ++open;
  ::closedir(dir);
  return std::max(open, 3L);
}

// How many of `wanted` workers fit in the limit on open descriptors, so
// that no job fails for want of one: the limit is raised first as far as
// they need, where the hard limit allows. At least 1.
int WorkersForDescriptors(int wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
  const long open = DescriptorsOpen() + kDescriptorsSpare;
  const rlim_t need = static_cast<rlim_t>(open + kDescriptorsPerWorker * wanted);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < need) {
    const rlim_t raised = limit.rlim_max == RLIM_INFINITY ? need : std::min(need, limit.rlim_max);
    rlimit more = limit;
    more.rlim_cur = raised;
    if (::setrlimit(RLIMIT_NOFILE, &more) == 0) limit = more;
  }
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= need) return wanted;
  const long room = static_cast<long>(limit.rlim_cur) - open;
  return static_cast<int>(std::clamp(room / kDescriptorsPerWorker, 1L, static_cast<long>(wanted)));
}

// A job's messages and how it ended, between its thread and the printer.
struct Slot {
  std::vector<Message> messages;  // under Batch::mutex_, as are the two below
  bool finished = false;
  bool ok = false;
  JobProgress progress;
};

class Batch {
 public:
  Batch(const Options& options, const std::string& fonts, std::vector<Job> jobs)
      : options_(options),
        fonts_(fonts),
        jobs_(std::move(jobs)),
        slots_(jobs_.size()),
        report_(options.quiet),
        fonts_said_(FontFolders(options.fonts_dir, fonts)) {}

  int Run();

 private:
  std::vector<std::size_t> Order(int workers) const;
  void Work();
  Say SayFor(std::size_t j);
  template <typename Step>
  auto Guarded(std::size_t j, const Step& step) -> decltype(step());
  void Finish(std::size_t j, bool ok);
  std::vector<Message> Ready(const Slot& slot, std::size_t printed) const;
  bool PrintInOrder();
  void Print(Message m);
  struct Totals {
    long bytes = 0;
    int frames = 0, finished = 0;
  };
  Totals Sum() const;
  void UpdateBar();

  const Options& options_;
  const std::string& fonts_;
  const std::vector<Job> jobs_;
  std::vector<Slot> slots_;
  std::vector<std::size_t> order_;  // the jobs to play, in the order they are taken
  std::atomic<std::size_t> next_{0};
  std::atomic<int> finished_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  Report report_;
  std::unique_ptr<Progress> bar_;
  FontsSaid fonts_said_;
};

int Batch::Run() {
  std::vector<OutputTarget> outputs;
  long total = 0;
  for (std::size_t j = 0; j < jobs_.size(); ++j) {
    const Job& job = jobs_[j];
    if (!job.refusal.empty()) {
      slots_[j].messages.push_back(Message{job.repeated ? Message::kWarning : Message::kError, job.refusal, {}});
      slots_[j].finished = true;
      slots_[j].ok = job.repeated;
      finished_.fetch_add(1);
      continue;
    }
    for (const auto* out : {&job.gif, &job.png})
      if (*out) outputs.push_back(**out);
    total += job.size;
  }
  report_.Avoid(outputs);
  int workers = options_.jobs > 0 ? options_.jobs : CoresAvailable();
  order_ = Order(workers);
  workers = std::min<int>(workers, static_cast<int>(order_.size()));
  if (workers > 1) workers = WorkersForDescriptors(workers);
  const bool shown = options_.progress == ProgressMode::kOn     ? report_.ErrorFree()
                     : options_.progress == ProgressMode::kAuto ? report_.ErrorIsTerminal()
                                                                : false;
  const bool stdin_only = jobs_.size() == 1 && jobs_[0].script == "-";
  bar_ = std::make_unique<Progress>(jobs_.size() == 1 ? jobs_[0].script : "", static_cast<int>(jobs_.size()),
                                    stdin_only ? 0 : total, shown, shown && ::isatty(2));
  bar_->Update(0, 0, finished_.load());
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(workers));
  for (int k = 0; k < workers; ++k) {
    // A thread that cannot be made (no memory for its stack) leaves the
    // work to those that could, or to this one when there are none.
    try {
      threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
  if (threads.empty()) Work();
  bool all_ok = false;
  try {
    all_ok = PrintInOrder();
  } catch (const std::bad_alloc&) {
    // No memory left to print with: the jobs are let finish before the
    // run ends with the one line there is room for.
    for (std::thread& t : threads) t.join();
    throw;
  }
  for (std::thread& t : threads) t.join();
  return all_ok ? 0 : 1;
}

// With one job at a time the scripts go in their order, each one's words
// as it plays; with more, the largest first, so that no large one is
// left to run alone at the end.
std::vector<std::size_t> Batch::Order(int workers) const {
  std::vector<std::size_t> order;
  for (std::size_t j = 0; j < jobs_.size(); ++j)
    if (jobs_[j].refusal.empty()) order.push_back(j);
  if (workers > 1)
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return jobs_[a].size > jobs_[b].size; });
  return order;
}

// Plays jobs until none is left. A job's outputs are put in place (each
// made durable first, which waits on the disk) on a thread of their own
// while the next job plays, one job behind at most, so that the waiting
// keeps no core idle.
void Batch::Work() {
  std::future<void> committing;
  for (;;) {
    const std::size_t k = next_.fetch_add(1);
    if (k >= order_.size()) break;
    const std::size_t j = order_[k];
    std::unique_ptr<PlayedJob> played =
        Guarded(j, [&] { return PlayJob(options_, jobs_[j], fonts_, SayFor(j), slots_[j].progress); });
    if (committing.valid()) committing.get();
    if (!played) {
      Finish(j, false);
      continue;
    }
    // Handing the job on takes memory too: with none, it is put in place
    // here.
    std::shared_ptr<PlayedJob> shared;
    try {
      shared = std::move(played);
    } catch (const std::bad_alloc&) {
      Finish(j, Guarded(j, [&] { return played->Commit(SayFor(j)); }));
      continue;
    }
    auto commit = [this, j, played = std::move(shared)] {
      Finish(j, Guarded(j, [&] { return played->Commit(SayFor(j)); }));
    };
    try {
      committing = std::async(std::launch::async, commit);
    } catch (const std::system_error&) {
      commit();  // no thread to be had: here, then
    } catch (const std::bad_alloc&) {
      commit();
    }
  }
  if (committing.valid()) committing.get();
}

Say Batch::SayFor(std::size_t j) {
  return [this, &slot = slots_[j]](Message m) {
    std::lock_guard<std::mutex> lock(mutex_);
    slot.messages.push_back(std::move(m));
    changed_.notify_all();
  };
}

// Runs `step` of job `j`. Memory running out, or any other exception,
// ends this job alone: all it holds is let go on the way here (its
// temporary files removed), which with the room given back leaves memory
// for the message, and the jobs after it are played.
template <typename Step>
auto Batch::Guarded(std::size_t j, const Step& step) -> decltype(step()) {
  constexpr const char* kOutOfMemory = "out of memory";  // short enough to need no allocation
  const RoomForOutOfMemory room;
  std::string why = room.kept() ? "" : kOutOfMemory;
  if (why.empty()) {
    try {
      return step();
    } catch (const std::bad_alloc&) {
      why = kOutOfMemory;
    } catch (const std::exception& e) {
      try {
        why = e.what();
      } catch (const std::bad_alloc&) {
        why = kOutOfMemory;
      }
    }
  }
  // With no memory even for the message, the exit status alone tells.
  try {
    SayFor(j)(Message{Message::kError, MessageLine(jobs_[j].script, why + "; nothing written"), {}});
  } catch (const std::bad_alloc&) {
  }
  return {};
}

void Batch::Finish(std::size_t j, bool ok) {
  Slot& slot = slots_[j];
  slot.progress.bytes.store(jobs_[j].size);
  finished_.fetch_add(1);
  std::lock_guard<std::mutex> lock(mutex_);
  slot.finished = true;
  slot.ok = ok;
  changed_.notify_all();
}

// The messages of `slot` from `printed` on that may go out now: while the
// job plays its warnings, as they come; its last words (what it wrote, or
// why it failed) only at its end, so that the bar is done with first when
// the job is the last. Called with mutex_ held.
std::vector<Message> Batch::Ready(const Slot& slot, std::size_t printed) const {
  std::size_t until = printed;
  while (until < slot.messages.size() && (slot.finished || slot.messages[until].kind == Message::kWarning)) ++until;
  return std::vector<Message>(slot.messages.begin() + static_cast<long>(printed),
                              slot.messages.begin() + static_cast<long>(until));
}

// Prints each job's messages as they come, the jobs in their order, and
// keeps the bar up to date meanwhile; true when every job went well.
bool Batch::PrintInOrder() {
  bool all_ok = true;
  std::size_t head = 0, printed = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  while (head < jobs_.size()) {
    const Slot& slot = slots_[head];
    std::vector<Message> ready = Ready(slot, printed);
    const bool finished = slot.finished, ok = slot.ok;
    if (ready.empty() && !finished) changed_.wait_for(lock, kLook);
    lock.unlock();
    printed += ready.size();
    if (finished && head + 1 == jobs_.size()) {
      const Totals t = Sum();
      bar_->Done(t.bytes, t.frames, t.finished);
    }
    for (Message& m : ready) Print(std::move(m));
    if (finished) {
      all_ok = all_ok && ok;
      ++head, printed = 0;
    }
    UpdateBar();
    lock.lock();
  }
  return all_ok;
}

// The missing fonts become a warning naming those not named before in the
// run; the bar makes way for every line.
void Batch::Print(Message m) {
  if (m.kind == Message::kMissingFonts) {
    const std::string warning = fonts_said_.Warning(m.fonts);
    if (warning.empty()) return;
    m = Message{Message::kWarning, MessageLine(m.text, warning), {}};
  }
  if (!report_.Shows(m)) return;
  bar_->Clear();
  report_.Print(m);
}

Batch::Totals Batch::Sum() const {
  Totals t;
  for (const Slot& slot : slots_) {
    t.bytes += slot.progress.bytes.load(std::memory_order_relaxed);
    t.frames += slot.progress.frames.load(std::memory_order_relaxed);
  }
  t.finished = finished_.load();
  return t;
}

void Batch::UpdateBar() {
  const Totals t = Sum();
  bar_->Update(t.bytes, t.frames, t.finished);
}

}  // namespace

int CoresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int RunBatch(const Options& options, const std::string& installed_fonts_dir) {
  Plan plan = PlanRun(options);
  if (!plan.error.empty()) {
    std::fprintf(stderr, "%s\n", TerminalSafe(plan.error).c_str());
    return 1;
  }
  return Batch(options, installed_fonts_dir, std::move(plan.jobs)).Run();
}

}  // namespace glidebar::player
