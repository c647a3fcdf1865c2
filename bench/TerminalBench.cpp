// The terminal's cost on four kinds of host output:
//  - Interpreter/<stream>: bytes per second through AnsiBuf with a host that paints nothing;
//  - Batch511/<stream>: one receive batch of 511 bytes with everything the real host does with
//    pixels (invalidation, the update at each line feed, scrolling, painting into the surface).
#include "common/TermState.h"
#include "platform/fake/MemoryLine.h"
#include "platform/fake/QuietHost.h"
#include "support/LineReplies.h"
#include "terminal/AnsiWindow.h"
#include <benchmark/benchmark.h>

#include "Streams.h"

namespace {
using namespace bench;

struct Terminal {
    explicit Terminal(bool paint) : host(BenchFont(), paint), window(host, replies, maps) {
        host.Attach(&window);
        window.ResetTerminal();
    }
    QuietHost host;
    MemoryLine line;
    TermState state;
    LineReplies replies{line, state.PortId};
    MapScreens maps;
    TAnsiWindow window;
};

void Interpreter(benchmark::State& st, int which) {
    const std::string& s = Stream(which);
    Terminal t(false);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    for (auto _ : st) {
        for (std::size_t at = 0; at < s.size(); at += kBatch) {
            const std::size_t n = std::min(kBatch, s.size() - at);
            t.window.AnsiBuf(std::uint16_t(n), bytes + at);
        }
    }
    st.SetBytesProcessed(std::int64_t(st.iterations()) * std::int64_t(s.size()));
}

void Batch511(benchmark::State& st, int which) {
    const std::string& s = Stream(which);
    Terminal t(true);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    std::size_t at = 0;
    for (auto _ : st) {
        if (at + kBatch > s.size()) at = 0;
        t.window.AnsiBuf(std::uint16_t(kBatch), bytes + at);
        at += kBatch;
    }
    st.SetBytesProcessed(std::int64_t(st.iterations()) * std::int64_t(kBatch));
}

} // namespace

BENCHMARK_CAPTURE(Interpreter, plain, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Interpreter, colour, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Interpreter, cursor, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Interpreter, scroll, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Batch511, plain, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Batch511, colour, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Batch511, cursor, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Batch511, scroll, 3)->Unit(benchmark::kMicrosecond);
