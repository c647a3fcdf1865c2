// The VT parser alone, with a dispatch that does nothing: bytes per second on plain ASCII text,
// UTF-8 text, 256-colour SGR, direct-colour SGR with sub-parameters and cursor addressing. The
// streams are fed in reads of 4 KiB, as a fast line delivers them.
#include "terminal/VtParser.h"
#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>

#include "Streams.h"

namespace {
constexpr std::size_t kRead = 4096;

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

std::string Utf8Text() {
    std::string s;
    for (int line = 0; s.size() < bench::kStreamSize; ++line) {
        for (int c = 0; c < 26; ++c)
            s += (c + line) % 3 ? "\xc3\xa9" : "\xe2\x94\x80"; // é and a box-drawing line
        s += "\r\n";
    }
    return s;
}

// Foreground and background from the 256-colour palette, three characters each.
std::string Sgr256() {
    std::string s;
    for (int i = 0; s.size() < bench::kStreamSize; ++i) {
        s += "\x1b[38;5;" + std::to_string(i % 256) + ";48;5;" + std::to_string((i * 7) % 256) +
             "mabc";
        if (i % 20 == 19) s += "\r\n";
    }
    return s;
}

// Direct colour as SGR 38:2::r:g:b, one character each.
std::string SgrDirect() {
    std::string s;
    for (int i = 0; s.size() < bench::kStreamSize; ++i) {
        s += "\x1b[38:2::" + std::to_string(i % 256) + ":" + std::to_string((i * 3) % 256) + ":" +
             std::to_string((i * 5) % 256) + "mx";
        if (i % 80 == 79) s += "\r\n";
    }
    return s;
}

void Parse(benchmark::State& st, const std::string& s) {
    NullDispatch dispatch;
    VtParser parser(dispatch);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    for (auto _ : st) {
        for (std::size_t at = 0; at < s.size(); at += kRead)
            parser.Feed(bytes + at, std::min(kRead, s.size() - at));
        benchmark::DoNotOptimize(dispatch.calls);
    }
    st.SetBytesProcessed(std::int64_t(st.iterations()) * std::int64_t(s.size()));
}

void Plain(benchmark::State& st) {
    Parse(st, bench::Stream(0));
}
void Utf8(benchmark::State& st) {
    static const std::string s = Utf8Text();
    Parse(st, s);
}
void Colour256(benchmark::State& st) {
    static const std::string s = Sgr256();
    Parse(st, s);
}
void ColourDirect(benchmark::State& st) {
    static const std::string s = SgrDirect();
    Parse(st, s);
}
void Cursor(benchmark::State& st) {
    Parse(st, bench::Stream(2));
}
} // namespace

BENCHMARK(Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(Utf8)->Unit(benchmark::kMicrosecond);
BENCHMARK(Colour256)->Unit(benchmark::kMicrosecond);
BENCHMARK(ColourDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(Cursor)->Unit(benchmark::kMicrosecond);
