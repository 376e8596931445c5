// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/files/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace glidebar::player {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The temporary files open now, for the signal handler. A slot holds a
// name made before it is stored, and is emptied before the name is freed,
// so the handler sees whole names or none.
constexpr int kSlots = 8;
std::atomic<char*> g_temporaries[kSlots];
static_assert(std::atomic<char*>::is_always_lock_free);

extern "C" void RemoveAndRaise(int sig) {
  const int saved = errno;
  for (std::atomic<char*>& slot : g_temporaries) {
    if (char* name = slot.load()) ::unlink(name);
  }
  // The handler was reset on entry: the signal, raised again, ends the
  // process as it would have, once this handler returns.
  ::raise(sig);
  errno = saved;
}

// Signals held off while a temporary file comes or goes, so none is left
// behind between its making and its entry in a slot.
class Hold {
 public:
  Hold() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kInterrupts) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~Hold() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

int Enter(const std::string& name) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_temporaries[i].load() == nullptr) {
      g_temporaries[i].store(::strdup(name.c_str()));
      return i;
    }
  }
  return -1;  // more outputs at once than slots: never, with two per script
}

void Leave(int slot) {
  if (slot >= 0) std::free(g_temporaries[slot].exchange(nullptr));
}

mode_t Umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string Base(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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
  std::string temp = Folder(target.path) + "/." + Base(target.path) + ".XXXXXX";
  Hold hold;
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  const int slot = Enter(temp);
  return std::unique_ptr<OutputFile>(new OutputFile(target, fd, temp, slot));
}

OutputFile::OutputFile(const OutputTarget& target, int fd, std::string temp, int slot)
    : target_(target), fd_(fd), temp_(std::move(temp)), slot_(slot) {
  buffer_.reserve(kBufferSize);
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
  if (error_.empty() && !(target_.new_only ? RenameNew(temp_, target_.path) : ::rename(temp_.c_str(), target_.path.c_str()) == 0))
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
