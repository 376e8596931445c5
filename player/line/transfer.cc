// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/line/transfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace glidebar::player {
namespace {

constexpr char kCan = 0x18;
constexpr int kRefusalCans = 10;
constexpr auto kCanGap = std::chrono::milliseconds(100);
constexpr std::size_t kPumpPiece = 1 << 14;
// ZModem's last word from the receiver, its ZFIN header in hex, after
// which it waits for the sender's "OO". A sender on a terminal often loses
// those two bytes as it gives the terminal back, and rz would then wait
// half a minute: they are given to it after a second.
constexpr std::string_view kZfin =
    "**\x18"
    "B08";
constexpr auto kOverAndOutWait = std::chrono::seconds(1);

// The program on PATH by its Debian name, or by the "l" name other systems
// install lrzsz's under; "" when neither is there.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (const std::string& program : {name, "l" + name}) {
    for (std::size_t start = 0; start <= dirs.size();) {
      std::size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
      const std::string full = dir + "/" + program;
      if (::access(full.c_str(), X_OK) == 0) return full;
      start = end + 1;
    }
  }
  return "";
}

// lrzsz's words for the request: the program and its arguments. Receivers
// run restricted; a name follows "--", so that none reads as an option.
std::vector<std::string> Command(const TransferRequest& r) {
  const std::string& file = r.name;
  if (r.upload) {
    switch (r.protocol) {
      case 0:
      case 1: return {"sx", "-q", "--", file};
      case 2: return {"sx", "-q", "-k", "--", file};
      case 5: return {"sb", "-q", "--", file};
      default: return {"sz", "-q", "--", file};
    }
  }
  switch (r.protocol) {
    case 0: return {"rx", "-q", "-R", "--", file};
    case 1:
    case 2: return {"rx", "-q", "-R", "-c", "--", file};
    case 5: return {"rb", "-q", "-R", "-u"};
    default: return {"rz", "-q", "-R", "-u"};
  }
}

// In the child: the socket as standard input and output, nothing on
// standard error, no terminal, in `dir`.
[[noreturn]] void RunChild(int end, const char* dir, const char* program, char* const* argv) {
  ::setsid();
  ::dup2(end, 0), ::dup2(end, 1);
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, 2);
  for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  if (::chdir(dir) != 0) ::_exit(126);
  ::signal(SIGPIPE, SIG_DFL);
  ::execv(program, argv);
  ::_exit(127);
}

// The regular files directly in `dir`, by name.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    struct stat st {};
    const std::string name = e->d_name;
    if (::lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  ::closedir(d);
  return names;
}

std::string ReadStart(const std::string& path, std::size_t limit) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return bytes;
  char buffer[1 << 16];
  ssize_t n;
  while (bytes.size() < limit && (n = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()))) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

bool ProtocolSpoken(int protocol) {
  return protocol == 0 || protocol == 1 || protocol == 2 || protocol == 5 || protocol == 7;
}

bool ProtocolNamesFiles(int protocol) { return protocol >= 5 && protocol <= 7; }

namespace {

// Why `request` cannot be made, before anything is run; "" when it can.
std::string Unmakeable(const TransferRequest& request) {
  if (request.protocol == 3) return "lrzsz has no XModem-1K-G";
  if (request.protocol == 4) return "lrzsz has no Kermit";
  if (request.protocol == 6) return "lrzsz has no YModem-G";
  if (request.protocol < 0 || request.protocol >= kProtocols || !ProtocolSpoken(request.protocol))
    return "no such protocol";
  if ((request.upload || !ProtocolNamesFiles(request.protocol)) && PlainName(request.name).empty())
    return "the board gave no usable file name";
  return "";
}

}  // namespace

std::unique_ptr<Transfer> Transfer::Start(const TransferRequest& request, std::string* error) {
  if (*error = Unmakeable(request); !error->empty()) return nullptr;
  const std::string program = FindProgram(Command(request).front());
  if (program.empty()) {
    *error =
        "no " + Command(request).front() + " to " + (request.upload ? "send" : "receive") + " with (install lrzsz)";
    return nullptr;
  }
  std::unique_ptr<Transfer> t(new Transfer());
  t->request_ = request;
  t->request_.name = PlainName(request.name);
  if (!t->Prepare(error) || !t->Launch(program, error)) return nullptr;
  return t;
}

bool Transfer::Prepare(std::string* error) {
  const std::string& folder = request_.folder;
  if (request_.upload) {
    const std::string found = FindName(folder, request_.name);
    struct stat st {};
    if (found.empty() || ::lstat((folder + "/" + found).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      *error = "no file " + request_.name + " to send in " + folder;
      return false;
    }
    request_.name = found;
    return true;
  }
  std::string pattern = folder + "/.ripview-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    *error = "cannot receive into " + folder + ": " + std::strerror(errno);
    return false;
  }
  private_ = pattern;
  return true;
}

bool Transfer::Launch(const std::string& program, std::string* error) {
  // All the child needs is made before the fork, so that it only execs.
  const std::vector<std::string> words = Command(request_);
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  const std::string dir = private_.empty() ? request_.folder : private_;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    *error = std::string("cannot start the transfer: ") + std::strerror(errno);
    return false;
  }
  const pid_t pid = ::fork();
  if (pid == 0) RunChild(ends[1], dir.c_str(), program.c_str(), argv.data());
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    *error = std::string("cannot start the transfer: ") + std::strerror(errno);
    return false;
  }
  ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  pid_ = pid;
  fd_ = ends[0];
  return true;
}

std::unique_ptr<Transfer> Transfer::Refusal() { return std::unique_ptr<Transfer>(new Transfer()); }

Transfer::~Transfer() {
  Stop();
  if (!private_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(private_, ignored);
  }
}

bool Transfer::FromBoard(std::string_view bytes) {
  if (refusal()) return true;  // passed over until the refusal is sent
  const std::size_t fits = room();
  to_program_.append(bytes.substr(0, fits));
  return bytes.size() <= fits;
}

bool Transfer::Pump(Connection& line) {
  if (refusal()) {
    const auto now = std::chrono::steady_clock::now();
    if (cans_ < kRefusalCans && now >= next_can_) {
      line.Send(std::string_view(&kCan, 1));
      ++cans_;
      next_can_ = now + kCanGap;
    }
    return cans_ < kRefusalCans;
  }
  while (!to_program_.empty() && fd_ >= 0) {
    const ssize_t n = ::send(fd_, to_program_.data(), to_program_.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The program has stopped reading for good: what it did not take is
      // the board's after the transfer, passed over.
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) to_program_.clear();
      break;
    }
    to_program_.erase(0, static_cast<std::size_t>(n));
  }
  while (!eof_ && !line.wants_write() && Send(line)) {
  }
  if (zfin_at_ != std::chrono::steady_clock::time_point{} && !over_and_out_ &&
      std::chrono::steady_clock::now() >= zfin_at_ + kOverAndOutWait) {
    over_and_out_ = true;
    to_program_ += "OO";
  }
  Reap(eof_);
  return !(eof_ && status_ >= 0);
}

// One piece of the program's output onto the line; false when none came.
bool Transfer::Send(Connection& line) {
  char buffer[kPumpPiece];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) eof_ = true;
  if (n <= 0) return false;
  const std::string_view out(buffer, static_cast<std::size_t>(n));
  line.Send(out);
  sent_ += static_cast<std::uint64_t>(n);
  if (!request_.upload && request_.protocol == 7) WatchForZfin(out);
  return true;
}

void Transfer::WatchForZfin(std::string_view out) {
  tail_.append(out);
  if (tail_.find(kZfin) != std::string::npos && zfin_at_ == std::chrono::steady_clock::time_point{})
    zfin_at_ = std::chrono::steady_clock::now();
  tail_.erase(0, tail_.size() - std::min(tail_.size(), kZfin.size() - 1));
}

void Transfer::Reap(bool wait) {
  if (pid_ <= 0 || status_ >= 0) return;
  int status = 0;
  if (::waitpid(pid_, &status, wait ? 0 : WNOHANG) == pid_) status_ = status;
}

void Transfer::Stop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (pid_ <= 0 || status_ >= 0) return;
  ::kill(-pid_, SIGTERM);
  for (int i = 0; i < 50 && status_ < 0; ++i) {
    Reap(false);
    if (status_ < 0) ::usleep(10000);
  }
  if (status_ < 0) {
    ::kill(-pid_, SIGKILL);
    Reap(true);
  }
}

void Transfer::BoardEnded() {
  to_program_.clear();
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

void Transfer::Cancel(Connection& line) {
  line.Send(std::string(kRefusalCans, kCan));
  Stop();
}

std::string Transfer::file() const {
  if (private_.empty()) return request_.name;
  std::string newest = request_.name;
  timespec when{};
  for (const std::string& name : FilesIn(private_)) {
    struct stat st {};
    if (::lstat((private_ + "/" + name).c_str(), &st) != 0) continue;
    // The change time, as the receiver gives a file its sender's time.
    if (st.st_ctim.tv_sec > when.tv_sec || (st.st_ctim.tv_sec == when.tv_sec && st.st_ctim.tv_nsec >= when.tv_nsec)) {
      when = st.st_ctim;
      newest = name;
    }
  }
  return newest;
}

std::uint64_t Transfer::bytes() const {
  if (private_.empty()) return sent_;
  struct stat st {};
  const std::string name = file();
  if (name.empty() || ::lstat((private_ + "/" + name).c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

bool Transfer::Finish(std::vector<Received>* received) {
  Stop();
  const bool ok = status_ >= 0 && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
  // What a failed transfer left may be cut short: none of it is kept.
  if (private_.empty() || !ok) return ok;
  for (const std::string& name : FilesIn(private_)) {
    Received r;
    r.name = PlainName(name);
    if (r.name.empty()) continue;
    const std::string path = private_ + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) r.size = static_cast<std::uint64_t>(st.st_size);
    const Placement p = request_.place ? request_.place(r.name) : Placement{request_.folder};
    if (p.play) r.bytes = ReadStart(path, kPlayLimit);
    if (p.keep) {
      r.folder = p.folder;
      r.placed = MoveInto(path, p.folder, r.name, p.clash, &r.refused);
    }
    received->push_back(std::move(r));
  }
  return ok;
}

}  // namespace glidebar::player
