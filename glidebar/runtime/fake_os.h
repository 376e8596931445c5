// SPDX-License-Identifier: GPL-3.0-or-later
// An in-memory host for tests: files, directories, standard input and
// output, terminals and child processes, with failures on request ("the 3rd
// write returns ENOSPC", "writes stop after 1,000 bytes").
#ifndef GLIDEBAR_RUNTIME_FAKE_OS_H_
#define GLIDEBAR_RUNTIME_FAKE_OS_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "glidebar/runtime/os.h"

namespace glidebar::runtime {

class FakeOs : public Os {
 public:
  FakeOs();

  // Set-up and inspection.
  void AddFile(const std::string& path, std::string content);
  void AddDirectory(const std::string& path);
  void AddCharDevice(const std::string& path, bool terminal);
  // A FIFO: neither a regular file nor a character device. What is written
  // goes on at its end and is read back once, by whichever handle reads
  // first; FileContent gives every byte that went into it.
  void AddFifo(const std::string& path);
  void AddExecutable(const std::string& path);
  std::string FileContent(const std::string& path) const;
  bool HasFile(const std::string& path) const { return files_.count(path) > 0; }
  int OpenHandles() const { return static_cast<int>(handles_.size()); }

  std::string cwd = "/work";
  std::string stdout_bytes;
  std::string stdin_bytes;
  bool stdin_terminal = false;
  bool stdout_terminal = false;
  int terminal_width = 0;
  int keys_waited = 0;

  // Failures: the n-th write or read to a file (counted from 1) fails with
  // the error, or (for writes) stops after `disk_room` bytes in all.
  int fail_write_at = 0;
  int fail_write_error = 0;
  int fail_read_at = 0;
  int fail_read_error = 0;
  long disk_room = -1;
  std::map<std::string, int> open_errors;  // path -> errno for any open
  int create_error = 0;
  int raw_error = 0;
  int max_handles = 1000;
  int spawn_error = 0;
  int cwd_error = 0;                       // CurrentDirectory fails so
  std::map<std::string, int> list_errors;  // directory -> errno for a listing
  std::set<std::string> read_only;         // OpenWrite refuses with EACCES
  std::set<std::string> locked_elsewhere;  // Lock fails with EWOULDBLOCK
  std::string default_path = "/bin:/usr/bin";

  // What happened.
  std::vector<std::size_t> write_sizes;  // every write to a file, in order
  std::vector<std::size_t> read_sizes;   // every read request of a file
  int truncates = 0;
  struct SpawnCall {
    std::string program;
    std::vector<std::string> argv;
    std::vector<std::string> env;
  };
  std::vector<SpawnCall> spawns;
  std::vector<std::string> raw_paths;       // terminals put into raw mode
  std::vector<std::string> restored_paths;  // and restored at close

  SysResult OpenRead(const std::string& path) override;
  SysResult OpenWrite(const std::string& path) override;
  SysResult Create(const std::string& path) override;
  SysResult Read(int handle, std::uint8_t* buf, std::size_t n) override;
  SysResult Write(int handle, const std::uint8_t* buf, std::size_t n) override;
  SysResult TruncateHere(int handle) override;
  SysResult Close(int handle) override;
  SysResult Lock(int handle) override;
  SysResult Identify(int handle, FileId& id) override;
  bool IsCharDevice(int handle) override;
  bool IsTerminal(int handle) override;
  SysResult MakeRaw(int handle) override;
  int TerminalWidth(int handle) override;
  void WaitForKey() override { ++keys_waited; }
  SysResult CurrentDirectory(std::string& dir) override;
  SysResult ListDirectory(const std::string& dir, std::vector<std::string>& names) override;
  SysResult DefaultPath(std::string& path) override;
  bool Exists(const std::string& path) override;
  bool IsDirectory(const std::string& path) override;
  bool IsExecutable(const std::string& path) override;
  SysResult Spawn(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& env) override;

 private:
  struct Device {
    bool terminal;
  };
  struct Handle {
    std::string path;
    std::size_t pos = 0;
    bool raw = false;
    bool locked = false;
  };
  SysResult Open(const std::string& path);
  std::string Parent(const std::string& path) const;

  std::map<std::string, std::string> files_;
  std::set<std::string> directories_;
  std::map<std::string, Device> devices_;
  std::map<std::string, std::size_t> fifos_;  // path -> bytes read out of it
  std::set<std::string> executables_;
  std::map<int, Handle> handles_;
  std::map<std::string, std::uint64_t> inodes_;
  int next_handle_ = 3;
  int file_writes_ = 0;
  int file_reads_ = 0;
  long written_ = 0;
  std::size_t stdin_pos_ = 0;
};

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_FAKE_OS_H_
