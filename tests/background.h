// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers: a program run in the background and killed if it is still
// running when the test ends, and an X server of the test's own.
#ifndef GLIDEBAR_TESTS_BACKGROUND_H_
#define GLIDEBAR_TESTS_BACKGROUND_H_

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace glidebar::testing {

// A program started in the background, killed if still running at the end.
class Background {
 public:
  // Standard error goes to the file `err_file` when one is named.
  Background(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
             int keep_fd = -1, const std::string& err_file = "") {
    pid_ = ::fork();
    if (pid_ != 0) return;
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
    if (!err_file.empty()) ::dup2(::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keep_fd) ::close(fd);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ~Background() {
    if (pid_ > 0 && !done_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status once it ends within `seconds`; -1 if it has not.
  int Wait(double seconds) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
         std::chrono::steady_clock::now() < end;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        done_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool done_ = false;
};

// An X server of its own, on the display number it picks.
class Xvfb {
 public:
  Xvfb() {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    server_ = std::make_unique<Background>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-nolisten", "tcp",
                                 "-screen", "0", "1024x768x24"},
        std::vector<std::string>{}, "/", pipe_fds[1]);
    ::close(pipe_fds[1]);
    std::string number;
    char c;
    while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe_fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  const std::string& display() const { return display_; }

 private:
  std::unique_ptr<Background> server_;
  std::string display_;
};

}  // namespace glidebar::testing

#endif  // GLIDEBAR_TESTS_BACKGROUND_H_
