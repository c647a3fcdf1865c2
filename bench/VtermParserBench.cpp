// For comparison: libvterm's parser alone (its parser callbacks, no state or screen) on the
// same streams as the VT parser's benchmark, with callbacks that do nothing.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vterm.h>

#include "VtStreams.h"

namespace {
// Shared by the callbacks, which are registered with no user pointer; it runs on across benchmarks
// and only has to change.
std::size_t calls = 0;
int Text(const char*, size_t, void*) {
    ++calls;
    return 1;
}
int Control(unsigned char, void*) {
    ++calls;
    return 1;
}
int Escape(const char*, size_t, void*) {
    ++calls;
    return 1;
}
int Csi(const char*, const long[], int, const char*, char, void*) {
    ++calls;
    return 1;
}
int String(const char*, size_t, void*) {
    ++calls;
    return 1;
}

void VtermParse(benchmark::State& st, int which) {
    // The first call builds all five streams, outside the timed loop.
    const std::string& s = bench::VtStream(which);
    VTerm* vt = vterm_new(25, 80);
    // Without this, bytes 0x80 to 0x9F count as C1 controls, such as 0x94 and 0x80 inside the
    // box-drawing character E2 94 80.
    vterm_set_utf8(vt, 1);
    VTermParserCallbacks callbacks = {};
    callbacks.text = Text;
    callbacks.control = Control;
    callbacks.escape = Escape;
    callbacks.csi = Csi;
    callbacks.osc = String;
    callbacks.dcs = String;
    // libvterm keeps the pointer, so the struct has to live as long as the parser is fed.
    vterm_parser_set_callbacks(vt, &callbacks, nullptr);
    for (auto _ : st) {
        // The last read takes the remainder: 10000 bytes go as 4096, 4096 and 1808. A sequence cut
        // between reads resumes from the parser's kept state.
        for (std::size_t at = 0; at < s.size(); at += bench::kVtRead)
            vterm_input_write(vt, s.data() + at, std::min(bench::kVtRead, s.size() - at));
        benchmark::DoNotOptimize(calls);
    }
    st.SetBytesProcessed(std::int64_t(st.iterations()) * std::int64_t(s.size()));
    vterm_free(vt);
}
} // namespace

BENCHMARK_CAPTURE(VtermParse, plain, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(VtermParse, utf8, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(VtermParse, colour256, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(VtermParse, colour_direct, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(VtermParse, cursor, 4)->Unit(benchmark::kMicrosecond);
