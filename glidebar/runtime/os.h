// SPDX-License-Identifier: GPL-3.0-or-later
// The operating system as the run-time services see it: one small interface
// over byte-stream files, terminals, directories and child processes.
//
// Everything above this interface (buffering, byte rules, error numbers) is
// written against it, so tests can replace the host with an in-memory fake.
// Calls never throw, not even when memory runs out (that is ENOMEM); a
// failure comes back as the host's own error code (errno), read straight
// after the failing call, and ToolError (host_error.h) turns it into the
// tool's error numbers.
#ifndef GLIDEBAR_RUNTIME_OS_H_
#define GLIDEBAR_RUNTIME_OS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glidebar::runtime {

// The outcome of one system call: `value` on success (a handle, a byte
// count), or `error`, the host's errno, when it failed.
struct SysResult {
  long value = 0;
  int error = 0;
  bool ok() const { return error == 0; }
};

// Standard handles, the same on every host the tool runs on.
inline constexpr int kStdIn = 0;
inline constexpr int kStdOut = 1;

// What makes a file the same file under any name: its device and inode.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

class Os {
 public:
  virtual ~Os() = default;

  // Opens an existing file for reading only.
  virtual SysResult OpenRead(const std::string& path) = 0;
  // Opens an existing file for writing only, keeping its content. A regular
  // file without any write permission bit is read-only and refused with
  // EACCES, also for a user whom the host would let write it.
  virtual SysResult OpenWrite(const std::string& path) = 0;
  // Creates a new empty file with ordinary attributes, open for writing.
  virtual SysResult Create(const std::string& path) = 0;
  // Reads up to `n` bytes; a value of 0 is the end of the file.
  virtual SysResult Read(int handle, std::uint8_t* buf, std::size_t n) = 0;
  // Writes `n` bytes; the value may be smaller than `n` (a short write).
  virtual SysResult Write(int handle, const std::uint8_t* buf, std::size_t n) = 0;
  // Cuts a regular file at its current place; other files are left alone.
  virtual SysResult TruncateHere(int handle) = 0;
  // Closes a handle, first restoring a terminal that MakeRaw changed. Any
  // lock taken on the handle ends with it.
  virtual SysResult Close(int handle) = 0;
  // Takes an exclusive advisory lock on a regular file without waiting;
  // EWOULDBLOCK when another open of the file holds one. Other files, and
  // file systems without locks, are left alone.
  virtual SysResult Lock(int handle) = 0;
  // The device and inode of an open handle.
  virtual SysResult Identify(int handle, FileId& id) = 0;

  // True when the handle is a character device (a terminal, /dev/null).
  virtual bool IsCharDevice(int handle) = 0;
  // True when the handle is a terminal.
  virtual bool IsTerminal(int handle) = 0;
  // Turns a terminal's own output translation off until Close restores it.
  virtual SysResult MakeRaw(int handle) = 0;
  // The width of a terminal in columns, or 0 when it cannot be told.
  virtual int TerminalWidth(int handle) = 0;
  // Discards every key already waiting on standard input, waits for one key
  // without echo or flow control and takes all the bytes it sends, and
  // leaves the terminal's settings exactly as they were, also when a signal
  // ends the process during the wait.
  virtual void WaitForKey() = 0;

  // The process's working directory as an absolute host path; ENOENT when
  // it has been removed.
  virtual SysResult CurrentDirectory(std::string& dir) = 0;
  // The entry names of a directory (without "." and ".."), in no order.
  virtual SysResult ListDirectory(const std::string& dir, std::vector<std::string>& names) = 0;
  // The system's default search path for programs, for a missing PATH.
  virtual SysResult DefaultPath(std::string& path) = 0;
  // True when the path names an entry of any kind.
  virtual bool Exists(const std::string& path) = 0;
  // True when the path names a directory.
  virtual bool IsDirectory(const std::string& path) = 0;
  // True when the path names a regular file that may be executed.
  virtual bool IsExecutable(const std::string& path) = 0;

  // Starts `program` with `argv` and `env` and waits until it has ended,
  // ignoring interrupt and quit meanwhile (the child takes them, as with
  // system(3)). The value is 0 once the child has ended (its status is not
  // asked for); the error is that of the start itself (ENOENT, EACCES,
  // ENOEXEC, ENOMEM, EAGAIN).
  virtual SysResult Spawn(const std::string& program, const std::vector<std::string>& argv,
                          const std::vector<std::string>& env) = 0;
};

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_OS_H_
