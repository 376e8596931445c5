// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/fake_os.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace glidebar::runtime {

// Plays the operating system in memory, so that code can be run against files, devices and
// failures without touching the host. Paths are plain keys into maps and sets, and a handle holds
// just a path, a position and flags; content is looked up by path on each call, so two handles on
// one file see each other's writes. A test first adds its files and sets the error fields, then
// runs the code, then inspects the contents and the recorded calls. A forced error is tested
// before the normal outcome is worked out.
FakeOs::FakeOs() {
  directories_ = {"/", "/work", "/dev"};
  AddCharDevice("/dev/null", false);
}

// Replaces earlier content and does not add the parent directory: OpenRead still answers ENOENT
// for a file whose parent was not added.
void FakeOs::AddFile(const std::string& path, std::string content) { files_[path] = std::move(content); }

void FakeOs::AddDirectory(const std::string& path) { directories_.insert(path); }

void FakeOs::AddCharDevice(const std::string& path, bool terminal) { devices_[path] = Device{terminal}; }

void FakeOs::AddFifo(const std::string& path) {
  files_[path] = "";
  // The read offset belongs to the path, not to a handle, so bytes taken through one handle are
  // gone for the next.
  fifos_[path] = 0;
}

void FakeOs::AddExecutable(const std::string& path) {
  executables_.insert(path);
  files_[path] = "#!";
}

// A missing file and an empty one both give an empty string; Exists tells them apart.
std::string FakeOs::FileContent(const std::string& path) const {
  auto it = files_.find(path);
  return it == files_.end() ? std::string() : it->second;
}

std::string FakeOs::Parent(const std::string& path) const {
  std::size_t slash = path.find_last_of('/');
  // "/work/a" gives "/work"; "/a" and a name without a slash both give "/".
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

SysResult FakeOs::Open(const std::string& path) {
  // The limit counts handles open at this moment, so a Close makes room again. Numbers keep rising
  // and are not reused, so a handle kept after Close gets EBADF.
  if (static_cast<int>(handles_.size()) >= max_handles) return {0, EMFILE};
  int h = next_handle_++;
  handles_[h] = Handle{path};
  return {h, 0};
}

SysResult FakeOs::OpenRead(const std::string& path) {
  if (auto e = open_errors.find(path); e != open_errors.end()) return {0, e->second};
  if (!directories_.count(Parent(path))) return {0, ENOENT};
  if (!files_.count(path) && !devices_.count(path)) return {0, ENOENT};
  return Open(path);
}

SysResult FakeOs::OpenWrite(const std::string& path) {
  if (auto e = open_errors.find(path); e != open_errors.end()) return {0, e->second};
  // Must come before the lookup below: a directory is not in files_ and would otherwise be
  // reported as ENOENT. Opening for writing neither creates nor shortens the file; Create and
  // TruncateHere do that.
  if (directories_.count(path)) return {0, EISDIR};
  if (!files_.count(path) && !devices_.count(path)) return {0, ENOENT};
  if (read_only.count(path)) return {0, EACCES};
  return Open(path);
}

SysResult FakeOs::Create(const std::string& path) {
  if (create_error != 0) return {0, create_error};
  if (!directories_.count(Parent(path))) return {0, ENOENT};
  if (files_.count(path)) return {0, EEXIST};
  SysResult h = Open(path);
  // The empty file appears only once a handle was granted, so a refusal for too many handles
  // leaves nothing behind.
  if (h.ok()) files_[path] = "";
  return h;
}

SysResult FakeOs::Read(int handle, std::uint8_t* buf, std::size_t n) {
  if (handle == kStdIn) {
    std::size_t got = std::min(n, stdin_bytes.size() - stdin_pos_);
    std::memcpy(buf, stdin_bytes.data() + stdin_pos_, got);
    stdin_pos_ += got;
    return {static_cast<long>(got), 0};
  }
  auto it = handles_.find(handle);
  if (it == handles_.end()) return {0, EBADF};
  read_sizes.push_back(n);
  // The count rises before the comparison and must match exactly, so one read fails and a retry
  // goes through. Reads of standard input are not counted.
  if (++file_reads_ == fail_read_at) return {0, fail_read_error};
  if (devices_.count(it->second.path)) return {0, 0};
  const std::string& data = files_[it->second.path];
  if (auto fifo = fifos_.find(it->second.path); fifo != fifos_.end()) it->second.pos = fifo->second;
  // Another handle may have truncated the file below this position; without the test the unsigned
  // subtraction would wrap. Zero bytes means end of file.
  std::size_t got = it->second.pos < data.size() ? std::min(n, data.size() - it->second.pos) : 0;
  std::memcpy(buf, data.data() + it->second.pos, got);
  it->second.pos += got;
  // Stores the advanced offset back for whichever handle reads the fifo next.
  if (auto fifo = fifos_.find(it->second.path); fifo != fifos_.end()) fifo->second = it->second.pos;
  return {static_cast<long>(got), 0};
}

SysResult FakeOs::Write(int handle, const std::uint8_t* buf, std::size_t n) {
  if (handle == kStdOut) {
    stdout_bytes.append(reinterpret_cast<const char*>(buf), n);
    return {static_cast<long>(n), 0};
  }
  auto it = handles_.find(handle);
  if (it == handles_.end()) return {0, EBADF};
  write_sizes.push_back(n);
  if (++file_writes_ == fail_write_at) return {0, fail_write_error};
  if (devices_.count(it->second.path)) return {static_cast<long>(n), 0};
  std::size_t put = n;
  // A negative disk_room means no limit. With room for 10 and 8 already written, a write of 5 puts
  // 2 and reports 2; the next one puts 0 and fails with ENOSPC. Overwritten bytes count too, and
  // truncating gives no room back.
  if (disk_room >= 0) put = static_cast<std::size_t>(std::clamp<long>(disk_room - written_, 0, static_cast<long>(n)));
  if (put == 0 && n > 0) return {0, ENOSPC};
  written_ += static_cast<long>(put);
  std::string& data = files_[it->second.path];
  // A fifo write lands at the end whatever the handle's position was.
  if (fifos_.count(it->second.path)) it->second.pos = data.size();
  // Grows the file only when the write passes its end, so overwriting 3 bytes at position 4 of a
  // 10-byte file keeps the rest.
  if (data.size() < it->second.pos + put) data.resize(it->second.pos + put);
  std::memcpy(data.data() + it->second.pos, buf, put);
  it->second.pos += put;
  return {static_cast<long>(put), 0};
}

SysResult FakeOs::TruncateHere(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return {0, EBADF};
  ++truncates;
  // Devices and fifos have nothing to cut, yet the call succeeds and is counted.
  if (files_.count(it->second.path) && !fifos_.count(it->second.path)) files_[it->second.path].resize(it->second.pos);
  return {};
}

SysResult FakeOs::Close(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return {0, EBADF};
  if (it->second.raw) restored_paths.push_back(it->second.path);
  // The lock flag lives in the handle, so erasing the handle also releases its lock.
  handles_.erase(it);
  return {};
}

SysResult FakeOs::Lock(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return {0, EBADF};
  const std::string& path = it->second.path;
  // Success without taking a lock, so several handles can hold one device or fifo at once.
  if (devices_.count(path) || fifos_.count(path)) return {};
  if (locked_elsewhere.count(path)) return {0, EWOULDBLOCK};
  for (const auto& [h, other] : handles_) {
    // A second handle on the same path conflicts even within one process, while locking the same
    // handle again succeeds.
    if (h != handle && other.locked && other.path == path) return {0, EWOULDBLOCK};
  }
  it->second.locked = true;
  return {};
}

SysResult FakeOs::Identify(int handle, FileId& id) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return {0, EBADF};
  // emplace leaves an existing entry alone, so a path keeps its number however often it is opened;
  // the first path gets 1, the next new one 2.
  auto [ino, added] = inodes_.emplace(it->second.path, inodes_.size() + 1);
  id = FileId{1, ino->second};
  return {};
}

bool FakeOs::IsCharDevice(int handle) {
  if (handle == kStdIn) return stdin_terminal;
  if (handle == kStdOut) return stdout_terminal;
  auto it = handles_.find(handle);
  return it != handles_.end() && devices_.count(it->second.path) > 0;
}

bool FakeOs::IsTerminal(int handle) {
  if (handle == kStdIn) return stdin_terminal;
  if (handle == kStdOut) return stdout_terminal;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return false;
  auto dev = devices_.find(it->second.path);
  return dev != devices_.end() && dev->second.terminal;
}

SysResult FakeOs::MakeRaw(int handle) {
  if (raw_error != 0) return {0, raw_error};
  auto it = handles_.find(handle);
  // On anything but a terminal this does nothing and still succeeds; only real changes are
  // recorded, and Close records the matching restore.
  if (it != handles_.end() && IsTerminal(handle)) {
    it->second.raw = true;
    raw_paths.push_back(it->second.path);
  }
  return {};
}

int FakeOs::TerminalWidth(int handle) { return IsTerminal(handle) ? terminal_width : 0; }

SysResult FakeOs::CurrentDirectory(std::string& dir) {
  if (cwd_error != 0) return {0, cwd_error};
  dir = cwd;
  return {};
}

SysResult FakeOs::DefaultPath(std::string& path) {
  path = default_path;
  return {};
}

SysResult FakeOs::ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  if (auto e = list_errors.find(dir); e != list_errors.end()) return {0, e->second};
  if (!directories_.count(dir)) return {0, ENOENT};
  // The root already ends in a slash; adding another would make "//", which no path starts with.
  std::string prefix = dir == "/" ? "/" : dir + "/";
  auto add = [&](const std::string& path) {
    // Keeps direct children only: for "/work", "/work/a" gives "a", "/work/sub/b" has a further
    // slash and is skipped, and "/workshop" fails on the prefix's slash.
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
        path.find('/', prefix.size()) == std::string::npos)
      names.push_back(path.substr(prefix.size()));
  };
  for (const auto& [path, data] : files_) add(path);
  for (const std::string& path : directories_) add(path);
  for (const auto& [path, dev] : devices_) add(path);
  return {};
}

bool FakeOs::Exists(const std::string& path) {
  return files_.count(path) || directories_.count(path) || devices_.count(path);
}

bool FakeOs::IsDirectory(const std::string& path) { return directories_.count(path) > 0; }

bool FakeOs::IsExecutable(const std::string& path) { return executables_.count(path) > 0; }

SysResult FakeOs::Spawn(const std::string& program, const std::vector<std::string>& argv,
                        const std::vector<std::string>& env) {
  // Recorded before the result is known, so an attempt that fails with spawn_error is seen too; no
  // program is run.
  spawns.push_back(SpawnCall{program, argv, env});
  return {0, spawn_error};
}

}  // namespace glidebar::runtime
