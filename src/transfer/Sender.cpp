#include "transfer/Sender.h"
#include "transfer/SenderCore.h"
#include "transfer/TransferAbort.h"
#include "transfer/TransferCaption.h"

namespace {
// The sender's effects on the port, the transfer file and the window.
class SendOnPort : public SendEffects {
public:
    SendOnPort(TransferEndSink& end, Host& host, CommDriver& comm, const TermState& state,
               TransferState& transfer)
        : end_(end), host_(host), comm_(comm), state_(state), t_(transfer) {}

    void Send(const std::uint8_t* bytes, int count) override {
        comm_.WriteComm(state_.PortId, bytes, count);
    }
    void Beep() override { host_.MessageBeep(0); }
    long long FileLength() override { return t_.TransferFile.Length(); }
    long ReadFile(std::uint8_t* bytes, std::size_t count) override {
        return t_.TransferFile.Read(bytes, count);
    }
    bool CloseFile() override { return t_.TransferFile.Close(); }
    void ShowProgress() override { ShowTransferProgress(host_, t_); }
    void Finish(const std::string& message) override {
        end_.EndTransfer();
        if (!message.empty()) ShowTransferMessage(host_, message);
    }
    void Abort(const std::string& message) override {
        AbortTransfer(end_, host_, comm_, state_, t_, message, false);
    }
    void FileFailed(const char* operation) override {
        AbortOnFileFailure(end_, host_, comm_, state_, t_, operation);
    }

private:
    TransferEndSink& end_;
    Host& host_;
    CommDriver& comm_;
    const TermState& state_;
    TransferState& t_;
};

// The receiver's answers read at a time; more wait for the next round of the same step.
constexpr int kReadChunk = 256;
} // namespace

Sender::Sender(TransferEndSink& end, Host& host, CommDriver& comm, const TermState& state,
               TransferState& transfer)
    : end_(end), host_(host), comm_(comm), state_(state), transfer_(transfer) {}

void Sender::UploadStep() {
    SendOnPort effects(end_, host_, comm_, state_, transfer_);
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
