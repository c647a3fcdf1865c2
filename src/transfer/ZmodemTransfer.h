#pragma once
#include "common/TermState.h"
#include "common/Timers.h"
#include "platform/CommDriver.h"
#include "transfer/TransferHost.h"
#include "transfer/TransferOwner.h"
#include "transfer/TransferPort.h"
#include "transfer/TransferState.h"
#include "transfer/ZmodemReceiverCore.h"
#include "transfer/ZmodemSenderCore.h"
#include <memory>
#include <string>
#include <vector>

// ZMODEM on the port: the receiver and the sender core driven one step each time the
// transfer's timer fires (and at once when the other side's bytes arrive), their effects carried
// out on the port, the files and the window. Unlike the XMODEM and YMODEM cores these keep their
// state in themselves, so each transfer makes its core anew.
class ZmodemReceiver : private ZmodemReceiveEffects {
public:
    ZmodemReceiver(TransferEndSink& end, TransferHost host, CommDriver& comm,
                   const TermState& state, TransferState& transfer);
    ~ZmodemReceiver();

    // A download begins: ZRINIT goes to the sender.
    void Start();
    // Whether a ZMODEM download runs (its steps are this one's).
    bool Running() const { return running_; }
    void DownloadStep();

private:
    void Send(const std::uint8_t* bytes, std::size_t count) override;
    Open OpenFile(ZmodemFileInfo& info, std::uint64_t& offset) override;
    bool WriteData(const std::uint8_t* bytes, std::size_t count) override;
    bool EndFile(const ZmodemFileInfo& info) override;
    void ShowProgress(std::uint64_t offset) override;
    void Finish() override;
    void Abort(const std::string& message) override;

    TransferPort port_;
    std::unique_ptr<ZmodemReceiverCore> core_;
    bool running_ = false;
    std::string partialName_;    // the file being written, until it is complete
    std::uint32_t lastTick_ = 0; // the host's tick count of the core's last tick
};

class ZmodemSender : private ZmodemSendEffects {
public:
    ZmodemSender(TransferEndSink& end, TransferHost host, CommDriver& comm, const TermState& state,
                 TransferState& transfer);
    ~ZmodemSender();

    // An upload of the files begins (TransferFile holds none yet): ZRQINIT goes out. telnet:
    // the line is a telnet connection (0xFF escaped too).
    void Start(const std::vector<std::string>& paths, bool telnet);
    bool Running() const { return running_; }
    void UploadStep();

private:
    void Send(const std::uint8_t* bytes, std::size_t count) override;
    void FlushOutput() override;
    bool NextFile(ZmodemSendFile& file) override;
    long ReadFile(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) override;
    void CloseFile(bool skipped) override;
    void ShowProgress(std::uint64_t offset) override;
    void Finish() override;
    void Abort(const std::string& message) override;

    TransferPort port_;
    std::unique_ptr<ZmodemSenderCore> core_;
    std::uint32_t lastTick_ = 0; // the host's tick count of the core's last tick
    bool running_ = false;
    std::vector<std::string> paths_; // the files still to send
    int started_ = 0;                // files of the batch begun
    std::string failed_;             // why the batch stopped early ("" while it did not)
};
