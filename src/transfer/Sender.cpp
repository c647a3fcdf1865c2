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

private:
    const TransferPort& port_;
    TransferState& t_;
};

// The receiver's answers read at a time; more wait for the next round of the same step.
constexpr int kReadChunk = 256;
} // namespace

Sender::Sender(TransferEndSink& end, Host& host, CommDriver& comm, const TermState& state,
               TransferState& transfer)
    : port_{end, host, comm, state, transfer}, host_(host), comm_(comm), state_(state),
      transfer_(transfer) {}

void Sender::UploadStep() {
    SendOnPort effects(port_);
    SenderCore core(transfer_, effects, state_.ProtocolXmodem);
    // The Abort command ends the upload at the next step, also while no port is open.
    if (state_.AbortRequested) {
        host_.KillTimer(TimerId::Upload);
        core.Stop();
        return;
    }
    if (state_.PortId < 0) return; // the timer stays set; the upload waits for a port
    host_.KillTimer(TimerId::Upload);
    ++transfer_.StepCount;

    std::uint8_t answers[kReadChunk];
    int got = 0;
    COMSTAT status;
    if (comm_.GetCommError(state_.PortId, &status) == 0 && status.cbInQue > 0)
        got = comm_.ReadComm(state_.PortId, answers, kReadChunk);
    if (got < 0) got = 0; // a failed read delivers nothing
    if (core.Step(answers, std::size_t(got)) == SenderCore::Outcome::Ended) return;
    host_.SetTimer(TimerId::Upload, kStepIntervalMs);
}
