// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/posix_os.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>

namespace glidebar::runtime {
namespace {

// Turns a system call's return value into a SysResult, reading errno at once.
SysResult Result(long value) {
  if (value < 0) return SysResult{0, errno != 0 ? errno : EIO};
  return SysResult{value, 0};
}

constexpr SysResult kNoMemory{0, ENOMEM};

bool IsRegular(int handle) {
  struct stat st;
  return ::fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
}

// The key prompt's terminal settings, for a signal that ends the process
// while the prompt waits.
termios g_key_saved;
volatile sig_atomic_t g_key_waiting = 0;
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

extern "C" void RestoreTerminalAndEnd(int sig) {
  if (g_key_waiting) ::tcsetattr(kStdIn, TCSANOW, &g_key_saved);
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered, with its default action, once this returns
}

// Long enough for the rest of a key's bytes to arrive after its first.
constexpr int kRestOfKeyMs = 50;

// Reads one key: its first bytes, then whatever follows at once (the rest
// of an escape sequence or of a multi-byte character).
void TakeOneKey() {
  unsigned char buf[64];
  ssize_t got;
  while ((got = ::read(kStdIn, buf, sizeof buf)) < 0 && errno == EINTR) {
  }
  if (got <= 0) return;
  for (int reads = 0; reads < 16; ++reads) {
    pollfd p{kStdIn, POLLIN, 0};
    int ready = ::poll(&p, 1, kRestOfKeyMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) return;
    if (::read(kStdIn, buf, sizeof buf) <= 0) return;
  }
}

}  // namespace

bool ReserveStandardHandles() {
  for (int fd = kStdIn; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one, since the lower ones are open.
    int null = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (null < 0) return false;
    if (null != fd) {
      if (::dup2(null, fd) != fd) return false;
      ::close(null);
    }
  }
  return true;
}

SysResult PosixOs::OpenRead(const std::string& path) {
  return Result(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

SysResult PosixOs::OpenWrite(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Result(-1);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
    // The read-only attribute: no write bit at all, whoever asks.
    ::close(fd);
    return SysResult{0, EACCES};
  }
  return SysResult{fd, 0};
}

SysResult PosixOs::Create(const std::string& path) {
  return Result(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
}

SysResult PosixOs::Read(int handle, std::uint8_t* buf, std::size_t n) {
  for (;;) {
    ssize_t got = ::read(handle, buf, n);
    if (got < 0 && errno == EINTR) continue;
    return Result(got);
  }
}

SysResult PosixOs::Write(int handle, const std::uint8_t* buf, std::size_t n) {
  for (;;) {
    ssize_t put = ::write(handle, buf, n);
    if (put < 0 && errno == EINTR) continue;
    return Result(put);
  }
}

SysResult PosixOs::TruncateHere(int handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return Result(-1);
  // Pipes and devices have no length to cut.
  if (!S_ISREG(st.st_mode)) return SysResult{};
  off_t here = ::lseek(handle, 0, SEEK_CUR);
  if (here < 0) return Result(-1);
  return Result(::ftruncate(handle, here));
}

SysResult PosixOs::Close(int handle) {
  auto saved = saved_terminals_.find(handle);
  if (saved != saved_terminals_.end()) {
    termios tio;
    std::memcpy(&tio, saved->second.data(), sizeof tio);
    ::tcsetattr(handle, TCSADRAIN, &tio);
    saved_terminals_.erase(saved);
  }
  return Result(::close(handle));
}

SysResult PosixOs::Lock(int handle) {
  // Two writers of one device or pipe do not corrupt a file.
  if (!IsRegular(handle)) return SysResult{};
  while (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return SysResult{};
    return Result(-1);
  }
  return SysResult{};
}

SysResult PosixOs::Identify(int handle, FileId& id) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return Result(-1);
  id = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return SysResult{};
}

bool PosixOs::IsCharDevice(int handle) {
  struct stat st;
  return ::fstat(handle, &st) == 0 && S_ISCHR(st.st_mode);
}

bool PosixOs::IsTerminal(int handle) { return ::isatty(handle) == 1; }

SysResult PosixOs::MakeRaw(int handle) {
  if (!IsTerminal(handle)) return SysResult{};
  termios tio;
  if (::tcgetattr(handle, &tio) != 0) return Result(-1);
  try {
    std::string saved(reinterpret_cast<const char*>(&tio), sizeof tio);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (::tcsetattr(handle, TCSADRAIN, &tio) != 0) return Result(-1);
    saved_terminals_.emplace(handle, std::move(saved));
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  return SysResult{};
}

int PosixOs::TerminalWidth(int handle) {
  winsize ws{};
  if (::ioctl(handle, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

void PosixOs::WaitForKey() {
  termios saved;
  if (::tcgetattr(kStdIn, &saved) != 0) return;
  g_key_saved = saved;
  g_key_waiting = 1;
  struct sigaction restore {};
  restore.sa_handler = RestoreTerminalAndEnd;
  sigemptyset(&restore.sa_mask);
  for (int sig : kEndingSignals) sigaddset(&restore.sa_mask, sig);
  struct sigaction before[std::size(kEndingSignals)];
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &before[i]);
    // A signal the tool was started to ignore stays ignored.
    if (before[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &restore, nullptr);
  }
  termios raw = saved;
  // No echo, no line editing, no flow control: the break key and Ctrl-S
  // are ordinary keys here.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(kStdIn, TCSANOW, &raw) == 0) {
    ::tcflush(kStdIn, TCIFLUSH);
    TakeOneKey();
  }
  ::tcsetattr(kStdIn, TCSANOW, &saved);
  g_key_waiting = 0;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (before[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &before[i], nullptr);
  }
}

SysResult PosixOs::CurrentDirectory(std::string& dir) {
  try {
    std::string buf(256, '\0');
    for (;;) {
      if (::getcwd(buf.data(), buf.size()) != nullptr) {
        buf.resize(std::strlen(buf.c_str()));
        // Older hosts mark a directory outside the process's root so.
        if (buf.empty() || buf[0] != '/') return SysResult{0, ENOENT};
        dir = std::move(buf);
        return SysResult{};
      }
      if (errno != ERANGE) return Result(-1);
      buf.resize(buf.size() * 2);
    }
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

SysResult PosixOs::ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (d == nullptr) return Result(-1);
  SysResult result;
  try {
    for (;;) {
      errno = 0;
      dirent* e = ::readdir(d);
      if (e == nullptr) {
        if (errno != 0) result = SysResult{0, errno};
        break;
      }
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      names.emplace_back(e->d_name);
    }
  } catch (const std::bad_alloc&) {
    result = kNoMemory;
  }
  ::closedir(d);
  return result;
}

SysResult PosixOs::DefaultPath(std::string& path) {
  std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return Result(-1);
  try {
    std::string buf(size, '\0');
    ::confstr(_CS_PATH, buf.data(), size);
    buf.resize(size - 1);
    path = std::move(buf);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  return SysResult{};
}

bool PosixOs::Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool PosixOs::IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixOs::IsExecutable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

SysResult PosixOs::Spawn(const std::string& program, const std::vector<std::string>& argv,
                         const std::vector<std::string>& env) {
  std::vector<char*> args;
  std::vector<char*> envp;
  try {
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }

  // As system(3) does: while the child runs, the terminal's interrupt and
  // quit keys are the child's business, and the tool carries on after it.
  struct sigaction ignore {
  }, old_int, old_quit;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);

  // The child gets the defaults of what the tool ignores for itself, and
  // interrupt and quit as the tool found them.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  if (old_int.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
  if (old_quit.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int rc = ::posix_spawn(&pid, program.c_str(), nullptr, &attr, args.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  if (rc == 0) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  return SysResult{0, rc};
}

}  // namespace glidebar::runtime
