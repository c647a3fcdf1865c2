/*
 * Runs one upload step on the real port: it collects the receiver's waiting answers, hands them to
 * a SenderCore and carries out what the core asks for on the line, the file and the window.
 * Adapter and core are built anew for each step, so whatever must outlast a step is kept in
 * TransferState. The look at the port comes before the core runs, because the core judges silence
 * by the output still queued.
 */
#include "transfer/Sender.h"
#include "transfer/SenderCore.h"

namespace {
// The sender's effects on the port, the transfer file and the window.
class SendOnPort : public SendEffects {
public:
    explicit SendOnPort(const TransferPort& port) : port_(port), t_(port.transfer) {}

    void Send(const std::uint8_t* bytes, int count) override {
        port_.Send(bytes, count);
        sent_ = true;
    }
    void Beep() override { port_.Beep(); }
    long long FileLength() override { return t_.TransferFile.Length(); }
    long ReadFile(std::uint8_t* bytes, std::size_t count) override {
        return t_.TransferFile.Read(bytes, count);
    }
    // A file counts as done only once it has closed without error. The entry must be made before
    // OpenNextFile, which overwrites FileName and TotalBytes.
    bool CloseFile() override {
        if (!t_.TransferFile.Close()) return false;
        t_.DoneFiles.push_back({t_.FileName, t_.TotalBytes});
        return true;
    }
    bool OpenNextFile() override {
        if (t_.UploadQueue.empty()) return false;
        // Set before the open, so that after a failure FileName already names the file that would
        // not open.
        t_.FileName = t_.UploadQueue.front();
        t_.UploadQueue.erase(t_.UploadQueue.begin());
        ++t_.BatchIndex;
        if (!t_.TransferFile.OpenForReading(t_.FileName)) return false;
        const long long length = t_.TransferFile.Length();
        // A length that cannot be measured becomes 0, and ProgressText then shows no percentage.
        t_.TotalBytes = length > 0 ? std::uint64_t(length) : 0;
        ShowTransferCaption(port_.host.desktop, t_, "Uploading: ");
        return true;
    }
    void ShowProgress() override { port_.ShowProgress(); }
    void Finish(const std::string& message) override {
        t_.Completed = true;
        port_.end.EndTransfer();
        if (!message.empty()) ShowTransferMessage(port_.host.dialogs, message);
    }
    void Abort(const std::string& message) override { port_.Abort(message, false); }
    void FileFailed(const char* operation) override { port_.FileFailed(operation); }
    // What the step's look at the port found, unless something was sent since.
    std::uint32_t QueuedOutput() override {
        // A block sent for a waiting request earlier in this quiet step is not in the stored
        // count, so the port is asked again.
        if (!sent_) return queued_;
        COMSTAT status;
        if (port_.comm.GetCommError(port_.state.PortId, &status) < 0) return 0;
        return status.cbOutQue;
    }
    void PortLooked(const COMSTAT& status) {
        queued_ = status.cbOutQue;
        sent_ = false;
    }

private:
    const TransferPort& port_;
    TransferState& t_;
    std::uint32_t queued_ = 0;
    bool sent_ = false;
};

// The receiver's answers read at a time; more wait for the next round of the same step.
constexpr int kReadChunk = 256;
} // namespace

Sender::Sender(TransferEndSink& end, TransferHost host, CommDriver& comm, const TermState& state,
               TransferState& transfer)
    : port_{end, host, comm, state, transfer} {}

void Sender::UploadStep() {
    SendOnPort effects(port_);
    SenderCore core(port_.transfer, effects, port_.state.ProtocolXmodem);
    if (!port_.BeginStep(TimerId::Upload, core)) return;

    std::uint8_t answers[kReadChunk];
    int got = 0;
    COMSTAT status;
    const int errors = port_.comm.GetCommError(port_.state.PortId, &status);
    if (port_.EndedByLostPort(errors)) return;
    if (errors >= 0) effects.PortLooked(status);
    if (errors == 0 && status.cbInQue > 0)
        got = port_.comm.ReadComm(port_.state.PortId, answers, kReadChunk);
    if (got < 0) got = 0; // a failed read delivers nothing
    // The core has already ended the transfer through Finish, Abort or FileFailed, so no further
    // step is scheduled.
    if (core.Step(answers, std::size_t(got)) == SenderCore::Outcome::Ended) return;
    port_.NextStep(TimerId::Upload, kStepIntervalMs);
}
