// SPDX-License-Identifier: GPL-3.0-or-later
// Test helper: OpenSSH's sshd on a loopback port of its own, with host and
// user keys made by ssh-keygen for the test, logging every step to a file,
// and running a scripted board (a shell script the test writes) instead of
// a login shell. It runs as the user the tests run as; as root, sshd wants
// its privilege-separation folder, so it is given one in a mount namespace
// of its own (nothing outside it changes).
#ifndef GLIDEBAR_TESTS_SSH_SERVER_H_
#define GLIDEBAR_TESTS_SSH_SERVER_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "tests/background.h"
#include "tests/shell.h"
#include "tests/tool_runner.h"

namespace glidebar::testing {

class SshServer {
 public:
  // Starts sshd running `board` (a /bin/sh script) for each session; check
  // error() before use: it says why the server could not be had ("" when
  // it runs). `with_password`: the user may log in with password() too,
  // where that can be had (as root: a password database of the server's
  // own, in its namespace; password() is "" elsewhere).
  explicit SshServer(const std::string& board, bool with_password = false) {
    for (const char* tool : {"/usr/sbin/sshd", "/usr/bin/ssh-keygen"})
      if (!std::filesystem::exists(tool)) error_ = std::string(tool) + " is not installed";
    if (!error_.empty()) return;
    WriteScript(dir_ / "board.sh", board);
    passphrase_ = RandomWord();
    if (!Keygen("host", "") || !Keygen("other", "") || !Keygen("user", "") || !Keygen("locked", passphrase_)) return;
    WriteFile(dir_ / "authorized_keys", ReadFile(dir_ / "user.pub") + ReadFile(dir_ / "locked.pub"));
    if (with_password && ::geteuid() == 0 && std::filesystem::exists("/usr/bin/openssl")) MakePassword();
    port_ = FreePort();
    WriteFile(dir_ / "sshd_config", Config());
    Start();
  }
  const std::string& error() const { return error_; }
  std::string dir() const { return dir_.path(); }
  std::string port() const { return std::to_string(port_); }
  std::string user() const {
    const passwd* pw = ::getpwuid(::getuid());
    return pw != nullptr ? pw->pw_name : "";
  }
  // The user's key, and one that needs passphrase() to open.
  std::string user_key() const { return dir_ / "user"; }
  std::string locked_key() const { return dir_ / "locked"; }
  const std::string& passphrase() const { return passphrase_; }
  const std::string& password() const { return password_; }
  // A known_hosts line for this server with its own key, or with another.
  std::string KnownHostsLine(bool own) const {
    return "[127.0.0.1]:" + port() + " " + ReadFile(dir_ / (own ? "host.pub" : "other.pub"));
  }
  // How many times a client asked to log in (any way) so far.
  int LoginRequests() const {
    const std::string log = ReadFile(dir_ / "sshd.log");
    int n = 0;
    for (std::size_t at = 0; (at = log.find("userauth-request", at)) != std::string::npos; ++at) ++n;
    return n;
  }

 private:
  static std::string RandomWord() {
    std::random_device random;
    std::string word;
    for (int i = 0; i < 16; ++i) word += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    return word;
  }
  // A random password for root, in a shadow file that sshd sees in place
  // of the machine's.
  void MakePassword() {
    ToolOptions o;
    o.stdin_bytes = RandomWord() + "\n";
    const ToolResult r = RunProgram("/usr/bin/openssl", {"passwd", "-6", "-stdin"}, o);
    if (r.status != 0 || r.out.empty()) return;
    WriteFile(dir_ / "shadow", "root:" + r.out.substr(0, r.out.find('\n')) + ":20000:0:99999:7:::\n");
    password_ = o.stdin_bytes.substr(0, o.stdin_bytes.size() - 1);
  }
  bool Keygen(const std::string& name, const std::string& passphrase) {
    const ToolResult r =
        RunProgram("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", passphrase, "-C", name, "-f", dir_ / name}, {});
    if (r.status != 0) error_ = "ssh-keygen failed: " + r.err;
    return r.status == 0;
  }
  static int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
  }
  std::string Config() const {
    return "ListenAddress 127.0.0.1\nPort " + port() + "\nHostKey " + (dir_ / "host") + "\nAuthorizedKeysFile " +
           (dir_ / "authorized_keys") + "\nUsePAM no\nStrictModes no\nPidFile none\n" +
           (password_.empty() ? "PasswordAuthentication no\n" : "PasswordAuthentication yes\nPermitRootLogin yes\n") +
           "KbdInteractiveAuthentication no\nLogLevel DEBUG1\nForceCommand /bin/sh " + (dir_ / "board.sh") + "\n";
  }
  void Start() {
    const std::string sshd =
        "exec /usr/sbin/sshd -D -E " + Quote(dir_ / "sshd.log") + " -f " + Quote(dir_ / "sshd_config");
    std::vector<std::string> argv = {"/bin/sh", "-c", sshd};
    // As root, the home is hidden as well: the login shell reads no
    // start-up files of the machine's own user (which may be slow).
    if (::geteuid() == 0) {
      std::string setup = "mount -t tmpfs tmpfs /run && mkdir -m 755 /run/sshd && " + HideHome();
      if (!password_.empty()) setup += "mount --bind " + Quote(dir_ / "shadow") + " /etc/shadow && ";
      argv = {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", setup + sshd};
    }
    server_ = std::make_unique<Background>(argv, std::vector<std::string>{"PATH=/usr/bin:/bin"}, dir_.path(), -1,
                                           dir_ / "sshd.err");
    for (int i = 0; i < 250; ++i) {
      if (Answers()) return;
      if (server_->Wait(0.02) != -1) break;
    }
    error_ = "sshd did not start: " + ReadFile(dir_ / "sshd.err") + ReadFile(dir_ / "sshd.log");
  }
  // Mounts an empty folder on the user's home, unless the test's files
  // are under it.
  std::string HideHome() const {
    const passwd* pw = ::getpwuid(::getuid());
    if (pw == nullptr || pw->pw_dir == nullptr || std::string(pw->pw_dir) == "/") return "";
    const std::string home = pw->pw_dir;
    if (dir_.path().rfind(home + "/", 0) == 0) return "";
    return "mount -t tmpfs tmpfs " + Quote(home) + " && ";
  }
  bool Answers() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port_));
    const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return up;
  }

  TempDir dir_;
  std::string error_;
  std::string passphrase_;
  std::string password_;
  int port_ = 0;
  std::unique_ptr<Background> server_;
};

}  // namespace glidebar::testing

#endif  // GLIDEBAR_TESTS_SSH_SERVER_H_
