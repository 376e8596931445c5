/*
 * Carries out the runtime's file, terminal, directory and process calls on a POSIX system. Most
 * calls that can fail return a SysResult with either a value or an errno number, mostly made by
 * Result right after the call. MakeRaw and Close share saved_terminals_: a terminal made raw gets
 * its old settings back only when it is closed through Close.
 */
#include "runtime/posix_os.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glidebar::runtime {
namespace {

// Turns a system call's return value into a SysResult, reading errno at once.
SysResult Result(long value) {
  // EIO stands in for an errno of 0, so a failure can't look like success.
  if (value < 0) return SysResult{0, errno != 0 ? errno : EIO};
  return SysResult{value, 0};
}

}  // namespace

SysResult PosixOs::OpenRead(const std::string& path) {
  return Result(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

SysResult PosixOs::OpenWrite(const std::string& path) {
  // Without O_CREAT and O_TRUNC the file must exist and keeps its contents; TruncateHere can cut
  // it later.
  return Result(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
}

SysResult PosixOs::Create(const std::string& path) {
  // O_EXCL makes this fail with EEXIST when the name is taken, so no existing file is overwritten.
  return Result(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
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
    // The count may be less than n; writing the rest is left to the caller.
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
  // The position becomes the length: at position 100, a file of 250 bytes keeps its first 100.
  return Result(::ftruncate(handle, here));
}

SysResult PosixOs::Close(int handle) {
  // The settings must go back while the handle is still open. The entry is then erased, as the
  // system may give the same number to another file.
  auto saved = saved_terminals_.find(handle);
  if (saved != saved_terminals_.end()) {
    termios tio;
    std::memcpy(&tio, saved->second.data(), sizeof tio);
    ::tcsetattr(handle, TCSADRAIN, &tio);
    saved_terminals_.erase(saved);
  }
  return Result(::close(handle));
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
  std::string saved(reinterpret_cast<const char*>(&tio), sizeof tio);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  if (::tcsetattr(handle, TCSADRAIN, &tio) != 0) return Result(-1);
  // emplace keeps an existing entry, so a second MakeRaw on the handle does not replace the
  // original settings with raw ones.
  saved_terminals_.emplace(handle, std::move(saved));
  return SysResult{};
}

int PosixOs::TerminalWidth(int handle) {
  winsize ws{};
  // 0 means that the width is unknown, as for a file or a pipe.
  if (::ioctl(handle, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

void PosixOs::WaitForKey() {
  termios saved;
  if (::tcgetattr(kStdIn, &saved) != 0) return;
  termios raw = saved;
  // No echo, no line editing, and the break key is an ordinary key here.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  // The read waits without a time limit until one byte is there.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(kStdIn, TCSANOW, &raw) == 0) {
    ::tcflush(kStdIn, TCIFLUSH);
    unsigned char key;
    while (::read(kStdIn, &key, 1) < 0 && errno == EINTR) {
    }
  }
  ::tcsetattr(kStdIn, TCSANOW, &saved);
}

std::string PosixOs::CurrentDirectory() {
  std::string dir(256, '\0');
  for (;;) {
    if (::getcwd(dir.data(), dir.size()) != nullptr) {
      dir.resize(std::strlen(dir.c_str()));
      return dir;
    }
    if (errno != ERANGE) return "/";
    // Only ERANGE, a buffer too small, leads here: 256 grows to 512, then 1024. Other failures
    // give "/".
    dir.resize(dir.size() * 2);
  }
}

std::vector<std::string> PosixOs::ListDirectory(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  // A directory that can't be opened looks the same as an empty one. Names come in the system's
  // order, unsorted.
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
      continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

bool PosixOs::Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link to a missing file still counts as existing; IsDirectory
  // and IsExecutable follow them.
  return ::lstat(path.c_str(), &st) == 0;
}

bool PosixOs::IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixOs::IsExecutable(const std::string& path) {
  struct stat st;
  // The regular file test is needed because X_OK on a directory only means that it may be
  // searched.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

SysResult PosixOs::Spawn(const std::string& program,
                         const std::vector<std::string>& argv,
                         const std::vector<std::string>& env) {
  // The pointers borrow the strings of argv and env, which outlive the call. Both lists must end
  // with a null pointer.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  // The tool ignores SIGPIPE for its own console; the child gets the default.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int rc = ::posix_spawn(&pid, program.c_str(), nullptr, &attr, args.data(),
                         envp.data());
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself and need not set errno, so Result does not fit
  // here.
  if (rc != 0) return SysResult{0, rc};
  int status;
  // Waits for the child to end and leaves no zombie. Its exit status is not passed on: success
  // means only that the program was started.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return SysResult{};
}

}  // namespace glidebar::runtime
