#pragma once
#include "common/TermState.h"
#include "platform/CommDriver.h"
#include "platform/Host.h"
#include "settings/SettingsRecords.h"
#include "transfer/TransferState.h"

// The user's side of file transfer: the File Transfer menu's commands, the start of a download
// or upload, and its end.
class TransferControl {
public:
    TransferControl(Host& host, CommDriver& comm, TermState& state, TransferState& transfer,
                    const CommSettings& settings, DCB& dcb);

    void CmAbort();
    void CmDownload();
    void CmUpload();
    void CmXmodem();
    void CmYmodem();
    // Back to the terminal: caption, menu, receive poll.
    void EndTransfer();

private:
    // Takes Xon/Xoff flow control off the port for the transfer (it comes back at the next
    // open).
    void PreparePort();
    // TransferActive, with Download and Upload grayed while it is set.
    void SetTransferRunning(bool running);

    Host& host_;
    CommDriver& comm_;
    TermState& state_;
    TransferState& transfer_;
    const CommSettings& settings_;
    DCB& dcb_;
};
