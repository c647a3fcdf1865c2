// Throughput of the VT emulation against libvterm: the same byte streams
// (bench/VtEmulationStreams.h), fed in the same batches, to VtEmulation with a reply sink that
// drops everything, and (when the build found libvterm) to a libvterm terminal with its screen
// layer, set up as a program that shows it would: UTF-8 on, damage merged per scroll, callbacks
// that only note what they are told, the damage flushed after every batch. Both take the damage
// after each batch, as a painter does at frame time. Names:
// Vt/<terminal>/<stream>/<columns>x<rows>; bytes/s is the figure to compare.
//
// Vt/paired/<stream>/<size> runs both in turns and reports the median ratio of their times.
//
// For each stream the libvterm benchmark also reports same_cells: the fraction of cells (the
// character and its first combining mark) that show the same on both screens after the stream
// has been fed once to a new terminal of each kind, so that a fast figure cannot come from a
// stream one of them misreads.
#include "VtEmulationStreams.h"
#include "terminal/ReplySink.h"
#include "terminal/VtEmulation.h"
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#ifdef KVTW_HAVE_LIBVTERM
#include <vterm.h>
#endif

namespace {
// The batch each feed call gets: one receive poll's read in the program.
constexpr std::size_t kBatch = 511;

struct ScreenSize {
    int columns;
    int rows;
};
constexpr ScreenSize kSizes[] = {{80, 24}, {132, 50}};

class NullReplies : public ReplySink {
public:
    void SendReply(const std::uint8_t*, int) override {}
};

// A stream and where its batches end. No batch ends inside a UTF-8 character: libvterm 0.1.4
// turns a character split across two vterm_input_write calls into U+FFFD, which would leave
// the two terminals showing different text (VtEmulation keeps the partial character).
struct Batches {
    std::string bytes;
    std::vector<std::size_t> ends;
};

const Batches& StreamFor(bench::VtStream which, ScreenSize size) {
    static std::map<std::pair<int, int>, Batches> streams;
    const auto key = std::make_pair(int(which), size.columns * 1000 + size.rows);
    auto found = streams.find(key);
    if (found == streams.end()) {
        Batches batches;
        batches.bytes = bench::MakeVtStream(which, size.columns, size.rows);
        const std::string& bytes = batches.bytes;
        for (std::size_t end = 0; end < bytes.size();) {
            std::size_t next = std::min(end + kBatch, bytes.size());
            while (next < bytes.size() && next > end + 1 &&
                   (std::uint8_t(bytes[next]) & 0xC0) == 0x80)
                --next;
            batches.ends.push_back(next);
            end = next;
        }
        found = streams.emplace(key, std::move(batches)).first;
    }
    return found->second;
}

void FeedKvtw(VtEmulation& emulation, const Batches& stream) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.bytes.data());
    std::size_t at = 0;
    for (const std::size_t end : stream.ends) {
        emulation.Feed(bytes + at, end - at);
        emulation.Screen().TakeDamage();
        at = end;
    }
}

void KvtwThroughput(benchmark::State& state, bench::VtStream which, ScreenSize size) {
    const Batches& stream = StreamFor(which, size);
    NullReplies replies;
    VtEmulation emulation(size.columns, size.rows, replies);
    for (auto _ : state) {
        FeedKvtw(emulation, stream);
        benchmark::DoNotOptimize(emulation.Screen().Row(0));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(stream.bytes.size()));
}

#ifdef KVTW_HAVE_LIBVTERM
// What a program that shows libvterm's screen keeps of its callbacks: the damaged area.
struct VtermDamage {
    int startRow = 0, endRow = 0, startCol = 0, endCol = 0;
    int cursorRow = 0, cursorCol = 0;

    void Add(VTermRect rect) {
        if (rect.start_row < startRow) startRow = rect.start_row;
        if (rect.end_row > endRow) endRow = rect.end_row;
        if (rect.start_col < startCol) startCol = rect.start_col;
        if (rect.end_col > endCol) endCol = rect.end_col;
    }
};

int OnDamage(VTermRect rect, void* user) {
    static_cast<VtermDamage*>(user)->Add(rect);
    return 1;
}
int OnMoveRect(VTermRect dest, VTermRect, void* user) {
    static_cast<VtermDamage*>(user)->Add(dest);
    return 1;
}
int OnMoveCursor(VTermPos pos, VTermPos, int, void* user) {
    static_cast<VtermDamage*>(user)->cursorRow = pos.row;
    static_cast<VtermDamage*>(user)->cursorCol = pos.col;
    return 1;
}
int OnTermProp(VTermProp, VTermValue*, void*) {
    return 1;
}
int OnBell(void*) {
    return 1;
}
void OnOutput(const char*, size_t, void*) {}

// A libvterm terminal with its screen, as a program showing it sets one up.
class Vterm {
public:
    explicit Vterm(ScreenSize size) : vt_(vterm_new(size.rows, size.columns)) {
        vterm_set_utf8(vt_, 1);
        vterm_output_set_callback(vt_, OnOutput, nullptr);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.damage = OnDamage;
        callbacks_.moverect = OnMoveRect;
        callbacks_.movecursor = OnMoveCursor;
        callbacks_.settermprop = OnTermProp;
        callbacks_.bell = OnBell;
        vterm_screen_set_callbacks(screen_, &callbacks_, &damage_);
        vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_SCROLL);
        vterm_screen_reset(screen_, 1);
    }
    ~Vterm() { vterm_free(vt_); }
    Vterm(const Vterm&) = delete;
    Vterm& operator=(const Vterm&) = delete;

    void Feed(const Batches& stream) {
        std::size_t at = 0;
        for (const std::size_t end : stream.ends) {
            vterm_input_write(vt_, stream.bytes.data() + at, end - at);
            vterm_screen_flush_damage(screen_);
            damage_ = VtermDamage{};
            at = end;
        }
    }
    VTermScreenCell Cell(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }

private:
    VTerm* vt_;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    VtermDamage damage_;
};

// The fraction of cells both screens show alike after the stream, fed once to new terminals.
double SameCells(const Batches& stream, ScreenSize size) {
    NullReplies replies;
    VtEmulation emulation(size.columns, size.rows, replies);
    FeedKvtw(emulation, stream);
    Vterm vterm(size);
    vterm.Feed(stream);
    int same = 0;
    for (int r = 0; r < size.rows; ++r) {
        const ScreenCell* row = emulation.Screen().Row(r);
        for (int c = 0; c < size.columns; ++c) {
            const VTermScreenCell cell = vterm.Cell(r, c);
            if ((row[c].attrs & ScreenCell::kWideTail) != 0) {
                // libvterm reports the right half of a wide character as the character again
                // or as nothing; either is a match for the tail.
                ++same;
                continue;
            }
            const char32_t ch = cell.chars[0] == 0 ? U' ' : char32_t(cell.chars[0]);
            const char32_t mark = cell.chars[0] == 0 ? 0 : char32_t(cell.chars[1]);
            if (row[c].ch == ch && char32_t(row[c].mark) == mark) ++same;
        }
    }
    return double(same) / double(size.rows * size.columns);
}

void VtermThroughput(benchmark::State& state, bench::VtStream which, ScreenSize size) {
    const Batches& stream = StreamFor(which, size);
    Vterm vterm(size);
    for (auto _ : state) {
        vterm.Feed(stream);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(stream.bytes.size()));
    state.counters["same_cells"] = SameCells(stream, size);
}
#endif

#ifdef KVTW_HAVE_LIBVTERM
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The two terminals in turns, one pass over the stream each per iteration, so that a slow spell
// of a shared machine (they last seconds here) falls on both alike: ratio is the median of the
// passes' time ratios (libvterm's time / KVTW's), beside each terminal's median MB/s.
void PairedRatio(benchmark::State& state, bench::VtStream which, ScreenSize size) {
    const Batches& stream = StreamFor(which, size);
    NullReplies replies;
    VtEmulation emulation(size.columns, size.rows, replies);
    Vterm vterm(size);
    std::vector<double> ratios, kvtwSeconds, vtermSeconds;
    for (auto _ : state) {
        const double start = CpuSeconds();
        FeedKvtw(emulation, stream);
        const double between = CpuSeconds();
        vterm.Feed(stream);
        const double end = CpuSeconds();
        kvtwSeconds.push_back(between - start);
        vtermSeconds.push_back(end - between);
        ratios.push_back((end - between) / (between - start));
    }
    const double megabytes = double(stream.bytes.size()) / 1e6;
    state.counters["ratio"] = Median(ratios);
    state.counters["kvtw_MBps"] = megabytes / Median(kvtwSeconds);
    state.counters["libvterm_MBps"] = megabytes / Median(vtermSeconds);
}
#endif

std::string Name(const char* terminal, bench::VtStream which, ScreenSize size) {
    return std::string("Vt/") + terminal + "/" + bench::VtStreamName(which) + "/" +
           std::to_string(size.columns) + "x" + std::to_string(size.rows);
}
} // namespace

int main(int argc, char** argv) {
    for (const ScreenSize size : kSizes) {
        for (int i = 0; i < int(bench::VtStream::Count); ++i) {
            const auto which = bench::VtStream(i);
            benchmark::RegisterBenchmark(Name("kvtw", which, size).c_str(), KvtwThroughput, which,
                                         size)
                ->Unit(benchmark::kMillisecond);
#ifdef KVTW_HAVE_LIBVTERM
            benchmark::RegisterBenchmark(Name("libvterm", which, size).c_str(), VtermThroughput,
                                         which, size)
                ->Unit(benchmark::kMillisecond);
#endif
        }
    }
#ifdef KVTW_HAVE_LIBVTERM
    // 20 passes of each terminal over each stream: a few seconds for the slowest.
    constexpr int kPairedPasses = 20;
    for (const ScreenSize size : kSizes) {
        for (int i = 0; i < int(bench::VtStream::Count); ++i) {
            const auto which = bench::VtStream(i);
            benchmark::RegisterBenchmark(Name("paired", which, size).c_str(), PairedRatio, which,
                                         size)
                ->Iterations(kPairedPasses)
                ->Unit(benchmark::kMillisecond);
        }
    }
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
