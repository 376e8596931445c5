// SPDX-License-Identifier: GPL-3.0-or-later
// The real operating system behind the Os interface, for Linux and other
// POSIX hosts. This is the one place where errno is read.
#ifndef GLIDEBAR_RUNTIME_POSIX_OS_H_
#define GLIDEBAR_RUNTIME_POSIX_OS_H_

#include <map>

#include "glidebar/runtime/os.h"

namespace glidebar::runtime {

// Opens the null device on each of standard input, output and error that is
// closed, so that no file the tool opens later can take their numbers. Call
// it before anything else; false when the null device cannot be opened.
bool ReserveStandardHandles();

class PosixOs : public Os {
 public:
  PosixOs() = default;
  PosixOs(const PosixOs&) = delete;
  PosixOs& operator=(const PosixOs&) = delete;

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
  void WaitForKey() override;
  SysResult CurrentDirectory(std::string& dir) override;
  SysResult ListDirectory(const std::string& dir, std::vector<std::string>& names) override;
  SysResult DefaultPath(std::string& path) override;
  bool Exists(const std::string& path) override;
  bool IsDirectory(const std::string& path) override;
  bool IsExecutable(const std::string& path) override;
  SysResult Spawn(const std::string& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& env) override;

 private:
  // Terminal settings saved by MakeRaw, put back by Close. Held as raw bytes
  // so this header does not pull in <termios.h>.
  std::map<int, std::string> saved_terminals_;
};

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_POSIX_OS_H_
