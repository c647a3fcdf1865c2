#include "transfer/Receiver.h"
#include "transfer/DownloadName.h"
#include "transfer/ReceiverCore.h"

namespace {
// The receiver's effects on the port, the transfer file and the window.
class ReceiveOnPort : public ReceiveEffects {
public:
    explicit ReceiveOnPort(const TransferPort& port) : port_(port), t_(port.transfer) {}

    void Send(const std::uint8_t* bytes, int count) override { port_.Send(bytes, count); }
    void DiscardInput() override { port_.comm.FlushComm(port_.state.PortId, kReceiveQueue); }
    void Beep() override { port_.Beep(); }
    // Nothing in the current directory is replaced: a name already taken is numbered, and the
    // name created is the one the caption shows.
    bool CreateFile(std::string& name) override {
        std::string created;
        if (!CreateDownloadFile(t_.TransferFile, name, created)) return false;
        name = created;
        return true;
    }
    bool WriteData(const std::uint8_t* bytes, std::size_t count) override {
        return t_.TransferFile.Write(bytes, count);
    }
    bool EndFile(bool cut, std::uint32_t length) override {
        if (cut) {
            const long long size = t_.TransferFile.Length();
            if (size < 0) return false;
            if (length < std::uint64_t(size) && !t_.TransferFile.Truncate(length)) return false;
        }
        const long long size = t_.TransferFile.Length();
        if (!t_.TransferFile.Close()) return false;
        t_.DoneFiles.push_back({t_.FileName, size > 0 ? std::uint64_t(size) : 0});
        return true;
    }
    void ShowFile() override { ShowTransferCaption(port_.host.desktop, t_, "Downloading: "); }
    void ShowProgress() override { port_.ShowProgress(); }
    void Finish() override {
        t_.Completed = true;
        port_.end.EndTransfer();
    }
    void Abort(const std::string& message, bool discardInput) override {
        port_.Abort(message, discardInput);
    }
    void FileFailed(const char* operation) override { port_.FileFailed(operation); }

private:
    const TransferPort& port_;
    TransferState& t_;
};

// Bytes handed to the core at a time; more wait for the next round of the same step.
constexpr int kReadChunk = 2048;
} // namespace

Receiver::Receiver(TransferEndSink& end, TransferHost host, CommDriver& comm,
                   const TermState& state, TransferState& transfer)
    : port_{end, host, comm, state, transfer} {}

void Receiver::DownloadStep() {
    ReceiveOnPort effects(port_);
    DCB line;
    const std::uint32_t baud =
        port_.comm.GetCommState(port_.state.PortId, line) == 0 ? line.BaudRate : 0;
    ReceiverCore core(port_.transfer, effects, port_.state.ProtocolXmodem,
                      ReceiverCore::QuietStepsAt(baud));
    if (!port_.BeginStep(TimerId::Download, core)) return;

    // Everything that has arrived goes to the core in this step.
    bool received = false;
    for (;;) {
        COMSTAT status;
        const int errors = port_.comm.GetCommError(port_.state.PortId, &status);
        if (port_.EndedByLostPort(errors)) return;
        if (errors != 0 || status.cbInQue == 0) break;
        std::uint8_t bytes[kReadChunk];
        const int got = port_.comm.ReadComm(port_.state.PortId, bytes, kReadChunk);
        if (got <= 0) break; // a failed read delivers nothing
        received = true;
        if (core.Receive(bytes, std::size_t(got)) == ReceiverCore::Outcome::Ended) return;
    }
    if (!received && core.Quiet() == ReceiverCore::Outcome::Ended) return;
    port_.NextStep(TimerId::Download, kStepIntervalMs);
}
