#include "transfer/Receiver.h"
#include "transfer/DownloadName.h"
#include "transfer/ReceiverCore.h"
#include "transfer/TransferAbort.h"
#include "transfer/TransferCaption.h"

namespace {
// The receiver's effects on the port, the transfer file and the window.
class ReceiveOnPort : public ReceiveEffects {
public:
    ReceiveOnPort(TransferEndSink& end, Host& host, CommDriver& comm, const TermState& state,
                  TransferState& transfer)
        : end_(end), host_(host), comm_(comm), state_(state), t_(transfer) {}

    void Send(const std::uint8_t* bytes, int count) override {
        comm_.WriteComm(state_.PortId, bytes, count);
    }
    void DiscardInput() override { comm_.FlushComm(state_.PortId, kReceiveQueue); }
    void Beep() override { host_.MessageBeep(0); }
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
        return t_.TransferFile.Close();
    }
    void ShowFile() override { ShowTransferCaption(host_, t_, "Downloading: "); }
    void ShowProgress() override { ShowTransferProgress(host_, t_); }
    void Finish() override { end_.EndTransfer(); }
    void Abort(const std::string& message, bool discardInput) override {
        AbortTransfer(end_, host_, comm_, state_, t_, message, discardInput);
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

// Bytes handed to the core at a time; more wait for the next round of the same step.
constexpr int kReadChunk = 2048;
} // namespace

Receiver::Receiver(TransferEndSink& end, Host& host, CommDriver& comm, const TermState& state,
                   TransferState& transfer)
    : end_(end), host_(host), comm_(comm), state_(state), transfer_(transfer) {}

void Receiver::DownloadStep() {
    ReceiveOnPort effects(end_, host_, comm_, state_, transfer_);
    ReceiverCore core(transfer_, effects, state_.ProtocolXmodem);
    // The Abort command is acted on at the next step, whatever the line does; with no port
    // open nothing can be said to the sender, but the transfer ends all the same.
    if (state_.AbortRequested) {
        host_.KillTimer(TimerId::Download);
        core.Stop();
        return;
    }
    if (state_.PortId < 0) return; // the timer stays set; the transfer waits where it is
    host_.KillTimer(TimerId::Download);
    ++transfer_.StepCount;

    // Everything that has arrived goes to the core in this step.
    bool received = false;
    for (;;) {
        COMSTAT status;
        if (comm_.GetCommError(state_.PortId, &status) != 0 || status.cbInQue == 0) break;
        std::uint8_t bytes[kReadChunk];
        const int got = comm_.ReadComm(state_.PortId, bytes, kReadChunk);
        if (got <= 0) break; // a failed read delivers nothing
        received = true;
        if (core.Receive(bytes, std::size_t(got)) == ReceiverCore::Outcome::Ended) return;
    }
    if (!received && core.Quiet() == ReceiverCore::Outcome::Ended) return;
    host_.SetTimer(TimerId::Download, kStepIntervalMs);
}
