#pragma once
#include "common/TermState.h"
#include "platform/CommDriver.h"
#include "transfer/TransferHost.h"
#include "transfer/TransferOwner.h"
#include "transfer/TransferState.h"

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
    // Back to the terminal: caption, menu, receive poll.
    void EndTransfer();

private:
    // TransferActive, with Download and Upload grayed while it is set.
    void SetTransferRunning(bool running);
    void StartSteps(unsigned timerId, unsigned intervalMs);

    TransferOwner& owner_;
    TransferHost host_;
    CommDriver& comm_;
    TermState& state_;
    TransferState& transfer_;
};
