#include "transfer/Sender.h"
#include "transfer/SenderCore.h"

namespace {
// The sender's effects on the port, the transfer file and the window.
class SendOnPort : public SendEffects {
public:
    explicit SendOnPort(const TransferPort& port) : port_(port), t_(port.transfer) {}

    void Send(const std::uint8_t* bytes, int count) override { port_.Send(bytes, count); }
    void Beep() override { port_.Beep(); }
    long long FileLength() override { return t_.TransferFile.Length(); }
    long ReadFile(std::uint8_t* bytes, std::size_t count) override {
        return t_.TransferFile.Read(bytes, count);
    }
    bool CloseFile() override { return t_.TransferFile.Close(); }
    void ShowProgress() override { port_.ShowProgress(); }
    void Finish(const std::string& message) override {
        port_.end.EndTransfer();
        if (!message.empty()) ShowTransferMessage(port_.host, message);
    }
    void Abort(const std::string& message) override { port_.Abort(message, false); }
    void FileFailed(const char* operation) override { port_.FileFailed(operation); }
    std::uint32_t QueuedOutput() override {
        COMSTAT status;
        if (port_.comm.GetCommError(port_.state.PortId, &status) < 0) return 0;
        return status.cbOutQue;
    }

private:
    const TransferPort& port_;
    TransferState& t_;
};

// The receiver's answers read at a time; more wait for the next round of the same step.
constexpr int kReadChunk = 256;
} // namespace

Sender::Sender(TransferEndSink& end, Host& host, CommDriver& comm, const TermState& state,
               TransferState& transfer)
    : port_{end, host, comm, state, transfer} {}

void Sender::UploadStep() {
    SendOnPort effects(port_);
    SenderCore core(port_.transfer, effects, port_.state.ProtocolXmodem);
    // The Abort command ends the upload at the next step, also while no port is open.
    if (port_.state.AbortRequested) {
        port_.host.KillTimer(TimerId::Upload);
        core.Stop();
        return;
    }
    if (port_.state.PortId < 0) return; // the timer stays set; the upload waits for a port
    port_.host.KillTimer(TimerId::Upload);
    port_.StepBegins();

    std::uint8_t answers[kReadChunk];
    int got = 0;
    COMSTAT status;
    const int errors = port_.comm.GetCommError(port_.state.PortId, &status);
    if (port_.EndedByLostPort(errors)) return;
    if (errors == 0 && status.cbInQue > 0)
        got = port_.comm.ReadComm(port_.state.PortId, answers, kReadChunk);
    if (got < 0) got = 0; // a failed read delivers nothing
    if (core.Step(answers, std::size_t(got)) == SenderCore::Outcome::Ended) return;
    port_.NextStep(TimerId::Upload, kStepIntervalMs);
}
