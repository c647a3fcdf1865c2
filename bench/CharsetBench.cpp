// The VT screen's character layer on three kinds of host output:
//  - Decode/<text>: bytes per second from the line's bytes to code points, in runs of 511 bytes
//    as a receive batch brings them;
//  - Width/<text>: code points per second through CharWidth.
#include "terminal/CharWidth.h"
#include "terminal/CharsetDecoder.h"
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <vector>

namespace {
// The size of one receive batch.
constexpr std::size_t kBatch = 511;
// How much text each measurement decodes.
constexpr std::size_t kTextBytes = 1 << 16;

enum class Text { Ascii, Latin, Cjk };

// Lines of one kind of text, repeated to kTextBytes.
std::string MakeText(Text kind) {
    const char* line = "";
    switch (kind) {
    case Text::Ascii: line = "drwxr-xr-x  2 user user  4096 Jan  1 12:00 Documents\r\n"; break;
    case Text::Latin:
        line = "Caf\xc3\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
               "e, na\xc3\xafve fa\xc3\xa7"
               "ade\r\n";
        break;
    case Text::Cjk:
        line = "\xe4\xb8\xad\xe6\x96\x87\xe6\xb5\x8b\xe8\xaf\x95 "
               "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 \xf0\x9f\x98\x80\r\n";
        break;
    }
    std::string text;
    while (text.size() < kTextBytes)
        text += line;
    return text;
}

void Decode(benchmark::State& state, Text kind) {
    const std::string text = MakeText(kind);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::vector<char32_t> out(CharsetDecoder::MaxOutput(kBatch));
    CharsetDecoder decoder;
    for (auto _ : state) {
        for (std::size_t i = 0; i < text.size(); i += kBatch) {
            const std::size_t n = std::min(kBatch, text.size() - i);
            benchmark::DoNotOptimize(decoder.Decode(bytes + i, n, out.data()));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void Width(benchmark::State& state, Text kind) {
    const std::string text = MakeText(kind);
    std::vector<char32_t> points(CharsetDecoder::MaxOutput(text.size()));
    CharsetDecoder decoder;
    points.resize(decoder.Decode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                 points.data()));
    for (auto _ : state) {
        int cells = 0;
        for (char32_t point : points)
            cells += CharWidth(point);
        benchmark::DoNotOptimize(cells);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(points.size()));
}
} // namespace

BENCHMARK_CAPTURE(Decode, Ascii, Text::Ascii);
BENCHMARK_CAPTURE(Decode, Latin, Text::Latin);
BENCHMARK_CAPTURE(Decode, Cjk, Text::Cjk);
BENCHMARK_CAPTURE(Width, Ascii, Text::Ascii);
BENCHMARK_CAPTURE(Width, Cjk, Text::Cjk);
