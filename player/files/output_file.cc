// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/files/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "player/files/folder.h"

namespace glidebar::player {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The temporary files open now, for the signal handler. A slot holds a
// name made before it is stored, and is emptied before the name is freed.
// Scripts played at once have two outputs each, so there are slots for
// many more than any run opens at a time.
constexpr int kSlots = 1024;
std::atomic<char*> g_temporaries[kSlots];
static_assert(std::atomic<char*>::is_always_lock_free);

// Threads inside a Hold, where a temporary file comes or goes and its slot
// with it; and whether a signal's handler has begun its removals, after
// which no Hold begins.
std::atomic<int> g_holding{0};
std::atomic<bool> g_ending{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

extern "C" void RemoveAndRaise(int sig) {
  const int saved = errno;
  g_ending.store(true);
  // Other threads finish what they hold (a file made and entered, or
  // renamed and left), so the slots are whole when read; a thread stuck
  // there is not waited for past some seconds.
  const struct timespec pause = {0, 100000};
  for (long spins = 0; g_holding.load() != 0 && spins < 20000; ++spins) ::nanosleep(&pause, nullptr);
  for (std::atomic<char*>& slot : g_temporaries) {
    if (char* name = slot.load()) ::unlink(name);
  }
  // The handler was reset on entry: the signal, raised again, ends the
  // process as it would have, once this handler returns.
  ::raise(sig);
  errno = saved;
}

// A temporary file's making or going and its slot's change, as one step
// for the signal handler: the signals are held off in this thread, and a
// handler running in another waits until the step is done. Once a handler
// has begun, the step waits for the end of the process instead.
class Hold {
 public:
  Hold() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kInterrupts) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
    g_holding.fetch_add(1);
    if (g_ending.load()) {
      g_holding.fetch_sub(1);
      for (;;) ::pause();
    }
  }
  ~Hold() {
    g_holding.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  sigset_t old_;
};

// Takes a free slot for `name`; outputs opened on several threads at once
// each get their own.
int Enter(const std::string& name) {
  char* copy = ::strdup(name.c_str());
  if (copy == nullptr) throw std::bad_alloc();
  for (int i = 0; i < kSlots; ++i) {
    char* empty = nullptr;
    if (g_temporaries[i].compare_exchange_strong(empty, copy)) return i;
  }
  std::free(copy);
  return -1;  // more outputs at once than slots: never, with two per script
}

void Leave(int slot) {
  if (slot >= 0) std::free(g_temporaries[slot].exchange(nullptr));
}

// The process's umask, read once: reading it means setting it, which
// must not happen while other threads make files.
mode_t Umask() {
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return mask;
}

// A hidden name beside `path` for mkostemp to fill in: "." + the name +
// ".XXXXXX", the name cut short where that would pass the folder's limit
// on names (a target's name may be as long as the limit itself).
std::string TemporaryName(const std::string& path) {
  constexpr std::size_t kAdded = 8;  // "." and ".XXXXXX"
  const std::string folder = FolderOf(path);
  std::string base = BaseName(path);
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::size_t most = limit > static_cast<long>(kAdded) ? static_cast<std::size_t>(limit) - kAdded : 255 - kAdded;
  if (base.size() > most) base.resize(most);
  return folder + "/." + base + ".XXXXXX";
}

// Puts `from` in the place of `to` only when nothing is there: in one step
// where the file system can, else as a second link (which fails on a name
// taken) and the temporary name removed. False with errno set.
bool RenameNew(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

void RemoveTemporariesOnSignals() {
  for (int sig : kInterrupts) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = RemoveAndRaise;
    sigemptyset(&act.sa_mask);
    for (int other : kInterrupts) sigaddset(&act.sa_mask, other);
    act.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(sig, &act, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
  Umask();  // read now, while there is one thread
}

std::unique_ptr<OutputFile> OutputFile::Open(const OutputTarget& target, std::string* error) {
  if (target.in_place) {
    int fd = target.fd;
    if (fd < 0) fd = ::open(target.name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      *error = std::strerror(errno);
      return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(target, fd, "", -1));
  }
  std::string temp = TemporaryName(target.path);
  Hold hold;
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  // Memory running out from here on leaves no file behind.
  int slot = -1;
  try {
    slot = Enter(temp);
    return std::unique_ptr<OutputFile>(new OutputFile(target, fd, temp, slot));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    ::unlink(temp.c_str());
    Leave(slot);
    throw;
  }
}

OutputFile::OutputFile(const OutputTarget& target, int fd, std::string temp, int slot)
    : target_(target), fd_(fd), temp_(std::move(temp)), slot_(slot) {
  buffer_.reserve(kBufferSize);
  // Room for any reason a write gives, so that a failure, once the file
  // is made, never needs memory to be told (and the file is removed).
  error_.reserve(128);
}

OutputFile::~OutputFile() {
  if (!done_) Discard();
}

bool OutputFile::Write(const void* data, std::size_t size) {
  if (!error_.empty()) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (buffer_.size() + size > kBufferSize && !Flush()) return false;
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return buffer_.size() < kBufferSize || Flush();
}

bool OutputFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return true;
}

void OutputFile::Fail(int err) {
  if (error_.empty()) error_ = std::strerror(err);
}

bool OutputFile::Commit() {
  if (done_) return error_.empty();
  if (!error_.empty() || !Flush()) {
    Discard();
    return false;
  }
  done_ = true;
  if (temp_.empty()) {
    // Written in place; standard output and error stay open for others.
    if (target_.fd < 0 && ::close(fd_) != 0) Fail(errno);
    return error_.empty();
  }
  const mode_t mode = target_.mode >= 0 ? static_cast<mode_t>(target_.mode) : (0666 & ~Umask());
  if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) Fail(errno);
  if (::close(fd_) != 0) Fail(errno);
  fd_ = -1;
  Hold hold;
  if (error_.empty() &&
      !(target_.new_only ? RenameNew(temp_, target_.path) : ::rename(temp_.c_str(), target_.path.c_str()) == 0))
    Fail(errno);
  if (!error_.empty()) ::unlink(temp_.c_str());
  Leave(slot_);
  return error_.empty();
}

void OutputFile::Discard() {
  done_ = true;
  if (temp_.empty()) {
    if (target_.fd < 0 && fd_ >= 0) ::close(fd_);
    return;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  Hold hold;
  ::unlink(temp_.c_str());
  Leave(slot_);
}

}  // namespace glidebar::player
