#include "transfer/TransferControl.h"
#include "app/MenuResource.h"
#include "common/Caption.h"
#include "common/Timers.h"
#include "platform/FileSystem.h"
#include "transfer/TransferEnd.h"

namespace {
// The file dialog's name field is preset with this.
constexpr const char* kAllFiles = "*.*";
} // namespace

TransferControl::TransferControl(Host& host, CommDriver& comm, TermState& state,
                                 TransferState& transfer, const CommSettings& settings, DCB& dcb)
    : host_(host), comm_(comm), state_(state), transfer_(transfer), settings_(settings), dcb_(dcb) {
}

void TransferControl::CmAbort() {
    state_.AbortRequested = true;
}

void TransferControl::CmXmodem() {
    state_.ProtocolXmodem = true;
    host_.CheckMenuItem(MenuId::Xmodem, true);
    host_.CheckMenuItem(MenuId::Ymodem, false);
}

void TransferControl::CmYmodem() {
    state_.ProtocolXmodem = false;
    host_.CheckMenuItem(MenuId::Xmodem, false);
    host_.CheckMenuItem(MenuId::Ymodem, true);
}

void TransferControl::PreparePort() {
    comm_.GetCommState(state_.PortId, dcb_);
    if (settings_.FlowXonXoff) {
        dcb_.fOutX = false;
        dcb_.fInX = false;
        comm_.SetCommState(dcb_);
    }
}

void TransferControl::CmDownload() {
    if (state_.PortId < 0 || state_.Dialing) return;
    if (state_.ProtocolXmodem) {
        const std::string before = GetCurrentDirectory();
        std::string path = kAllFiles;
        state_.ModalActive = true;
        const bool chosen = host_.FileDialog("Download File", path);
        state_.ModalActive = false;
        if (!chosen) {
            SetCurrentDirectory(before.c_str());
            return;
        }
        transfer_.FileName = path;
        if (!transfer_.TransferFile.Create(transfer_.FileName)) {
            ShowTransferMessage(host_, WillNotOpenText(transfer_.FileName));
            return;
        }
        ShowTransferCaption(host_, transfer_, "Downloading: ");
        transfer_.BlockNumber = 1;
        transfer_.HeaderPending = false;
    } else {
        transfer_.BlockNumber = 0;
        transfer_.HeaderPending = true;
    }
    PreparePort();
    host_.KillTimer(TimerId::ReceivePoll);
    const std::uint8_t request = Control::CRC_REQUEST;
    comm_.WriteComm(state_.PortId, &request, 1);
    state_.AbortRequested = false;
    transfer_.ByteCount = 0;
    transfer_.BlockFill = 0;
    transfer_.IdleTicks = 0;
    // Nothing of an earlier download's header may decide where this one's files end.
    transfer_.HeaderSize = 0;
    transfer_.HeaderHasLength = false;
    SetTransferRunning(true);
    host_.SetTimer(TimerId::Download, TimerInterval::Download);
}

void TransferControl::CmUpload() {
    const std::string before = GetCurrentDirectory();
    std::string path = kAllFiles;
    state_.ModalActive = true;
    struct ModalEnd {
        TermState& state;
        ~ModalEnd() { state.ModalActive = false; }
    } modalEnd{state_};
    if (!host_.FileDialog("Upload File", path)) {
        SetCurrentDirectory(before.c_str());
        return;
    }
    if (state_.PortId < 0 || state_.Dialing) return;
    transfer_.FileName = path;
    if (!transfer_.TransferFile.OpenForReading(transfer_.FileName)) {
        ShowTransferMessage(host_, WillNotOpenText(transfer_.FileName));
        return;
    }
    PreparePort();
    host_.KillTimer(TimerId::ReceivePoll);
    ShowTransferCaption(host_, transfer_, "Uploading: ");
    transfer_.HeaderPending = !state_.ProtocolXmodem;
    state_.AbortRequested = false;
    transfer_.BlockNumber = 0;
    transfer_.ByteCount = 0;
    transfer_.EotSent = false;
    transfer_.BlockReady = false;
    SetTransferRunning(true);
    host_.SetTimer(TimerId::Upload, TimerInterval::Upload);
}

void TransferControl::EndTransfer() {
    SetTransferRunning(false);
    host_.SetWindowText(kProgramCaption);
    host_.SetTimer(TimerId::ReceivePoll, TimerInterval::ReceivePoll);
}

void TransferControl::SetTransferRunning(bool running) {
    state_.TransferActive = running;
    // Download and Upload are grayed exactly while a transfer runs.
    host_.EnableMenuItem(MenuId::Download, !running);
    host_.EnableMenuItem(MenuId::Upload, !running);
}
