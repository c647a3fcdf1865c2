// One receive poll of 511 bytes, as the program runs it: the real Qt host (offscreen), its
// surface and widget, the main window's poll reading the in-memory line. Also counts the heap
// allocations of steady polling, in the core alone and with the Qt host.
#include "Streams.h"
#include "app/MenuResource.h"
#include "app/TermWindow.h"
#include "platform/fake/MemoryLine.h"
#include "platform/fake/QuietHost.h"
#include "platform/qt/QtHost.h"
#include <QApplication>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
} // namespace

// Every allocation of the process passes here, Qt's included.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {
using namespace bench;

// A main window on host, its port open on the in-memory line, a map file not needed.
struct Program {
    explicit Program(Host& host) : window(host, line, records) {
        records.State.PortId = line.OpenComm("COM1", 2048, 1024);
        host.Attach(&window);
        window.ResetTerminal();
    }
    // One poll of the next 511 bytes of stream.
    void Poll(const std::string& stream) {
        if (at + kBatch > stream.size()) at = 0;
        line.PeerSend(std::string_view(stream).substr(at, kBatch));
        at += kBatch;
        window.Poller.ReceivePoll();
    }
    MemoryLine line;
    ProgramRecords records;
    TTermWindow window;
    std::size_t at = 0;
};

void PollQt(benchmark::State& st, int which) {
    const std::string& stream = Stream(which);
    QtHost host(BenchFont(), MainMenu());
    Program program(host);
    host.Show();
    QApplication::processEvents();
    for (auto _ : st) {
        program.Poll(stream);
        QApplication::processEvents(); // the widget shows the surface
    }
    st.SetBytesProcessed(std::int64_t(st.iterations()) * std::int64_t(kBatch));
    host.Attach(nullptr);
}

// Allocations per poll once polling is steady: the core on a host that only paints, and the
// program on the Qt host.
void ReportAllocations() {
    constexpr int kWarmUp = 200, kPolls = 2000;
    std::printf("\nHeap allocations per steady 511-byte poll:\n");
    std::printf("%-10s %12s %12s\n", "stream", "core", "Qt host");
    const char* names[] = {"plain", "colour", "cursor", "scroll"};
    for (int which = 0; which < 4; ++which) {
        const std::string& stream = Stream(which);
        double perPoll[2];
        {
            QuietHost host(BenchFont());
            Program program(host);
            for (int i = 0; i < kWarmUp; ++i)
                program.Poll(stream);
            const long before = allocations.load();
            for (int i = 0; i < kPolls; ++i)
                program.Poll(stream);
            perPoll[0] = double(allocations.load() - before) / kPolls;
            host.Attach(nullptr);
        }
        {
            QtHost host(BenchFont(), MainMenu());
            Program program(host);
            host.Show();
            for (int i = 0; i < kWarmUp; ++i) {
                program.Poll(stream);
                QApplication::processEvents();
            }
            const long before = allocations.load();
            for (int i = 0; i < kPolls; ++i) {
                program.Poll(stream);
                QApplication::processEvents();
            }
            perPoll[1] = double(allocations.load() - before) / kPolls;
            host.Attach(nullptr);
        }
        std::printf("%-10s %12.2f %12.2f\n", names[which], perPoll[0], perPoll[1]);
    }
}
} // namespace

BENCHMARK_CAPTURE(PollQt, plain, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PollQt, colour, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PollQt, cursor, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PollQt, scroll, 3)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReportAllocations();
    return 0;
}
