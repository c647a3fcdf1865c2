#include "transfer/Sender.h"
#include "transfer/BlockFormat.h"
#include "transfer/HeaderBlock.h"
#include "transfer/TransferAbort.h"
#include "transfer/TransferCaption.h"
#include <cstring>
#include <string>

namespace {
// Fills the data field of the last block behind the file's bytes. 0x1A is the end-of-file mark
// of CP/M text files, which is where XMODEM's 128-byte rounding comes from: a receiver that
// handles the file as text stops at it, and one that has the length (every YMODEM receiver,
// from the header block) drops the padding anyway. A binary XMODEM receiver cannot tell the
// padding from data and keeps it either way, so no other byte would serve it better.
constexpr std::uint8_t kPadByte = 0x1A;

// Limits that keep an upload from repeating or waiting for ever. A block (or the EOT) is sent
// at most kMaxSends times; a receiver that still refuses it will not take it. An EOT that gets
// no answer at all is sent again every kEotRepeatTicks, kMaxEotSends times in all: its ACK may
// have been lost while the receiver already has the whole file. Without a byte from the
// receiver for kQuietGiveUpTicks the upload ends.
constexpr std::uint8_t kMaxSends = 10;
constexpr std::uint8_t kMaxEotSends = 4;
constexpr std::uint16_t kEotRepeatTicks = 60;    // 3 s
constexpr std::uint16_t kQuietGiveUpTicks = 600; // 30 s
// Two CAN bytes in a row from the receiver: it has given up the transfer.
constexpr std::uint8_t kCancelBytes = 2;

// One step's work on the upload's state. The steps that end the upload report it by returning
// false, so the step returns without setting the timer again.
class UploadRun {
public:
    UploadRun(TransferEndSink& end, Host& host, CommDriver& comm, const TermState& state,
              TransferState& transfer)
        : end_(end), host_(host), comm_(comm), state_(state), transfer_(transfer) {}

    bool Step();

private:
    bool PrepareBlock();
    bool PrepareHeaderBlock();
    bool PrepareDataBlock();
    bool SendPreparedBlock();
    bool EndOfFile();
    bool ActOn(std::uint8_t byte);
    bool OnAck();
    bool OnNak();
    // A step in which nothing came from the receiver.
    bool OnQuiet();
    // Ends the upload as an abort with message (after "TRANSFER ABORT: ").
    bool Abort(const std::string& reason);
    void WriteByte(std::uint8_t byte) { comm_.WriteComm(state_.PortId, &byte, 1); }
    // A file operation failed: the upload ends as an abort with the system's reason.
    bool FileFailed(const char* operation);

    TransferEndSink& end_;
    Host& host_;
    CommDriver& comm_;
    const TermState& state_;
    TransferState& transfer_;
    // The prepared block went out in this step: further requests read in the same step were
    // sent before the receiver saw it, and are answered by that one send.
    bool sentThisStep_ = false;
};

bool UploadRun::Step() {
    if (state_.AbortRequested) return Abort("stopped by the user");
    if (!transfer_.BlockReady && !PrepareBlock()) return false;
    if (transfer_.RequestWaiting) {
        transfer_.RequestWaiting = false;
        if (!ActOn(Control::CRC_REQUEST)) return false;
    }
    // Every byte waiting is answered in this step, so an ACK is followed by the next block at
    // once.
    bool heard = false;
    for (;;) {
        COMSTAT status;
        if (comm_.GetCommError(state_.PortId, &status) != 0 || status.cbInQue == 0) break;
        std::uint8_t byte = 0;
        if (comm_.ReadComm(state_.PortId, &byte, 1) != 1) break;
        heard = true;
        if (!ActOn(byte)) return false;
        if (!transfer_.BlockReady && !PrepareBlock()) return false;
    }
    if (!heard) return OnQuiet();
    transfer_.QuietTicks = 0;
    return true;
}

bool UploadRun::OnQuiet() {
    TransferState& t = transfer_;
    ++t.QuietTicks;
    if (t.EotSent && t.QuietTicks % kEotRepeatTicks == 0) {
        if (t.EotSends < kMaxEotSends) {
            WriteByte(Control::EOT);
            ++t.EotSends;
            return true;
        }
        // Every block was acknowledged; only the end of the file was not.
        end_.EndTransfer();
        ShowTransferMessage(host_, "The receiver did not acknowledge the end of the file; every "
                                   "block of it was acknowledged.");
        return false;
    }
    if (t.QuietTicks >= kQuietGiveUpTicks)
        return Abort("no answer from the receiver for 30 seconds");
    return true;
}

bool UploadRun::Abort(const std::string& reason) {
    AbortTransfer(end_, host_, comm_, state_, transfer_, AbortText(reason), false);
    return false;
}

bool UploadRun::PrepareBlock() {
    const bool prepared = transfer_.HeaderPending ? PrepareHeaderBlock() : PrepareDataBlock();
    if (prepared) {
        transfer_.BlockReady = true;
        transfer_.Retries = 0;
        sentThisStep_ = false;
    }
    return prepared;
}

bool UploadRun::PrepareHeaderBlock() {
    std::uint64_t length = 0;
    if (!transfer_.FileName.empty()) {
        const long long measured = transfer_.TransferFile.Length();
        if (measured < 0) return FileFailed("measure");
        length = std::uint64_t(measured);
    }
    // An empty FileName (the file has been sent) gives the empty header block.
    MakeHeaderBlock(transfer_.BlockBuffer, transfer_.FileName, length);
    transfer_.BlockLength = kShortBlockLength;
    transfer_.DataCount = kShortBlockLength - kBlockOverhead;
    return true;
}

bool UploadRun::PrepareDataBlock() {
    transfer_.Retries = 0;
    sentThisStep_ = false;
    std::uint8_t* block = transfer_.BlockBuffer;
    ++transfer_.BlockNumber; // wraps from 255 to 0
    transfer_.BlockLength = kLongBlockLength;
    StartBlock(block, Control::STX, transfer_.BlockNumber);
    const long read = transfer_.TransferFile.Read(block + kDataOffset, Sender::kDataFieldSize);
    if (read < 0) return FileFailed("read");
    transfer_.DataCount = std::uint16_t(read);
    if (transfer_.DataCount > 0) {
        std::memset(block + kDataOffset + read, kPadByte,
                    Sender::kDataFieldSize - std::size_t(read));
        StoreBlockCrc(block, kLongBlockLength);
    }
    return true;
}

bool UploadRun::SendPreparedBlock() {
    TransferState& t = transfer_;
    // A data block that found nothing left to read stands for the end of the file.
    if (!t.HeaderPending && t.DataCount == 0) return EndOfFile();
    if (sentThisStep_) return true;
    if (t.Retries >= kMaxSends) {
        const std::string what = t.HeaderPending ? std::string("the header block")
                                                 : "block " + std::to_string(t.BlockNumber);
        return Abort("the receiver refused " + what + " " + std::to_string(kMaxSends) + " times");
    }
    comm_.WriteComm(state_.PortId, t.BlockBuffer, t.BlockLength);
    ++t.Retries;
    sentThisStep_ = true;
    return true;
}

bool UploadRun::EndOfFile() {
    if (!transfer_.TransferFile.Close()) return FileFailed("close");
    transfer_.FileName.clear(); // the next header block is the empty one
    transfer_.HeaderPending = true;
    transfer_.BlockReady = false;
    WriteByte(Control::EOT);
    transfer_.EotSent = true;
    transfer_.EotSends = 1;
    return true;
}

bool UploadRun::ActOn(std::uint8_t byte) {
    TransferState& t = transfer_;
    if (byte == Control::CAN) {
        if (++t.CancelCount >= kCancelBytes) return Abort("the receiver cancelled");
        return true;
    }
    t.CancelCount = 0;
    switch (byte) {
    case Control::CRC_REQUEST:
        if (t.EotSent) {
            // XMODEM has nothing to send after its EOT. A YMODEM receiver that asks for the
            // next header has taken the EOT, and its ACK was lost: the empty header goes out.
            if (state_.ProtocolXmodem) return true;
            t.EotSent = false;
        }
        return SendPreparedBlock();
    case Control::ACK:
        // Nothing sent yet for the prepared block: an ACK cannot be for it.
        if (!t.EotSent && t.Retries == 0) return true;
        return OnAck();
    case Control::NAK: return OnNak();
    default: return true; // line noise, a stray prompt
    }
}

bool UploadRun::OnNak() {
    TransferState& t = transfer_;
    host_.MessageBeep(0);
    if (!t.EotSent) return SendPreparedBlock();
    if (t.EotSends >= kMaxSends)
        return Abort("the receiver refused the end of the file " + std::to_string(kMaxSends) +
                     " times");
    WriteByte(Control::EOT);
    ++t.EotSends;
    return true;
}

bool UploadRun::OnAck() {
    if (transfer_.EotSent) {
        if (state_.ProtocolXmodem) {
            end_.EndTransfer();
            return false;
        }
        // The empty header block, prepared at the step after the EOT, waits for the next "C".
        transfer_.EotSent = false;
        return true;
    }
    if (transfer_.HeaderPending) {
        if (transfer_.FileName.empty()) {
            end_.EndTransfer(); // the empty header block was accepted: the batch is done
            return false;
        }
        // Block 1 is prepared at the next step and goes out on the receiver's "C".
        transfer_.HeaderPending = false;
        transfer_.BlockReady = false;
        return true;
    }
    if (transfer_.DataCount > 0) {
        transfer_.ByteCount += Sender::kDataFieldSize;
        ShowTransferProgress(host_, transfer_);
        if (!PrepareDataBlock()) return false;
    }
    return SendPreparedBlock();
}

bool UploadRun::FileFailed(const char* operation) {
    AbortOnFileFailure(end_, host_, comm_, state_, transfer_, operation);
    return false;
}
} // namespace

Sender::Sender(TransferEndSink& end, Host& host, CommDriver& comm, const TermState& state,
               TransferState& transfer)
    : end_(end), host_(host), comm_(comm), state_(state), transfer_(transfer) {}

void Sender::UploadStep() {
    // The Abort command ends the upload at the next step, also while no port is open.
    if (state_.PortId < 0 && !state_.AbortRequested) return; // the upload waits for a port
    host_.KillTimer(TimerId::Upload);
    if (UploadRun(end_, host_, comm_, state_, transfer_).Step())
        host_.SetTimer(TimerId::Upload, kStepIntervalMs);
}
