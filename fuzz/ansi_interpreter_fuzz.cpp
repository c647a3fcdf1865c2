// Feeds arbitrary bytes to the escape interpreter twice, once whole and once cut into pieces
// whose sizes the input chooses, and checks that both end alike and that the screen's
// invariants hold. Between the pieces the second terminal's view moves through its history and
// cells are selected, as the user may at any time: neither may change the screen or the history.
#include "common/TermState.h"
#include "platform/fake/MemoryLine.h"
#include "platform/fake/QuietHost.h"
#include "terminal/AnsiWindow.h"
#include <cstdlib>
#include <cstring>

namespace {
struct Terminal {
    // One-pixel cells keep painting and scrolling in the loop without their cost.
    QuietHost host{TerminalFont(1, 1, 0)};
    MemoryLine line;
    TermState state;
    // The replies go to the line, as the main window sends them.
    struct LineReplies : ReplySink {
        Terminal& terminal;
        explicit LineReplies(Terminal& t) : terminal(t) {}
        void SendReply(const std::uint8_t* bytes, int count) override {
            terminal.line.WriteComm(terminal.state.PortId, bytes, count);
        }
    } replies{*this};
    MapScreens maps;
    TAnsiWindow window{host, replies, maps};
    Terminal() {
        for (int s = 0; s < MapScreens::kCount; ++s)
            for (int r = 0; r < kScreenRows; ++r)
                for (int c = 0; c < kScreenColumns; ++c) {
                    maps.Chars[s][r][c] = std::uint8_t(s * 31 + r * 7 + c);
                    maps.Attrs[s][r][c] = std::uint8_t(s + r + c);
                }
        host.Attach(&window);
        window.SetHistoryLimit(7); // small, so that it fills and wraps
        window.ResetTerminal();
        state.PortId = line.OpenComm("COM1", 2048, 1024);
    }
};

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckInvariants(const TAnsiWindow& w) {
    Check(w.CurX >= 0 && w.CurX <= kScreenColumns);
    Check(w.CurY >= 0 && w.CurY <= kLastRow);
    Check(w.TextAttr == TAnsiWindow::MakeAttr(w.Foreground, w.Background));
    Check(w.Foreground >= 0 && w.Foreground < 16 && w.Background >= 0 && w.Background < 16);
    Check(w.EscBuffer.Length <= 51);
    Check(w.BusyCount == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t cutSeed = data[0];
    ++data;
    --size;
    if (size > 4096) size = 4096;

    Terminal whole, pieces;
    whole.window.AnsiBuf(std::uint16_t(size), data);
    std::size_t offset = 0;
    unsigned step = cutSeed;
    while (offset < size) {
        std::size_t piece = 1 + (step % 17);
        step = step * 1103515245u + 12345u;
        if (piece > size - offset) piece = size - offset;
        pieces.window.AnsiBuf(std::uint16_t(piece), data + offset);
        offset += piece;
        pieces.window.ScrollView(int(step % 11) - 5);
        const int x = int(step >> 8 & 0x7F) - 20, y = int(step >> 16 & 0x3F) - 10;
        if (step & 0x1000000) pieces.window.SelectCells({x, y}, {y * 3, x});
        Check(pieces.window.ViewOffset() >= 0 &&
              pieces.window.ViewOffset() <= pieces.window.History().Count());
        Check(pieces.window.SelectedText().size() <= std::size_t(32 * (kScreenColumns + 1)));
    }
    CheckInvariants(whole.window);
    CheckInvariants(pieces.window);
    Check(std::memcmp(whole.window.ScreenChars, pieces.window.ScreenChars,
                      sizeof whole.window.ScreenChars) == 0);
    Check(std::memcmp(whole.window.ScreenAttrs, pieces.window.ScreenAttrs,
                      sizeof whole.window.ScreenAttrs) == 0);
    Check(whole.window.CurX == pieces.window.CurX && whole.window.CurY == pieces.window.CurY);
    Check(whole.line.Sent() == pieces.line.Sent());
    const CellHistory& kept = whole.window.History();
    Check(kept.Count() == pieces.window.History().Count());
    Check(kept.EndNumber() == pieces.window.History().EndNumber());
    for (int i = 0; i < kept.Count(); ++i)
        Check(kept.Row(i) == pieces.window.History().Row(i));
    return 0;
}
