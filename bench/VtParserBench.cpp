// The VT parser alone, with a dispatch that does nothing: bytes per second on plain ASCII text,
// UTF-8 text, 256-colour SGR, direct-colour SGR with sub-parameters and cursor addressing. The
// streams are fed in reads of 4 KiB, as a fast line delivers them.
#include "terminal/VtParser.h"
#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>

#include "VtStreams.h"

namespace {
struct NullDispatch final : VtDispatch {
    std::size_t calls = 0;
    void Print(const std::uint8_t*, std::size_t) override { ++calls; }
    void Execute(std::uint8_t) override { ++calls; }
    void EscDispatch(const VtIntermediates&, std::uint8_t) override { ++calls; }
    void CsiDispatch(const VtParams&, std::uint8_t, const VtIntermediates&, std::uint8_t) override {
        ++calls;
    }
    void OscDispatch(const std::uint8_t*, std::size_t, bool) override { ++calls; }
    void DcsHook(const VtParams&, std::uint8_t, const VtIntermediates&, std::uint8_t) override {
        ++calls;
    }
    void DcsPut(const std::uint8_t*, std::size_t) override { ++calls; }
    void DcsUnhook(bool) override { ++calls; }
};

void Parse(benchmark::State& st, int which) {
    const std::string& s = bench::VtStream(which);
    NullDispatch dispatch;
    VtParser parser(dispatch);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    for (auto _ : st) {
        for (std::size_t at = 0; at < s.size(); at += bench::kVtRead)
            parser.Feed(bytes + at, std::min(bench::kVtRead, s.size() - at));
        benchmark::DoNotOptimize(dispatch.calls);
    }
    st.SetBytesProcessed(std::int64_t(st.iterations()) * std::int64_t(s.size()));
}

} // namespace

BENCHMARK_CAPTURE(Parse, plain, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Parse, utf8, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Parse, colour256, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Parse, colour_direct, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Parse, cursor, 4)->Unit(benchmark::kMicrosecond);
