// SPDX-License-Identifier: GPL-3.0-or-later
// Memory running out at every single allocation of a whole run on the fake
// host, one after another: each run ends in the numbered report of 7 "Out
// of memory" or 14 "Out of string space", with its exit status, nothing
// left open and the script a prefix of the one a full run writes.
//
// This binary replaces the global allocation functions so that the n-th
// allocation of the tool fails on request; the fake host's own allocations
// never fail, since a real host's do not surface as exceptions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <set>
#include <string_view>

#include "glidebar/runtime/fake_os.h"
#include "tests/fake_run.h"

namespace {

long g_calls = 0;        // allocations that came through the functions below
long g_allowed = -1;     // allocations that still succeed; -1: all do
bool g_failing = false;  // the failure has come (and, when it persists, stays)
bool g_persist = false;  // every allocation after the first failure fails too
int g_host_depth = 0;    // inside a host call

bool FailNow() {
  if (g_host_depth > 0 || g_allowed < 0) return false;
  if (g_failing) return g_persist;
  if (g_allowed > 0) {
    --g_allowed;
    return false;
  }
  g_failing = true;
  return true;
}

}  // namespace

// The replacements below are matched pairs; the compiler, inlining them,
// takes the free in one for a mismatch with the other. Each form stays a
// call of its own, so that a memory checker that takes some of them over
// still sees every block freed by the form that made it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
void* Allocate(std::size_t n) {
  ++g_calls;
  if (FailNow()) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
}  // namespace

__attribute__((noinline)) void* operator new(std::size_t n) { return Allocate(n); }
__attribute__((noinline)) void* operator new[](std::size_t n) { return Allocate(n); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete[](p); }

namespace glidebar::runtime {
namespace {

// The fake host, with its own allocations never failing.
class SparedHost : public Os {
 public:
  explicit SparedHost(FakeOs& os) : os_(os) {}
  SysResult OpenRead(const std::string& p) override {
    Spare s;
    return os_.OpenRead(p);
  }
  SysResult OpenWrite(const std::string& p) override {
    Spare s;
    return os_.OpenWrite(p);
  }
  SysResult Create(const std::string& p) override {
    Spare s;
    return os_.Create(p);
  }
  SysResult Read(int h, std::uint8_t* b, std::size_t n) override {
    Spare s;
    return os_.Read(h, b, n);
  }
  SysResult Write(int h, const std::uint8_t* b, std::size_t n) override {
    Spare s;
    return os_.Write(h, b, n);
  }
  SysResult TruncateHere(int h) override {
    Spare s;
    return os_.TruncateHere(h);
  }
  SysResult Close(int h) override {
    Spare s;
    return os_.Close(h);
  }
  SysResult Lock(int h) override {
    Spare s;
    return os_.Lock(h);
  }
  SysResult Identify(int h, FileId& id) override {
    Spare s;
    return os_.Identify(h, id);
  }
  bool IsCharDevice(int h) override {
    Spare s;
    return os_.IsCharDevice(h);
  }
  bool IsTerminal(int h) override {
    Spare s;
    return os_.IsTerminal(h);
  }
  SysResult MakeRaw(int h) override {
    Spare s;
    return os_.MakeRaw(h);
  }
  int TerminalWidth(int h) override {
    Spare s;
    return os_.TerminalWidth(h);
  }
  void WaitForKey() override {
    Spare s;
    os_.WaitForKey();
  }
  SysResult CurrentDirectory(std::string& d) override {
    Spare s;
    return os_.CurrentDirectory(d);
  }
  SysResult ListDirectory(const std::string& d, std::vector<std::string>& names) override {
    Spare s;
    return os_.ListDirectory(d, names);
  }
  SysResult DefaultPath(std::string& p) override {
    Spare s;
    return os_.DefaultPath(p);
  }
  bool Exists(const std::string& p) override {
    Spare s;
    return os_.Exists(p);
  }
  bool IsDirectory(const std::string& p) override {
    Spare s;
    return os_.IsDirectory(p);
  }
  bool IsExecutable(const std::string& p) override {
    Spare s;
    return os_.IsExecutable(p);
  }
  SysResult Spawn(const std::string& p, const std::vector<std::string>& a, const std::vector<std::string>& e) override {
    Spare s;
    return os_.Spawn(p, a, e);
  }

 private:
  struct Spare {
    Spare() { ++g_host_depth; }
    ~Spare() { --g_host_depth; }
  };
  FakeOs& os_;
};

struct Outcome {
  int status;
  std::uint16_t error;
  std::string out;
  std::string script;
  int open_handles;
  bool failed;  // an allocation failed during the run
};

// A whole run on a fresh fake host, with allocation `allowed` (counted from
// 0) failing, or none when -1. The text and the viewer are found by
// listing their directories, so those allocations are part of the run.
Outcome RunWithFailure(long allowed, bool persist) {
  FakeOs os;
  os.AddFile("/work/in.txt", "HELLO\r\nWORLD\r\n");
  os.AddDirectory("/usr/bin");
  os.AddExecutable("/usr/bin/ripplay");
  SparedHost host(os);
  RunState run(host, {}, {});
  const char* argv[] = {"glidebar", "in.txt", "out.rip", "20", "2", "ripplay", nullptr};
  const char* envp[] = {"PATH=/usr/bin", "NO87=", nullptr};
  g_allowed = allowed;
  g_failing = false;
  g_persist = persist;
  int status = driver::Main(run, 6, argv, envp);
  const bool failed = g_failing;
  g_allowed = -1;
  g_failing = false;
  return {status, run.error_number, os.stdout_bytes, os.FileContent("/work/OUT.RIP"), os.OpenHandles(), failed};
}

// True for exactly one located report of running out of memory or of
// text storage.
bool IsMemoryReport(const std::string& out) {
  std::string_view rest = out;
  for (std::string_view head : {"\r\nOut of memory", "\r\nOut of string space"}) {
    if (rest.substr(0, head.size()) != head) continue;
    rest.remove_prefix(head.size());
    constexpr std::string_view kWhere = " in module GLIDEBA2 at address ";
    if (rest.substr(0, kWhere.size()) != kWhere) return false;
    rest.remove_prefix(kWhere.size());
    if (rest.size() != 11 || rest[4] != ':' || rest.substr(9) != "\r\n") return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 7, 8}) {
      if (std::string_view("0123456789ABCDEF").find(rest[i]) == std::string_view::npos) return false;
    }
    return true;
  }
  return false;
}

TEST(OutOfMemoryTest, EveryAllocationOfARunMayFail) {
  const long before = g_calls;
  ::operator delete(::operator new(1));  // a call, which no compiler may leave out
  if (g_calls == before) GTEST_SKIP() << "a memory checker has taken allocation over";
  const Outcome whole = RunWithFailure(-1, false);
  ASSERT_EQ(whole.status, 0);
  ASSERT_EQ(whole.out, "");
  ASSERT_FALSE(whole.script.empty());
  for (bool persist : {false, true}) {
    std::set<int> statuses;
    long allowed = 0;
    for (;; ++allowed) {
      const Outcome o = RunWithFailure(allowed, persist);
      if (!o.failed) break;  // past the run's last allocation
      const std::string at = "allocation " + std::to_string(allowed) + (persist ? " and all after it" : " alone");
      statuses.insert(o.status);
      EXPECT_TRUE(o.status == 7 || o.status == 14) << at << ": status " << o.status;
      EXPECT_EQ(o.status, o.error) << at;
      EXPECT_TRUE(IsMemoryReport(o.out)) << at << ": " << o.out;
      EXPECT_EQ(o.open_handles, 0) << at;
      EXPECT_EQ(whole.script.compare(0, o.script.size(), o.script), 0) << at;
    }
    EXPECT_GT(allowed, 50) << "the run made too few allocations to be a real run";
    EXPECT_EQ(statuses, (std::set<int>{7, 14})) << (persist ? "persisting" : "single");
  }
}

}  // namespace
}  // namespace glidebar::runtime
