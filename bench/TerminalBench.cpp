// The terminal's cost on four kinds of host output:
//  - Interpreter/<stream>: bytes per second through AnsiBuf with a host that paints nothing;
//  - Batch511/<stream>: one receive batch of 511 bytes with everything the real host does with
//    pixels (invalidation, the update at each line feed, scrolling, painting into the surface),
//    and the 99th percentile of the batches' times (counter p99_us);
//  - DrawGlyphs: the glyph blit alone, one text row of 80 cells of the console font, in time per
//    pixel (counter px); FillRow: filling the same band, the floor of writing those pixels.
#include "common/TermState.h"
#include "platform/Surface.h"
#include "platform/fake/MemoryLine.h"
#include "platform/fake/QuietHost.h"
#include "support/LineReplies.h"
#include "terminal/AnsiWindow.h"
#include "terminal/CellHistory.h"
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

#include "Streams.h"

namespace {
using namespace bench;

// The terminal as the program has it: with the history of its default size, unless told
// otherwise.
struct Terminal {
    explicit Terminal(bool paint, int history = CellHistory::kDefaultLimit)
        : host(BenchFont(), paint), window(host, replies, maps) {
        host.Attach(&window);
        window.SetHistoryLimit(history);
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

// Besides the mean, the 99th percentile of the batches (counter p99_us): one slow batch in a
// hundred is what a user sees as a stall.
void Batch511(benchmark::State& st, int which, int history = CellHistory::kDefaultLimit) {
    const std::string& s = Stream(which);
    Terminal t(true, history);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    std::size_t at = 0;
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : st) {
        if (at + kBatch > s.size()) at = 0;
        const auto start = std::chrono::steady_clock::now();
        t.window.AnsiBuf(std::uint16_t(kBatch), bytes + at);
        if (times.size() < times.capacity())
            times.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
        at += kBatch;
    }
    st.SetBytesProcessed(std::int64_t(st.iterations()) * std::int64_t(kBatch));
    if (!times.empty()) {
        const auto p99 = times.begin() + long(times.size() * 99 / 100);
        std::nth_element(times.begin(), p99, times.end());
        st.counters["p99_us"] = *p99;
    }
}

// The pixels of one text row of 80 cells.
void CountPixels(benchmark::State& st, const TerminalFont& font) {
    st.counters["px"] = benchmark::Counter(double(80 * font.Width() * font.Height()),
                                           benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

void DrawGlyphs(benchmark::State& st) {
    const TerminalFont font = BenchFont();
    Surface surface(80 * font.Width(), 25 * font.Height());
    std::uint8_t codes[80];
    for (int i = 0; i < 80; ++i)
        codes[i] = std::uint8_t('!' + i);
    const TRect clip = surface.Bounds();
    int row = 0;
    for (auto _ : st) {
        // A row further down each time, colours changing, as a screen of output would paint.
        surface.DrawGlyphs(0, row * font.Height(), font, codes, 80, Pixel(0xFFC0C0C0u + row),
                           Pixel(0xFF000000u + row), clip);
        row = (row + 1) % 25;
        benchmark::ClobberMemory();
    }
    CountPixels(st, font);
}

void FillRow(benchmark::State& st) {
    const TerminalFont font = BenchFont();
    Surface surface(80 * font.Width(), 25 * font.Height());
    int row = 0;
    for (auto _ : st) {
        surface.Fill({0, row * font.Height(), surface.Width(), (row + 1) * font.Height()},
                     Pixel(0xFF000000u + row));
        row = (row + 1) % 25;
        benchmark::ClobberMemory();
    }
    CountPixels(st, font);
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
// What keeping the history costs: the scroll stream without one.
BENCHMARK_CAPTURE(Batch511, scroll_no_history, 3, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawGlyphs)->Unit(benchmark::kNanosecond);
BENCHMARK(FillRow)->Unit(benchmark::kNanosecond);
