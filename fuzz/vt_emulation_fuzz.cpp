// Plays a host against the VT emulation: arbitrary bytes, with the window resized, the
// character set changed and the terminal reset among them. The emulation must never crash or
// read outside its screen, keep the cursor on the screen and the scrolling region inside it,
// keep every wide character whole, answer only with bounded replies, and give the same screen
// whether the bytes come at once or a byte at a time.
#include "terminal/VtEmulation.h"
#include <cstdlib>
#include <string>
#include <vector>

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}

struct Replies : ReplySink {
    void SendReply(const std::uint8_t*, int count) override {
        Check(count > 0 && count < 64);
        total += std::size_t(count);
    }
    std::size_t total = 0;
};

struct History : ScrolledOffSink {
    void ScrolledOff(const ScreenCell* cells, int columns, bool) override {
        Check(columns >= VtScreen::kMinColumns && columns <= VtScreen::kMaxColumns);
        // Every cell of the row can be read.
        for (int c = 0; c < columns; ++c)
            sum += cells[c].ch;
    }
    std::uint64_t sum = 0;
};

void CheckScreen(const VtScreen& screen) {
    Check(screen.CursorRow() >= 0 && screen.CursorRow() < screen.Rows());
    Check(screen.CursorColumn() >= 0 && screen.CursorColumn() < screen.Columns());
    Check(screen.Rows() == 1 ||
          (screen.RegionTop() >= 0 && screen.RegionTop() < screen.RegionBottom() &&
           screen.RegionBottom() < screen.Rows()));
    for (int r = 0; r < screen.Rows(); ++r) {
        const ScreenCell* row = screen.Row(r);
        for (int c = 0; c < screen.Columns(); ++c) {
            const bool wide = (row[c].attrs & ScreenCell::kWide) != 0;
            const bool tail = (row[c].attrs & ScreenCell::kWideTail) != 0;
            Check(!(wide && tail));
            if (wide) Check(c + 1 < screen.Columns() && (row[c + 1].attrs & ScreenCell::kWideTail));
            if (tail) Check(c > 0 && (row[c - 1].attrs & ScreenCell::kWide));
            Check(row[c].ch <= 0x10FFFF);
        }
    }
}

bool SameScreens(const VtScreen& a, const VtScreen& b) {
    if (a.Rows() != b.Rows() || a.Columns() != b.Columns()) return false;
    if (a.CursorRow() != b.CursorRow() || a.CursorColumn() != b.CursorColumn()) return false;
    for (int r = 0; r < a.Rows(); ++r)
        for (int c = 0; c < a.Columns(); ++c)
            if (!(a.Row(r)[c] == b.Row(r)[c])) return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Replies replies, repliesBytewise;
    History history, historyBytewise;
    VtEmulation whole(20, 6, replies, nullptr, &history);
    VtEmulation bytewise(20, 6, repliesBytewise, nullptr, &historyBytewise);
    // A control byte 0xF0..0xFF at an even offset starts an action; other bytes are the host's.
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t op = data[i++];
        if (op == 0xFF && i + 1 < size) {
            const int columns = 1 + data[i] % 140, rows = 1 + data[i + 1] % 60;
            i += 2;
            whole.Resize(columns, rows);
            bytewise.Resize(columns, rows);
        } else if (op == 0xFE && i < size) {
            const Charset charset = Charset(data[i++] % 3);
            whole.SetCharset(charset);
            bytewise.SetCharset(charset);
        } else if (op == 0xFD) {
            whole.Reset();
            bytewise.Reset();
        } else {
            const std::size_t n = std::min<std::size_t>(op, size - i);
            whole.Feed(data + i, n);
            for (std::size_t k = 0; k < n; ++k)
                bytewise.Feed(data + i + k, 1);
            i += n;
        }
        CheckScreen(whole.Screen());
        Check(SameScreens(whole.Screen(), bytewise.Screen()));
    }
    Check(replies.total == repliesBytewise.total);
    return 0;
}
