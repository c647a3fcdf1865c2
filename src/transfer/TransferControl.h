#pragma once
#include "common/TermState.h"
#include "platform/CommDriver.h"
#include "transfer/TransferHost.h"
#include "transfer/TransferOwner.h"
#include "transfer/TransferState.h"
#include <cstdint>
#include <string>
#include <vector>

// The user's side of file transfer: the File Transfer menu's commands, the start of a download
// or upload, and its end. It alone sets TransferActive, AbortRequested and ProtocolXmodem.
class TransferControl {
public:
    TransferControl(TransferOwner& owner, TransferHost host, CommDriver& comm, TermState& state,
                    TransferState& transfer);

    void CmAbort();
    void CmDownload();
    void CmUpload();
    void CmXmodem();
    void CmYmodem();
    void CmZmodem();
    // A ZMODEM download (the host's sz announced one, or Download with ZMODEM chosen): the
    // sender names the files, which arrive in the current directory as a YMODEM download's do.
    void StartZmodemDownload();
    // A ZMODEM upload of the files picked.
    void StartZmodemUpload(const std::vector<std::string>& paths);
    // A host's sz (download) or rz (upload) has started: the caption says so for
    // kOfferShownMs, and meanwhile Download (or Upload) takes it with ZMODEM, whatever
    // protocol is chosen.
    void OfferZmodem(bool download);
    static constexpr std::uint32_t kOfferShownMs = 30000;
    // Back to the terminal: caption, menu, receive poll. A transfer that ended as it should
    // says what it did in the caption for kResultShownMs (ResultText).
    void EndTransfer();
    // The line the last transfer that ended as it should said ("" after an abort).
    const std::string& ResultText() const { return result_; }
    // On every receive poll: the caption that says what the transfer did goes after its time.
    void WatchResult();
    static constexpr std::uint32_t kResultShownMs = 10000;

private:
    enum class Offer : std::uint8_t { None, Download, Upload };
    // TransferActive, with Download and Upload grayed while it is set.
    void SetTransferRunning(bool running);
    void StartSteps(unsigned timerId, unsigned intervalMs);
    void ResetForZmodem();
    // Ends an offer: true when it was of that kind.
    bool TakeOffer(Offer kind);

    TransferOwner& owner_;
    TransferHost host_;
    CommDriver& comm_;
    TermState& state_;
    TransferState& transfer_;
    Offer offer_ = Offer::None;
    std::uint32_t offerTick_ = 0;
    std::string result_;
    bool resultShown_ = false;
    std::uint32_t resultTick_ = 0;
};
