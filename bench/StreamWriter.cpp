// Writes one of the benchmarks' streams to standard output, for a terminal to be fed from a file
// (bench/VtStreamBench.sh): the VT emulation's streams (bench/VtEmulationStreams.h) and the
// receive benchmark's (bench/Streams.h), or full lines for filling a history.
//
//   kvtw_stream_writer --stream NAME [--columns C] [--rows R] [--size BYTES] [--lines N]
//
// NAME: ascii, utf8, sgr256, truecolour, cursor or scroll (made for a screen of C x R, 80 x 24
// unless given, about BYTES long, 1 MiB unless given); ansi-plain, ansi-scroll or ansi-colour
// (the 256 KiB plain, scroll-heavy and colour-heavy streams the ANSI emulation is measured
// on, made for 80 columns); full (N lines, 100000 unless given, of exactly C printable
// characters each, then CR LF).
#include "Streams.h"
#include "VtEmulationStreams.h"
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string FullLines(int columns, long lines) {
    std::string s;
    s.reserve(std::size_t(lines) * std::size_t(columns + 2));
    for (long line = 0; line < lines; ++line) {
        for (int c = 0; c < columns; ++c)
            s += char('!' + (line + c) % 94);
        s += "\r\n";
    }
    return s;
}

bool Make(const std::string& name, int columns, int rows, std::size_t size, long lines,
          std::string& out) {
    if (name == "ansi-plain") out = bench::PlainText();
    if (name == "ansi-scroll") out = bench::ScrollHeavy();
    if (name == "ansi-colour") out = bench::ColourHeavy();
    if (name == "full") out = FullLines(columns, lines);
    for (int i = 0; out.empty() && i < int(bench::VtStream::Count); ++i) {
        const auto which = bench::VtStream(i);
        if (name == bench::VtStreamName(which))
            out = bench::MakeVtStream(which, columns, rows, size);
    }
    return !out.empty();
}
} // namespace

int main(int argc, char** argv) {
    std::string name;
    int columns = 80, rows = 24;
    std::size_t size = 1024 * 1024;
    long lines = 100000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const char* value = argv[i + 1];
        if (arg == "--stream")
            name = value;
        else if (arg == "--columns")
            columns = std::atoi(value);
        else if (arg == "--rows")
            rows = std::atoi(value);
        else if (arg == "--size")
            size = std::size_t(std::strtoull(value, nullptr, 10));
        else if (arg == "--lines")
            lines = std::strtol(value, nullptr, 10);
    }
    std::string out;
    if (columns < 30 || rows < 21 || lines < 1 || !Make(name, columns, rows, size, lines, out)) {
        std::fprintf(stderr, "usage: kvtw_stream_writer --stream NAME [--columns C] [--rows R] "
                             "[--size BYTES] [--lines N]\n");
        return 2;
    }
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}
