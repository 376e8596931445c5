// SPDX-License-Identifier: GPL-3.0-or-later
// Micro-benchmarks of the three inner loops: PAIR, WRITELINE and READLINE.
#include <benchmark/benchmark.h>

#include <string>

#include "glidebar/runtime/channel.h"
#include "glidebar/runtime/fake_os.h"
#include "glidebar/runtime/fatal.h"
#include "glidebar/script/pair.h"

namespace {

using namespace glidebar;

// A host whose file writes go nowhere, so only the tool's work is measured.
class NullWrites : public runtime::FakeOs {
 public:
  // Reports the full n bytes as written and keeps none of them, so a long run does not pile its
  // output up in memory.
  runtime::SysResult Write(int, const std::uint8_t*, std::size_t n) override { return {static_cast<long>(n), 0}; }
};

// x goes through 10, 20 and so on to 620, then starts over: 62 arguments in turn, so PAIR is not
// timed on one constant.
void BM_Pair(benchmark::State& state) {
  float x = 10;
  for (auto _ : state) {
    benchmark::DoNotOptimize(script::PAIR(x));
    x = x >= 620 ? 10 : x + 10;
  }
}
BENCHMARK(BM_Pair);

void BM_WriteLine(benchmark::State& state) {
  NullWrites os;
  runtime::RunState run(os, {}, {});
  runtime::START(run);
  runtime::OPENCHANNEL(run, "O", 34, "OUT.RIP", runtime::kDefaultRecordLength);
  const std::string line = "!|1C0U5AHS5U0";
  for (auto _ : state) runtime::WRITELINE(run, 34, line);
  // The line's 13 characters count as 15 bytes, two more for the line end.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (line.size() + 2));
}
BENCHMARK(BM_WriteLine);

void BM_ReadLine(benchmark::State& state) {
  std::string line(98, 'x');
  line += "\r\n";
  std::string text;
  for (int i = 0; i < 10000; ++i) text += line;
  runtime::FakeOs os;
  os.AddFile("/work/IN.TXT", text);
  runtime::RunState run(os, {}, {});
  runtime::START(run);
  runtime::OPENCHANNEL(run, "I", 35, "IN.TXT", runtime::kDefaultRecordLength);
  for (auto _ : state) {
    // The file lasts 10000 reads. The end is tested before READLINE, and the channel is closed and
    // opened again to go back to the first line; that cost falls on one iteration in 10000.
    if (runtime::ATEND(run, 35) != 0) {
      runtime::CLOSECHANNEL(run, 35);
      runtime::OPENCHANNEL(run, "I", 35, "IN.TXT", runtime::kDefaultRecordLength);
    }
    benchmark::DoNotOptimize(runtime::READLINE(run, 35));
  }
  // line already holds its CR LF, 98 + 2 = 100 bytes, so nothing is added here.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * line.size());
}
BENCHMARK(BM_ReadLine);

}  // namespace

BENCHMARK_MAIN();
