// SPDX-License-Identifier: GPL-3.0-or-later
// SSH against a real sshd on a loopback port (tests/ssh_server.h; skipped
// where OpenSSH's server is missing): a session both ways with the pty's
// size and TERM, the host key as known_hosts and the check have it (a
// changed key and every refusal leave the server without a login request),
// and the ways of logging in.
#include "player/line/ssh.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "player/line/test_line.h"
#include "tests/background.h"
#include "tests/ssh_server.h"
#include "tests/tool_runner.h"

namespace glidebar::player {
namespace {

using glidebar::testing::ReadFile;
using glidebar::testing::SshServer;

// A board that tells its terminal's type and size, asks the terminal's
// RIP version and says what came back, then tells its size again after
// the next byte.
constexpr char kBoard[] =
    "stty raw -echo\n"
    "printf 'TERM=%s size=%s\\r\\n\\033[!' \"$TERM\" \"$(stty size)\"\n"
    "reply=$(dd bs=1 count=14 2>/dev/null)\n"
    "printf 'got %s\\r\\n' \"$reply\"\n"
    "dd bs=1 count=1 >/dev/null 2>&1\n"
    "printf 'size=%s\\r\\n' \"$(stty size)\"\n";

class SshTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::unsetenv("SSH_AUTH_SOCK");  // no agent of the user's: the keys tried are the test's alone
    server_ = new SshServer(kBoard);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!HasSsh()) GTEST_SKIP() << "this build has no SSH";
    if (!server_->error().empty()) GTEST_SKIP() << server_->error();
  }
  // Options for the test's user with its key, known_hosts in `home`.
  SshOptions Options(const glidebar::testing::TempDir& home) {
    SshOptions o;
    o.user = server_->user();
    o.known_hosts = home / "known_hosts";
    o.ssh_dir = home.path();
    o.identity = server_->user_key();
    o.timeout = 5;
    o.ask = [this](const std::string& question, bool secret) -> std::optional<std::string> {
      questions_.push_back({question, secret});
      if (answers_.empty()) return std::nullopt;
      std::optional<std::string> answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    };
    return o;
  }
  std::unique_ptr<Connection> Connect(const SshOptions& o, std::string* error) {
    return ConnectSsh("127.0.0.1", server_->port(), o, error);
  }
  // The server's host key as ssh-keygen prints its fingerprint.
  std::string Fingerprint() const {
    const glidebar::testing::ToolResult r = glidebar::testing::RunProgram(
        "/usr/bin/ssh-keygen", {"-l", "-E", "sha256", "-f", server_->dir() + "/host.pub"}, {});
    const std::size_t start = r.out.find("SHA256:");
    return r.out.substr(start, r.out.find(' ', start) - start);
  }

  static SshServer* server_;
  struct Question {
    std::string text;
    bool secret;
  };
  std::vector<Question> questions_;
  std::vector<std::optional<std::string>> answers_;
};
SshServer* SshTest::server_ = nullptr;

TEST_F(SshTest, SessionBothWaysOnAPtyOfTheTerminalsSizeAndType) {
  glidebar::testing::TempDir home;
  SshOptions o = Options(home);
  o.check = HostKeyCheck::kAcceptNew;
  o.columns = 80;
  o.rows = 43;
  std::string error;
  std::unique_ptr<Connection> line = Connect(o, &error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(ReadUntil(*line, "\x1b[!", 10), "TERM=ansi size=43 80\r\n\x1b[!");
  EXPECT_TRUE(line->Send("RIPSCRIP015400"));
  EXPECT_EQ(ReadUntil(*line, "\r\n", 10), "got RIPSCRIP015400\r\n");
  line->Resize(48, 20);  // the pty's new size, told before the byte it waits for
  EXPECT_TRUE(line->Send("x"));
  EXPECT_EQ(ReadUntil(*line, "", 10), "size=20 48\r\n") << "the board's end is the call's";
  EXPECT_EQ(line->error(), "");
}

// Every way a host key can stand, and what each check does with it. A
// refusal comes before the server has been asked to log anyone in.
TEST_F(SshTest, HostKeyAgainstKnownHostsAndTheCheck) {
  enum Known { kNone, kOwn, kOther };
  using C = HostKeyCheck;
  const struct {
    const char* what;
    Known known;
    C check;
    std::vector<std::optional<std::string>> answers;
    bool connects, asked;
    const char* error;  // a part of the line that says why
  } kCases[] = {
      {"unknown, yes typed", kNone, C::kAsk, {"yes"}, true, true, ""},
      {"unknown, YES typed", kNone, C::kAsk, {"YES"}, true, true, ""},
      {"unknown, its fingerprint typed", kNone, C::kAsk, {Fingerprint()}, true, true, ""},
      {"unknown, no typed", kNone, C::kAsk, {"no"}, false, true, "was not accepted"},
      {"unknown, declined", kNone, C::kAsk, {std::nullopt}, false, true, "was not accepted"},
      {"unknown, accept-new", kNone, C::kAcceptNew, {}, true, false, ""},
      {"unknown, yes", kNone, C::kYes, {"yes"}, false, false, "--host-key-check yes refuses a key not known"},
      {"known", kOwn, C::kYes, {}, true, false, ""},
      {"changed, ask", kOther, C::kAsk, {"yes"}, false, false, "WARNING: the host key of [127.0.0.1]:"},
      {"changed, accept-new", kOther, C::kAcceptNew, {}, false, false, "man-in-the-middle"},
  };
  for (const auto& c : kCases) {
    glidebar::testing::TempDir home;
    const std::string before = c.known == kNone ? "" : server_->KnownHostsLine(c.known == kOwn);
    if (c.known != kNone) glidebar::testing::WriteFile(home / "known_hosts", before);
    SshOptions o = Options(home);
    o.check = c.check;
    questions_.clear();
    answers_ = c.answers;
    const int logins = server_->LoginRequests();
    std::string error;
    std::unique_ptr<Connection> line = Connect(o, &error);
    EXPECT_EQ(line != nullptr, c.connects) << c.what << ": " << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": one line";
    ASSERT_EQ(questions_.size(), c.asked ? 1u : 0u) << c.what;
    if (c.asked) {
      EXPECT_NE(questions_[0].text.find("ED25519 " + Fingerprint()), std::string::npos) << questions_[0].text;
      EXPECT_FALSE(questions_[0].secret);
    }
    const std::string after = glidebar::testing::FileExists(home / "known_hosts") ? ReadFile(home / "known_hosts") : "";
    if (c.known == kNone && c.connects) {
      EXPECT_NE(after.find("[127.0.0.1]:" + server_->port() + " ssh-ed25519 "), std::string::npos) << c.what;
      // Remembered: the next call goes on without a question.
      line.reset();
      questions_.clear();
      o.check = C::kYes;
      EXPECT_TRUE(Connect(o, &error)) << c.what << ": " << error;
      EXPECT_TRUE(questions_.empty()) << c.what;
    } else {
      EXPECT_EQ(after, before) << c.what << ": known_hosts changed";
    }
    if (c.known == kOther) {
      EXPECT_NE(error.find("ED25519 " + Fingerprint()), std::string::npos) << error;
    }
    // Wait for sshd's log of a refused call to be written in full.
    std::this_thread::sleep_for(std::chrono::milliseconds(c.connects ? 0 : 100));
    if (c.connects) {
      EXPECT_GT(server_->LoginRequests(), logins) << c.what << ": sshd's log shows no login";
    } else {
      EXPECT_EQ(server_->LoginRequests(), logins) << c.what << ": a login was asked for";
    }
  }
}

// An ssh-agent of the test's own holding the user's key; "" when none
// could be had.
std::string StartAgent(const glidebar::testing::TempDir& dir, const std::string& key,
                       std::unique_ptr<glidebar::testing::Background>* agent) {
  for (const char* tool : {"/usr/bin/ssh-agent", "/usr/bin/ssh-add"})
    if (!std::filesystem::exists(tool)) return "";
  const std::string socket = dir / "agent";
  *agent = std::make_unique<glidebar::testing::Background>(
      std::vector<std::string>{"/usr/bin/ssh-agent", "-D", "-a", socket}, std::vector<std::string>{}, dir.path());
  for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  glidebar::testing::ToolOptions o;
  o.env = {"SSH_AUTH_SOCK=" + socket};
  return glidebar::testing::RunProgram("/usr/bin/ssh-add", {"-q", key}, o).status == 0 ? socket : "";
}

// The keys tried in turn (the agent's, the one named, the user's own in
// ~/.ssh), a locked one opened by the passphrase asked as a secret, and
// none that works.
TEST_F(SshTest, LoggingInWithTheKeysTheUserHas) {
  const struct {
    const char* what;
    bool agent;            // an agent holding the user's key
    bool identity_locked;  // -i the locked key, else none
    bool own_key;          // the user's key in ~/.ssh as id_ed25519
    std::vector<std::optional<std::string>> answers;
    bool connects;
    std::size_t secrets_asked;
  } kCases[] = {
      {"the user's own key", false, false, true, {}, true, 0},
      {"no key", false, false, false, {}, false, 0},
      {"a locked key, its passphrase given", false, true, false, {server_->passphrase()}, true, 1},
      {"a locked key, a wrong passphrase", false, true, false, {"wrong"}, false, 1},
      {"-i before the user's own", false, true, true, {server_->passphrase()}, true, 1},
      {"the agent before -i", true, true, false, {}, true, 0},
  };
  for (const auto& c : kCases) {
    glidebar::testing::TempDir home;
    glidebar::testing::WriteFile(home / "known_hosts", server_->KnownHostsLine(true));
    if (c.own_key) {
      glidebar::testing::WriteFile(home / "id_ed25519", ReadFile(server_->user_key()));
      ::chmod((home / "id_ed25519").c_str(), 0600);
      glidebar::testing::WriteFile(home / "id_ed25519.pub", ReadFile(server_->user_key() + ".pub"));
    }
    std::unique_ptr<glidebar::testing::Background> agent;
    if (c.agent) {
      const std::string socket = StartAgent(home, server_->user_key(), &agent);
      if (socket.empty()) {
        ADD_FAILURE() << c.what << ": no ssh-agent";
        continue;
      }
      ::setenv("SSH_AUTH_SOCK", socket.c_str(), 1);
    }
    SshOptions o = Options(home);
    o.identity = c.identity_locked ? server_->locked_key() : "";
    questions_.clear();
    answers_ = c.answers;
    std::string error;
    std::unique_ptr<Connection> line = Connect(o, &error);
    ::unsetenv("SSH_AUTH_SOCK");
    EXPECT_EQ(line != nullptr, c.connects) << c.what << ": " << error;
    if (!c.connects) {
      EXPECT_EQ(error, "the board refused every way of logging in") << c.what;
    }
    std::size_t secrets = 0;
    for (const Question& q : questions_) secrets += q.secret;
    EXPECT_EQ(secrets, c.secrets_asked) << c.what;
  }
}

// A password, asked as a secret after the keys fail, at most three times;
// needs a server that takes one (as root).
TEST(SshPasswordTest, APasswordAskedAsASecret) {
  if (!HasSsh()) GTEST_SKIP() << "this build has no SSH";
  ::unsetenv("SSH_AUTH_SOCK");
  SshServer server(kBoard, true);
  if (!server.error().empty()) GTEST_SKIP() << server.error();
  if (server.password().empty()) GTEST_SKIP() << "no sshd that takes a password (tests not run as root)";
  const std::string right = server.password();
  const struct {
    const char* what;
    std::vector<std::optional<std::string>> answers;
    bool connects;
    std::size_t asked;
  } kCases[] = {
      {"the password", {right}, true, 1},
      {"wrong, then right", {"wrong", right}, true, 2},
      {"wrong three times", {"wrong", "wrong", "wrong", right}, false, 3},
      {"declined", {std::nullopt, right}, false, 1},
  };
  for (const auto& c : kCases) {
    glidebar::testing::TempDir home;
    glidebar::testing::WriteFile(home / "known_hosts", server.KnownHostsLine(true));
    SshOptions o;
    o.user = "root";
    o.known_hosts = home / "known_hosts";
    o.ssh_dir = home.path();
    o.timeout = 5;
    std::vector<std::optional<std::string>> answers = c.answers;
    std::size_t asked = 0;
    o.ask = [&](const std::string& question, bool secret) -> std::optional<std::string> {
      EXPECT_TRUE(secret) << question;
      EXPECT_EQ(question, "root@[127.0.0.1]:" + server.port() + "'s password: ");
      ++asked;
      std::optional<std::string> answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    };
    std::string error;
    std::unique_ptr<Connection> line = ConnectSsh("127.0.0.1", server.port(), o, &error);
    EXPECT_EQ(line != nullptr, c.connects) << c.what << ": " << error;
    EXPECT_EQ(asked, c.asked) << c.what;
    if (line) {
      EXPECT_EQ(ReadUntil(*line, "\x1b[!", 10), "TERM=ansi size=43 80\r\n\x1b[!") << c.what;
    }
  }
}

TEST_F(SshTest, AKeyThatCannotBeReadIsSaidBeforeCalling) {
  glidebar::testing::TempDir home;
  SshOptions o = Options(home);
  o.identity = home / "no-such-key";
  std::string error;
  EXPECT_FALSE(Connect(o, &error));
  EXPECT_EQ(error, "cannot read the key " + (home / "no-such-key") + ": No such file or directory");
}

}  // namespace
}  // namespace glidebar::player
