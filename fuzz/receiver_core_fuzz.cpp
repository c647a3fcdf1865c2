// Plays the sending end of a download with arbitrary bytes and silences against the receiving
// protocol alone: no port, file or window, so every run is quick and leaves nothing behind.
// The input's first byte chooses the protocol; then each byte n > 0 hands the next n bytes to
// the core, and a 0 is a quiet step. The core must never crash, overrun its block or go on
// after it has ended.
#include "transfer/ReceiverCore.h"
#include <cstdlib>

namespace {
struct CountingEffects : ReceiveEffects {
    void Send(const std::uint8_t*, int count) override { sent += std::size_t(count); }
    void DiscardInput() override {}
    void Beep() override {}
    bool CreateFile(std::string& name) override { return !name.empty() && name[0] != 'x'; }
    bool WriteData(const std::uint8_t*, std::size_t count) override {
        written += count;
        return true;
    }
    bool EndFile(bool, std::uint32_t) override { return true; }
    void ShowFile() override {}
    void ShowProgress() override {}
    void Finish() override {}
    void Abort(const std::string&, bool) override {}
    void FileFailed(const char*) override {}
    std::size_t sent = 0;
    std::size_t written = 0;
};

void Check(bool condition) {
    if (!condition) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    TransferState transfer;
    const bool xmodem = data[0] & 1;
    transfer.HeaderPending = !xmodem;
    transfer.BlockNumber = xmodem ? 1 : 0;
    transfer.FileOpen = xmodem;
    CountingEffects effects;
    ReceiverCore core(transfer, effects, xmodem);
    std::size_t i = 1;
    while (i < size) {
        const std::size_t n = data[i++];
        ReceiverCore::Outcome outcome;
        if (n == 0) {
            outcome = core.Quiet();
        } else {
            const std::size_t take = std::min(n, size - i);
            outcome = core.Receive(data + i, take);
            i += take;
        }
        Check(transfer.BlockLength == kShortBlockLength ||
              transfer.BlockLength == kLongBlockLength);
        Check(transfer.BlockFill <= transfer.BlockLength);
        if (outcome == ReceiverCore::Outcome::Ended) break;
    }
    return 0;
}
