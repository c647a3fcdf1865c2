/*
 * Turns the menu's transfer commands into a running transfer, and a finished transfer back into
 * the terminal. A start fills the shared TransferState, stops the receive poll, marks the transfer
 * active and sets a step timer, which then works from that state. TransferState keeps its values
 * between transfers, so whatever the steps read has to be reset before StartSteps is called.
 * EndTransfer reverses the start and leaves a result in the caption. An offer or a result holds
 * the caption only for a time, and WatchResult takes it down from the receive poll.
 */
#include "transfer/TransferControl.h"
#include "common/Caption.h"
#include "common/MenuIds.h"
#include "common/ModalScope.h"
#include "common/Timers.h"
#include "platform/FileSystem.h"
#include "transfer/BlockFormat.h"
#include "transfer/TransferAbort.h"
#include "transfer/TransferCaption.h"
#include <vector>

namespace {
// The file dialog's name field is preset with this.
constexpr const char* kAllFiles = "*.*";

// Asks whether the existing file at path may be replaced by the download; true for Yes.
bool ConfirmReplace(DialogHost& dialogs, TermState& state, const std::string& path) {
    const ModalScope modal(state); // only while the box is open
    const std::string question = path + " exists. Replace it?";
    return dialogs.MessageBox(question.c_str(), kProgramCaption, MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}
} // namespace

TransferControl::TransferControl(TransferOwner& owner, TransferHost host, CommDriver& comm,
                                 TermState& state, TransferState& transfer)
    : owner_(owner), host_(host), comm_(comm), state_(state), transfer_(transfer) {}

// Only raises the flag: the next BeginStep sees it, stops its timer and ends the transfer through
// the core. The start methods clear it, so a request made between transfers does not end the next
// one.
void TransferControl::CmAbort() {
    state_.AbortRequested = true;
}

void TransferControl::CmXmodem() {
    state_.ProtocolXmodem = true;
    state_.ProtocolZmodem = false;
    host_.desktop.CheckMenuItem(MenuId::Xmodem, true);
    host_.desktop.CheckMenuItem(MenuId::Ymodem, false);
    host_.desktop.CheckMenuItem(MenuId::Zmodem, false);
}

// YMODEM has no flag of its own: both flags false means YMODEM. The three commands set both flags
// each time, so the two are never true together.
void TransferControl::CmYmodem() {
    state_.ProtocolXmodem = false;
    state_.ProtocolZmodem = false;
    host_.desktop.CheckMenuItem(MenuId::Xmodem, false);
    host_.desktop.CheckMenuItem(MenuId::Ymodem, true);
    host_.desktop.CheckMenuItem(MenuId::Zmodem, false);
}

void TransferControl::CmZmodem() {
    state_.ProtocolXmodem = false;
    state_.ProtocolZmodem = true;
    host_.desktop.CheckMenuItem(MenuId::Xmodem, false);
    host_.desktop.CheckMenuItem(MenuId::Ymodem, false);
    host_.desktop.CheckMenuItem(MenuId::Zmodem, true);
}

void TransferControl::StartZmodemDownload() {
    if (state_.PortId < 0 || state_.Dialing || state_.TransferActive) return;
    owner_.PrepareLineForTransfer();
    // The receive poll stays off for the whole transfer; EndTransfer sets it again.
    host_.timers.KillTimer(TimerId::ReceivePoll);
    state_.AbortRequested = false;
    ResetForZmodem();
    ShowTransferWaiting(host_.desktop, "waiting for the sender");
    SetTransferRunning(true);
    StartSteps(TimerId::Download, TimerInterval::Download);
    // The null pointer makes this a download. The core comes last because its first frame goes out
    // here, when the state is reset and the step timer is set.
    owner_.StartZmodem(nullptr);
}

void TransferControl::StartZmodemUpload(const std::vector<std::string>& paths) {
    if (state_.PortId < 0 || state_.Dialing || state_.TransferActive || paths.empty()) return;
    owner_.PrepareLineForTransfer();
    host_.timers.KillTimer(TimerId::ReceivePoll);
    state_.AbortRequested = false;
    ResetForZmodem();
    // Has to follow ResetForZmodem, which sets the batch size back to 1.
    transfer_.BatchFiles = int(paths.size());
    ShowTransferWaiting(host_.desktop, "waiting for the receiver");
    SetTransferRunning(true);
    StartSteps(TimerId::Upload, TimerInterval::Upload);
    // CmUpload passes a local vector, so this pointer holds good only during the call.
    owner_.StartZmodem(&paths);
}

// An offer of either kind ends here, also when the user picks the other direction: with a download
// offered, TakeOffer(Offer::Upload) returns false and the offer is gone. Without an offer the
// caption is left alone, so a result still on show stays.
bool TransferControl::TakeOffer(Offer kind) {
    if (offer_ == Offer::None) return false;
    const bool taken = offer_ == kind;
    offer_ = Offer::None;
    host_.desktop.SetWindowText(kProgramCaption);
    return taken;
}

void TransferControl::ResetForZmodem() {
    transfer_.FileName.clear();
    transfer_.ByteCount = 0;
    transfer_.TotalBytes = 0;
    transfer_.FileOpen = false;
    transfer_.UploadQueue.clear();
    transfer_.BatchFiles = transfer_.BatchIndex = 1;
}

void TransferControl::CmDownload() {
    // Tested before TakeOffer, so that an offer outlives a Download chosen while the port is
    // closed or still dialing.
    if (state_.PortId < 0 || state_.Dialing) return;
    const bool offered = TakeOffer(Offer::Download);
    // An offer leads to ZMODEM for this download only; the protocol flags and menu checks stay as
    // they were.
    if (state_.ProtocolZmodem || offered) {
        StartZmodemDownload(); // the sender names the files
        return;
    }
    if (state_.ProtocolXmodem) {
        const std::string before = GetCurrentDirectory();
        std::string path = kAllFiles;
        bool chosen = false;
        {
            const ModalScope modal(state_); // only while the dialog is open
            chosen = host_.dialogs.FileDialog("Download File", path);
        }
        // The dialog may have changed the current directory, where downloads without a chosen path
        // arrive, so a cancel puts the old one back.
        if (!chosen) {
            SetCurrentDirectory(before.c_str());
            return;
        }
        // The user named this file; an existing one is emptied only when the user says so. A
        // link, a pipe or a device of that name is refused by Create.
        if (PlainFileExists(path.c_str()) && !ConfirmReplace(host_.dialogs, state_, path)) return;
        transfer_.FileName = path;
        // The file is created before the line is touched: on failure the receive poll still runs
        // and the sender has been asked for nothing.
        if (!transfer_.TransferFile.Create(transfer_.FileName)) {
            ShowTransferMessage(host_.dialogs, WillNotOpenText(transfer_.FileName));
            return;
        }
        ShowTransferCaption(host_.desktop, transfer_, "Downloading: ");
        // XMODEM data starts with block 1. YMODEM sends its header as block 0 first, so the other
        // branch expects 0 and sets HeaderPending; the file is then named by that header.
        transfer_.BlockNumber = 1;
        transfer_.HeaderPending = false;
    } else {
        transfer_.BlockNumber = 0;
        transfer_.HeaderPending = true;
    }
    owner_.PrepareLineForTransfer();
    host_.timers.KillTimer(TimerId::ReceivePoll);
    // One 'C' asks the sender to begin in CRC mode. The receiver's fields are reset below, before
    // StartSteps lets a step look at the reply.
    const std::uint8_t request = Control::CRC_REQUEST;
    comm_.WriteComm(state_.PortId, &request, 1);
    state_.AbortRequested = false;
    transfer_.ByteCount = 0;
    transfer_.BlockFill = 0;
    transfer_.IdleTicks = 0;
    transfer_.EotNaked = false;
    transfer_.EotHeld = false;
    transfer_.Purging = false;
    transfer_.PurgedBytes = 0;
    transfer_.NakPending = false;
    transfer_.FalseStart = false;
    transfer_.FileOpen = state_.ProtocolXmodem; // the file chosen in the dialog is open
    transfer_.CancelCount = 0;
    // Nothing of an earlier download's header may decide where this one's files end.
    transfer_.HeaderSize = 0;
    transfer_.HeaderHasLength = false;
    transfer_.TotalBytes = 0; // a YMODEM header may tell it
    transfer_.UploadQueue.clear();
    transfer_.BatchFiles = transfer_.BatchIndex = 1;
    ShowTransferWaiting(host_.desktop, "waiting for the sender");
    SetTransferRunning(true);
    StartSteps(TimerId::Download, TimerInterval::Download);
}

// Picks the files first and looks at the port afterwards. ZMODEM hands the whole list over; XMODEM
// and YMODEM open the first file here and leave the others in UploadQueue.
void TransferControl::CmUpload() {
    // An upload the host's rz asked for goes with ZMODEM.
    if (TakeOffer(Offer::Upload)) CmZmodem();
    const std::string before = GetCurrentDirectory();
    // The dialog and everything after it, the "will not open" message included. YMODEM sends a
    // batch: any number of files may be picked.
    const ModalScope modal(state_);
    std::vector<std::string> paths;
    bool chosen = false;
    if (state_.ProtocolXmodem && !state_.ProtocolZmodem) {
        std::string path = kAllFiles;
        chosen = host_.dialogs.FileDialog("Upload File", path);
        paths = {path};
    } else {
        // A dialog confirmed with no file in it counts as a cancel, which keeps paths.front()
        // below valid.
        chosen = host_.dialogs.FilesDialog("Upload File", kAllFiles, paths) && !paths.empty();
    }
    if (!chosen) {
        SetCurrentDirectory(before.c_str());
        return;
    }
    if (state_.PortId < 0 || state_.Dialing) return;
    if (state_.ProtocolZmodem) {
        StartZmodemUpload(paths);
        return;
    }
    transfer_.FileName = paths.front();
    // With a.txt, b.txt and c.txt picked, FileName is a.txt, the queue holds b.txt and c.txt,
    // BatchFiles is 3 and BatchIndex 1. XMODEM always has one path and an empty queue.
    transfer_.UploadQueue.assign(paths.begin() + 1, paths.end());
    transfer_.BatchFiles = int(paths.size());
    transfer_.BatchIndex = 1;
    if (!transfer_.TransferFile.OpenForReading(transfer_.FileName)) {
        ShowTransferMessage(host_.dialogs, WillNotOpenText(transfer_.FileName));
        return;
    }
    owner_.PrepareLineForTransfer();
    host_.timers.KillTimer(TimerId::ReceivePoll);
    ShowTransferCaption(host_.desktop, transfer_, "Uploading: ");
    transfer_.HeaderPending = !state_.ProtocolXmodem;
    state_.AbortRequested = false;
    // For the sender this is the last block prepared, whereas CmDownload sets the next one
    // expected.
    transfer_.BlockNumber = 0;
    transfer_.ByteCount = 0;
    transfer_.EotSent = false;
    transfer_.BlockReady = false;
    transfer_.CancelCount = 0;
    // Carry may still describe bytes read from an earlier file; a length left over would mix them
    // into this one. The new upload also starts without the earlier one's limit to short blocks.
    transfer_.SmallBlocks = false;
    transfer_.CarryStart = 0;
    transfer_.CarryLength = 0;
    transfer_.Retries = 0;
    transfer_.QuietTicks = 0;
    transfer_.QueuedSeen = 0;
    // A receiver started first has asked already, and the terminal showed its request: the
    // upload answers it at its first step instead of waiting for the receiver to ask again.
    std::uint8_t last = 0;
    transfer_.RequestWaiting =
        owner_.RecentLastByte(last) && (last == Control::CRC_REQUEST || last == Control::NAK);
    // A negative length would turn into a huge unsigned total, so it becomes 0, which means not
    // known. An empty file gets 0 as well.
    const long long length = transfer_.TransferFile.Length();
    transfer_.TotalBytes = length > 0 ? std::uint64_t(length) : 0;
    ShowTransferWaiting(host_.desktop, "waiting for the receiver");
    SetTransferRunning(true);
    StartSteps(TimerId::Upload, TimerInterval::Upload);
}

// Steps come every interval, and at once when the other side's bytes arrive.
void TransferControl::StartSteps(unsigned timerId, unsigned intervalMs) {
    // The timer tells the direction, so callers pass TimerId::Download or TimerId::Upload and
    // nothing else.
    transfer_.Receiving = timerId == TimerId::Download;
    // Files left here would be counted again in the next result text. Completed starts false, so a
    // transfer that ends without setting it is reported as no result.
    transfer_.DoneFiles.clear();
    transfer_.Completed = false;
    transfer_.StartTick = host_.timers.GetTickCount();
    transfer_.ElapsedMs = 0;
    host_.timers.SetTimer(timerId, intervalMs);
    host_.timers.WakeTimerOnInput(timerId, comm_.GetCommHandle(state_.PortId));
}

void TransferControl::EndTransfer() {
    SetTransferRunning(false);
    host_.desktop.ShowProgress(-1, nullptr);
    const std::uint32_t now = host_.timers.GetTickCount();
    // Unsigned subtraction gives the right time even when the tick count wraps: from 0xFFFFFF00 to
    // 0x00000100 is 512 ms. An abort leaves the text empty, and the plain program caption returns.
    result_ = transfer_.Completed
                  ? TransferResultText(transfer_, std::uint32_t(now - transfer_.StartTick))
                  : std::string();
    resultShown_ = !result_.empty();
    resultTick_ = now;
    host_.desktop.SetWindowText(
        resultShown_ ? (std::string(kProgramCaption) + " - " + result_).c_str() : kProgramCaption);
    host_.timers.SetTimer(TimerId::ReceivePoll, TimerInterval::ReceivePoll);
}

// A new offer replaces an earlier one and starts its time afresh.
void TransferControl::OfferZmodem(bool download) {
    offer_ = download ? Offer::Download : Offer::Upload;
    offerTick_ = host_.timers.GetTickCount();
    // The offer takes over the caption, so the result's time must no longer count. With a result
    // shown at 0 ms and an offer at 4000 ms, WatchResult would otherwise clear the offer's caption
    // at 10000 ms instead of 34000.
    resultShown_ = false;
    host_.desktop.SetWindowText(
        (std::string(kProgramCaption) +
         (download ? " - The host offers a ZMODEM download: File Transfer / Download takes it"
                   : " - The host asks for a ZMODEM upload: File Transfer / Upload sends to it"))
            .c_str());
}

void TransferControl::WatchResult() {
    // While a transfer runs the caption belongs to it, so neither time limit is acted on until it
    // has ended.
    if (offer_ != Offer::None && !state_.TransferActive &&
        std::uint32_t(host_.timers.GetTickCount() - offerTick_) >= kOfferShownMs) {
        offer_ = Offer::None;
        host_.desktop.SetWindowText(kProgramCaption);
    }
    if (!resultShown_ || state_.TransferActive) return;
    if (std::uint32_t(host_.timers.GetTickCount() - resultTick_) < kResultShownMs) return;
    resultShown_ = false;
    host_.desktop.SetWindowText(kProgramCaption);
}

void TransferControl::SetTransferRunning(bool running) {
    state_.TransferActive = running;
    // Download and Upload are grayed exactly while a transfer runs.
    host_.desktop.EnableMenuItem(MenuId::Download, !running);
    host_.desktop.EnableMenuItem(MenuId::Upload, !running);
    // A break needs an open port as well, so this item stays gray when a transfer ends with PortId
    // below 0.
    host_.desktop.EnableMenuItem(MenuId::SendBreak, !running && state_.PortId >= 0);
}
