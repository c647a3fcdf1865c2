#include "transfer/Sender.h"
#include "transfer/BlockFormat.h"
#include "transfer/HeaderBlock.h"
#include "transfer/TransferAbort.h"
#include "transfer/TransferCaption.h"
#include <cstring>

namespace {
// Fills the data field of the last block behind the file's bytes. 0x1A is the end-of-file mark
// of CP/M text files, which is where XMODEM's 128-byte rounding comes from: a receiver that
// handles the file as text stops at it, and one that has the length (every YMODEM receiver,
// from the header block) drops the padding anyway. A binary XMODEM receiver cannot tell the
// padding from data and keeps it either way, so no other byte would serve it better.
constexpr std::uint8_t kPadByte = 0x1A;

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
    void WriteByte(std::uint8_t byte) { comm_.WriteComm(state_.PortId, &byte, 1); }
    // A file operation failed: the upload ends as an abort with the system's reason.
    bool FileFailed(const char* operation);

    TransferEndSink& end_;
    Host& host_;
    CommDriver& comm_;
    const TermState& state_;
    TransferState& transfer_;
};

bool UploadRun::Step() {
    if (state_.AbortRequested) {
        AbortTransfer(end_, host_, comm_, state_, transfer_, kTransferAbortText, false);
        return false;
    }
    if (!transfer_.BlockReady && !PrepareBlock()) return false;
    COMSTAT status;
    if (comm_.GetCommError(state_.PortId, &status) != 0 || status.cbInQue == 0) return true;
    std::uint8_t byte = 0;
    if (comm_.ReadComm(state_.PortId, &byte, 1) != 1) return true;
    return ActOn(byte);
}

bool UploadRun::PrepareBlock() {
    const bool prepared = transfer_.HeaderPending ? PrepareHeaderBlock() : PrepareDataBlock();
    if (prepared) transfer_.BlockReady = true;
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
    // A data block that found nothing left to read stands for the end of the file.
    if (!transfer_.HeaderPending && transfer_.DataCount == 0) return EndOfFile();
    comm_.WriteComm(state_.PortId, transfer_.BlockBuffer, transfer_.BlockLength);
    return true;
}

bool UploadRun::EndOfFile() {
    if (!transfer_.TransferFile.Close()) return FileFailed("close");
    transfer_.FileName.clear(); // the next header block is the empty one
    transfer_.HeaderPending = true;
    transfer_.BlockReady = false;
    WriteByte(Control::EOT);
    transfer_.EotSent = true;
    return true;
}

bool UploadRun::ActOn(std::uint8_t byte) {
    switch (byte) {
    case Control::CRC_REQUEST: return SendPreparedBlock();
    case Control::ACK: return OnAck();
    case Control::NAK:
        host_.MessageBeep(0);
        if (transfer_.EotSent) {
            WriteByte(Control::EOT);
            return true;
        }
        return SendPreparedBlock();
    default: return true; // a CAN from the receiver included: the user decides with Abort
    }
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
    if (state_.PortId < 0) return; // the timer stays set; the upload waits for a port
    host_.KillTimer(TimerId::Upload);
    if (UploadRun(end_, host_, comm_, state_, transfer_).Step())
        host_.SetTimer(TimerId::Upload, kStepIntervalMs);
}
