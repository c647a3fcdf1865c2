// The terminal's cost on four kinds of host output:
//  - Interpreter/<stream>: bytes per second through AnsiBuf with a host that paints nothing;
//  - Batch511/<stream>: one receive batch of 511 bytes with everything the real host does with
//    pixels (invalidation, the update at each line feed, scrolling, painting into the surface);
//  - DrawGlyphs: the glyph blit alone, one text row of 80 cells of the console font, in time per
//    pixel (counter px); FillRow: filling the same band, the floor of writing those pixels.
#include "common/TermState.h"
#include "platform/Surface.h"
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
BENCHMARK(DrawGlyphs)->Unit(benchmark::kNanosecond);
BENCHMARK(FillRow)->Unit(benchmark::kNanosecond);
