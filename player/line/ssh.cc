// SPDX-License-Identifier: GPL-3.0-or-later
// SSH through libssh. The handshake, the host key's check and the login
// run blocking (each step bounded by the time-out, the user's answers
// asked in between); the shell's channel is then read and written without
// blocking, as every other connection is.
#include "player/line/ssh.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace glidebar::player {
namespace {

// Overwrites a secret before its memory is given back.
void Wipe(std::string& secret) {
  ::explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

// A server's words (a prompt, an instruction) made fit for one line: no
// control bytes, at most 200 characters.
std::string OneLine(const char* text) {
  std::string line;
  for (const char* p = text; p != nullptr && *p != '\0' && line.size() < 200; ++p)
    line += static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F ? ' ' : *p;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The key's type as OpenSSH names it to the user.
std::string KeyTypeName(ssh_key key) {
  switch (ssh_key_type(key)) {
    case SSH_KEYTYPE_ED25519: return "ED25519";
    case SSH_KEYTYPE_RSA: return "RSA";
    case SSH_KEYTYPE_DSS: return "DSA";
    case SSH_KEYTYPE_ECDSA:
    case SSH_KEYTYPE_ECDSA_P256:
    case SSH_KEYTYPE_ECDSA_P384:
    case SSH_KEYTYPE_ECDSA_P521: return "ECDSA";
    default: return ssh_key_type_to_char(ssh_key_type(key));
  }
}

// libssh expands %d, %u and the like in a key's file name; a '%' of the
// name itself is doubled to stay one.
std::string Unexpanded(const std::string& path) {
  std::string out;
  for (char c : path) out += c == '%' ? std::string("%%") : std::string(1, c);
  return out;
}

class Ssh : public Connection {
 public:
  Ssh(int fd, const SshOptions& options) : Connection(fd), options_(options), session_(ssh_new()) {
    ssh_callbacks_init(&callbacks_);
    callbacks_.userdata = this;
    callbacks_.auth_function = &Ssh::Passphrase;
  }
  ~Ssh() override { Close(); }

  // The whole way to a shell; false with the reason in `error`.
  bool Open(const std::string& host, const std::string& port, std::string* error) {
    if (session_ == nullptr) return *error = "cannot start SSH", false;
    if (!SetOptions(host, port)) return *error = Failure("cannot set up SSH"), false;
    ssh_set_callbacks(session_, &callbacks_);
    owned_by_libssh_ = true;
    if (ssh_connect(session_) != SSH_OK) return *error = Failure("SSH failed"), false;
    name_ = port == "22" ? host : "[" + host + "]:" + port;
    if (!CheckHostKey(error) || !LogIn(error)) return false;
    return OpenShell(error);
  }

  Read ReadSome(char* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (channel_ == nullptr) return Read::kEnded;
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(size, 1 << 20));
    int n = ssh_channel_read_nonblocking(channel_, buffer, count, 0);
    if (n == 0) n = ssh_channel_read_nonblocking(channel_, buffer, count, 1);
    if (n > 0) {
      *got = static_cast<std::size_t>(n);
      return Read::kBytes;
    }
    if (n == SSH_ERROR) {
      error_ = ssh_get_error(session_);
      return Read::kFailed;
    }
    if (n == SSH_EOF || ssh_channel_is_eof(channel_) != 0 || ssh_channel_is_closed(channel_) != 0) return Read::kEnded;
    return Read::kNothing;
  }

  bool Send(std::string_view bytes) override {
    const std::size_t room = kSendLimit - std::min(kSendLimit, pending_.size());
    pending_.append(bytes.substr(0, room));
    Flush();
    return bytes.size() <= room;
  }

  bool Flush() override {
    while (!pending_.empty() && channel_ != nullptr) {
      const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(pending_.size(), 1 << 16));
      const int n = ssh_channel_write(channel_, pending_.data(), size);
      if (n == SSH_ERROR) {
        error_ = ssh_get_error(session_);
        return false;
      }
      if (n == 0) return true;  // the board's window is full for now
      pending_.erase(0, static_cast<std::size_t>(n));
    }
    return true;
  }
  bool wants_write() const override { return !pending_.empty(); }

  void HangUp() override { Close(); }

  void Resize(int columns, int rows) override {
    if (channel_ != nullptr) ssh_channel_change_pty_size(channel_, columns, rows);
  }

 private:
  bool SetOptions(const std::string& host, const std::string& port) {
    const bool no_config = false;
    const long timeout = std::max(1L, static_cast<long>(options_.timeout));
    socket_t fd = fd_;
    bool ok = ssh_options_set(session_, SSH_OPTIONS_HOST, host.c_str()) == 0 &&
              ssh_options_set(session_, SSH_OPTIONS_PORT_STR, port.c_str()) == 0 &&
              ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no_config) == 0 &&
              ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, options_.known_hosts.c_str()) == 0 &&
              ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout) == 0 &&
              ssh_options_set(session_, SSH_OPTIONS_FD, &fd) == 0;
    if (ok && !options_.user.empty()) ok = ssh_options_set(session_, SSH_OPTIONS_USER, options_.user.c_str()) == 0;
    if (ok && !options_.ssh_dir.empty())
      ok = ssh_options_set(session_, SSH_OPTIONS_SSH_DIR, Unexpanded(options_.ssh_dir).c_str()) == 0;
    if (ok && !options_.identity.empty())
      ok = ssh_options_set(session_, SSH_OPTIONS_ADD_IDENTITY, Unexpanded(options_.identity).c_str()) == 0;
    return ok;
  }

  // The board's key against known_hosts: a known key goes on, a changed
  // one is refused before anything of the user's is sent, an unknown one
  // as the check says.
  bool CheckHostKey(std::string* error) {
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session_, &key) != SSH_OK) return *error = Failure("no host key"), false;
    const std::string shown = KeyTypeName(key) + " " + Fingerprint(key);
    ssh_key_free(key);
    const ssh_known_hosts_e known = ssh_session_is_known_server(session_);
    if (known == SSH_KNOWN_HOSTS_OK) return true;
    if (known == SSH_KNOWN_HOSTS_CHANGED || known == SSH_KNOWN_HOSTS_OTHER)
      return *error = ChangedKey(shown, known == SSH_KNOWN_HOSTS_OTHER), false;
    if (known == SSH_KNOWN_HOSTS_ERROR) return *error = Failure("cannot read " + options_.known_hosts), false;
    if (options_.check == HostKeyCheck::kYes)
      return *error = "the host key of " + name_ + " (" + shown + ") is not in " + options_.known_hosts +
                      ", and --host-key-check yes refuses a key not known",
             false;
    if (options_.check == HostKeyCheck::kAsk && !AcceptedByUser(shown))
      return *error = "the host key of " + name_ + " was not accepted", false;
    if (ssh_session_update_known_hosts(session_) != SSH_OK)
      return *error = Failure("cannot remember the host key in " + options_.known_hosts), false;
    return true;
  }

  std::string Fingerprint(ssh_key key) {
    unsigned char* hash = nullptr;
    std::size_t size = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &size) != 0) return "(no fingerprint)";
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, size);
    ssh_clean_pubkey_hash(&hash);
    std::string fingerprint = text != nullptr ? text : "(no fingerprint)";
    ssh_string_free_char(text);
    return fingerprint;
  }

  // Yes, as OpenSSH takes it: the word, or the fingerprint itself.
  bool AcceptedByUser(const std::string& shown) {
    if (!options_.ask) return false;
    // Short enough for a status line of 80 columns, the answer after it.
    std::optional<std::string> answer = options_.ask("unknown key " + shown + " yes/no? ", false);
    if (!answer) return false;
    std::string word = *answer;
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    return word == "yes" || (!answer->empty() && shown.ends_with(" " + *answer));
  }

  std::string ChangedKey(const std::string& shown, bool other_type) const {
    return "WARNING: the host key of " + name_ + " has changed" +
           (other_type ? " (" + options_.known_hosts + " holds a key of another type for it)" : "") +
           ". Someone may be listening in on this call (a man-in-the-middle attack), or the board's key may just "
           "have been replaced. The board sent " +
           shown + ". Nothing was sent to it. If you know the key was replaced, remove the old one from " +
           options_.known_hosts + " (ssh-keygen -R '" + name_ + "' -f " + options_.known_hosts + ")";
  }

  // The ways of logging in the server offers, OpenSSH's order: keys (the
  // agent's, the one named, the user's own), the server's questions, a
  // password; again while the server asks for more than one.
  bool LogIn(std::string* error) {
    int rc = ssh_userauth_none(session_, nullptr);
    for (int round = 0; round < 4 && rc != SSH_AUTH_SUCCESS && rc != SSH_AUTH_ERROR; ++round) {
      const int methods = ssh_userauth_list(session_, nullptr);
      rc = SSH_AUTH_DENIED;
      if ((methods & SSH_AUTH_METHOD_PUBLICKEY) != 0) rc = ssh_userauth_publickey_auto(session_, nullptr, nullptr);
      if (rc == SSH_AUTH_DENIED && (methods & SSH_AUTH_METHOD_INTERACTIVE) != 0) rc = Questions();
      if (rc == SSH_AUTH_DENIED && (methods & SSH_AUTH_METHOD_PASSWORD) != 0) rc = Password();
      if (rc == SSH_AUTH_DENIED) break;
    }
    if (rc == SSH_AUTH_SUCCESS) return true;
    *error = rc == SSH_AUTH_ERROR ? Failure("SSH failed") : "the board refused every way of logging in";
    return false;
  }

  // Keyboard-interactive: each of the server's questions put to the user.
  int Questions() {
    int rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
    for (int round = 0; rc == SSH_AUTH_INFO && round < 8; ++round) {
      std::string intro = OneLine(ssh_userauth_kbdint_getinstruction(session_));
      if (const std::string name = OneLine(ssh_userauth_kbdint_getname(session_)); !name.empty())
        intro = intro.empty() ? name : name + ": " + intro;
      const int count = ssh_userauth_kbdint_getnprompts(session_);
      for (int i = 0; i < count; ++i) {
        char echo = 0;
        const std::string prompt = OneLine(ssh_userauth_kbdint_getprompt(session_, i, &echo));
        std::optional<std::string> answer = Ask((intro.empty() ? "" : intro + " ") + prompt + " ", echo == 0);
        if (!answer) return SSH_AUTH_DENIED;
        const int set = ssh_userauth_kbdint_setanswer(session_, i, answer->c_str());
        Wipe(*answer);
        if (set < 0) return SSH_AUTH_ERROR;
      }
      rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
    }
    return rc;
  }

  // A password, asked at most three times.
  int Password() {
    int rc = SSH_AUTH_DENIED;
    for (int tries = 0; tries < 3 && rc == SSH_AUTH_DENIED; ++tries) {
      std::optional<std::string> password = Ask(User() + "@" + name_ + "'s password: ", true);
      if (!password) return SSH_AUTH_DENIED;
      rc = ssh_userauth_password(session_, nullptr, password->c_str());
      Wipe(*password);
    }
    return rc;
  }

  std::string User() {
    char* user = nullptr;
    if (ssh_options_get(session_, SSH_OPTIONS_USER, &user) != SSH_OK || user == nullptr) return "you";
    std::string name = OneLine(user);
    ssh_string_free_char(user);
    return name;
  }

  std::optional<std::string> Ask(const std::string& question, bool secret) {
    if (!options_.ask) return std::nullopt;
    return options_.ask(question, secret);
  }

  // A key's passphrase, asked of the user when libssh finds the key locked.
  static int Passphrase(const char* prompt, char* buffer, std::size_t size, int echo, int, void* self) {
    std::optional<std::string> answer = static_cast<Ssh*>(self)->Ask(OneLine(prompt) + " ", echo == 0);
    if (!answer) return -1;
    const bool fits = answer->size() < size;
    if (fits) {
      std::memcpy(buffer, answer->data(), answer->size());
      buffer[answer->size()] = '\0';
    }
    Wipe(*answer);
    return fits ? 0 : -1;
  }

  bool OpenShell(std::string* error) {
    channel_ = ssh_channel_new(session_);
    if (channel_ == nullptr || ssh_channel_open_session(channel_) != SSH_OK ||
        ssh_channel_request_pty_size(channel_, "ansi", options_.columns, options_.rows) != SSH_OK ||
        ssh_channel_request_shell(channel_) != SSH_OK)
      return *error = Failure("the board gave no shell"), false;
    ssh_set_blocking(session_, 0);
    return true;
  }

  std::string Failure(const std::string& what) const {
    const char* why = session_ != nullptr ? ssh_get_error(session_) : "";
    return why != nullptr && *why != '\0' ? what + ": " + OneLine(why) : what;
  }

  // Once the session has the socket, libssh closes it.
  void Close() {
    if (channel_ != nullptr) {
      ssh_channel_close(channel_);
      ssh_channel_free(channel_);
      channel_ = nullptr;
    }
    if (session_ != nullptr) {
      ssh_disconnect(session_);
      ssh_free(session_);
      session_ = nullptr;
    }
    if (owned_by_libssh_) fd_ = -1;
    Connection::HangUp();
  }

  SshOptions options_;
  ssh_session session_;
  ssh_channel channel_ = nullptr;
  ssh_callbacks_struct callbacks_{};
  bool owned_by_libssh_ = false;
  std::string name_;     // the board as known_hosts names it
  std::string pending_;  // bytes not yet taken by the channel
};

}  // namespace

bool HasSsh() { return true; }

std::unique_ptr<Connection> ConnectSsh(const std::string& host, const std::string& port, const SshOptions& options,
                                       std::string* error) {
  if (!options.identity.empty() && ::access(options.identity.c_str(), R_OK) != 0) {
    *error = "cannot read the key " + options.identity + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<Connection> tcp = ConnectTcp(host, port, options.timeout, error);
  if (!tcp) return nullptr;
  auto ssh = std::make_unique<Ssh>(tcp->TakeFd(), options);
  if (!ssh->Open(host, port, error)) return nullptr;
  return ssh;
}

}  // namespace glidebar::player
