#include "transfer/Receiver.h"
#include "transfer/BlockFormat.h"
#include "transfer/HeaderBlock.h"
#include "transfer/TransferAbort.h"
#include "transfer/TransferCaption.h"

namespace {
constexpr std::uint8_t kRequest[1] = {Control::CRC_REQUEST};
constexpr std::uint8_t kNak[1] = {Control::NAK};
constexpr std::uint8_t kAck[1] = {Control::ACK};
// Accepts a header block or a YMODEM file's EOT and asks for what comes next at once.
constexpr std::uint8_t kAckRequest[2] = {Control::ACK, Control::CRC_REQUEST};
// CAN bytes in a row that mean the sender has given up (one alone may be line noise).
constexpr std::uint8_t kCancelBytes = 2;

// Whether the step goes on (and sets the timer again) or the transfer has ended.
enum class Outcome { GoOn, Ended };

// What one step works with, and the pieces of its work.
struct Step {
    TransferEndSink& end;
    Host& host;
    CommDriver& comm;
    const TermState& state;
    TransferState& t;

    template <std::size_t N> void Send(const std::uint8_t (&bytes)[N]) {
        comm.WriteComm(state.PortId, bytes, int(N));
    }

    void Reject() {
        host.MessageBeep(0);
        comm.FlushComm(state.PortId, kReceiveQueue);
        Send(kNak);
    }
    // What the receiver asks for while it waits: "C" for a header block, and for the first
    // block of an XMODEM file (a NAK there would ask for the checksum form, which this
    // terminal does not take); NAK inside a file.
    void RepeatRequest() {
        host.MessageBeep(0);
        const bool firstBlock =
            !state.ProtocolXmodem ? t.HeaderPending : t.BlockNumber == 1 && t.ByteCount == 0;
        if (firstBlock)
            Send(kRequest);
        else
            Send(kNak);
    }

    // Ends the transfer as an abort with message: CAN CAN, the file closed, EndTransfer.
    Outcome Abort(const std::string& message, bool flushReceiveQueue) {
        AbortTransfer(end, host, comm, state, t, message, flushReceiveQueue);
        return Outcome::Ended;
    }
    // The transfer file failed: the transfer ends, naming the file and the system's reason.
    Outcome FileFailure(const char* operation) {
        AbortOnFileFailure(end, host, comm, state, t, operation);
        return Outcome::Ended;
    }

    Outcome Eot();
    Outcome EndOfFile();
    Outcome TakeHeaderBlock();
    Outcome TakeDataBlock();
    Outcome TakeBlock();
};

// An EOT between blocks. The first is answered with NAK: a stray 0x04 (the tail of a damaged
// block still arriving, line noise) must not end a file, and a sender that meant it sends it
// again, as every XMODEM and YMODEM sender does after a NAK of its EOT. What was already
// queued behind the first EOT cannot be that repeat, so it is flushed. The repeat ends the file.
Outcome Step::Eot() {
    if (!t.EotNaked) {
        t.EotNaked = true;
        comm.FlushComm(state.PortId, kReceiveQueue);
        Send(kNak);
        return Outcome::GoOn;
    }
    t.EotNaked = false;
    return EndOfFile();
}

Outcome Step::EndOfFile() {
    if (state.ProtocolXmodem) {
        if (!t.TransferFile.Close()) return FileFailure("close");
        Send(kAck);
        end.EndTransfer();
        return Outcome::Ended;
    }
    if (!t.TransferFile.IsOpen()) {
        // A repeated EOT (our answer to the first was lost): ask for the header again.
        Send(kAckRequest);
        return Outcome::GoOn;
    }
    // The last block was padded; the header's length says where the file ends. A header
    // without a length keeps every byte, and the file is never extended.
    if (t.HeaderHasLength) {
        const long long length = t.TransferFile.Length();
        if (length < 0) return FileFailure("measure");
        if (t.HeaderSize < std::uint64_t(length) && !t.TransferFile.Truncate(t.HeaderSize))
            return FileFailure("cut");
    }
    if (!t.TransferFile.Close()) return FileFailure("close");
    t.HeaderHasLength = false;
    Send(kAckRequest);
    t.BlockNumber = 0;
    t.ByteCount = 0;
    t.HeaderPending = true;
    return Outcome::GoOn;
}

Outcome Step::TakeHeaderBlock() {
    const HeaderFields header = ReadHeaderBlock(t.BlockBuffer, t.BlockLength);
    t.FileName = header.Name;
    t.HeaderSize = header.Length;
    t.HeaderHasLength = header.HasLength;
    if (t.FileName.empty()) { // the empty header block: the batch is over
        Send(kAck);
        end.EndTransfer();
        return Outcome::Ended;
    }
    // The name has no directory part, so the file lands in the current directory.
    if (!t.TransferFile.Create(t.FileName)) return Abort(WillNotOpenText(t.FileName), false);
    t.HeaderPending = false;
    ShowTransferCaption(host, t, "Downloading: ");
    Send(kAckRequest);
    ++t.BlockNumber;
    return Outcome::GoOn;
}

Outcome Step::TakeDataBlock() {
    const std::uint16_t dataSize = t.BlockLength - kBlockOverhead;
    // Acknowledged before the write, so the sender can start the next block meanwhile.
    Send(kAck);
    if (!t.TransferFile.Write(t.BlockBuffer + kDataOffset, dataSize)) return FileFailure("write");
    ++t.BlockNumber; // 255 is followed by 0
    t.ByteCount += dataSize;
    ShowTransferProgress(host, t);
    return Outcome::GoOn;
}

// A whole block is in the buffer.
Outcome Step::TakeBlock() {
    t.BlockFill = 0;
    const std::uint8_t number = t.BlockBuffer[kNumberOffset];
    if (t.BlockBuffer[kComplementOffset] != std::uint8_t(~number) ||
        !BlockCrcMatches(t.BlockBuffer, t.BlockLength)) {
        Reject();
    } else if (number == t.BlockNumber) {
        if (t.HeaderPending && t.BlockNumber == 0) return TakeHeaderBlock();
        return TakeDataBlock();
    } else if (number == std::uint8_t(t.BlockNumber - 1)) {
        Send(kAck); // a repeat of the block accepted last: our ACK was lost
    } else {
        // A sound block of another number: the sender has skipped blocks (it took something
        // for an acknowledgement that was none) and cannot be brought back in step; asking
        // again would only repeat the wrong block for ever.
        return Abort(AbortText("out of step with the sender (block " + std::to_string(number) +
                               " instead of " + std::to_string(t.BlockNumber) + ")"),
                     true);
    }
    return Outcome::GoOn;
}
} // namespace

Receiver::Receiver(TransferEndSink& end, Host& host, CommDriver& comm, const TermState& state,
                   TransferState& transfer)
    : end_(end), host_(host), comm_(comm), state_(state), transfer_(transfer) {}

void Receiver::DownloadStep() {
    Step step{end_, host_, comm_, state_, transfer_};
    // The Abort command is acted on at the next step, whatever the line does; with no port
    // open nothing can be said to the sender, but the transfer ends all the same.
    if (state_.AbortRequested) {
        host_.KillTimer(TimerId::Download);
        step.Abort(AbortText("stopped by the user"), true); // the partial file stays, closed
        return;
    }
    if (state_.PortId < 0) return; // the timer stays set; the transfer waits where it is
    host_.KillTimer(TimerId::Download);
    TransferState& t = transfer_;
    const auto goOn = [&] { host_.SetTimer(TimerId::Download, kStepIntervalMs); };

    ++t.IdleTicks;
    if (t.IdleTicks >= kGiveUp) {
        // The partial file stays on disk, closed.
        step.Abort(AbortText("nothing from the sender for 30 seconds"), false);
        return;
    }
    if (t.BlockFill > 0 && t.IdleTicks == kPartBlockTimeout) {
        t.BlockFill = 0; // what came of the block is dropped; the sender starts it again
        step.RepeatRequest();
    } else if (t.BlockFill == 0 && t.IdleTicks % kRepeatInterval == 0) {
        step.RepeatRequest();
    }

    // Every whole block that has arrived is taken in this step; a part block waits.
    for (;;) {
        COMSTAT status;
        if (comm_.GetCommError(state_.PortId, &status) != 0 || status.cbInQue == 0) return goOn();
        t.IdleTicks = 0;

        if (t.BlockFill == 0) {
            // Looking for a start byte, one byte at a time; the rest of the block is read at
            // once.
            for (;;) {
                if (comm_.ReadComm(state_.PortId, t.BlockBuffer, 1) <= 0) return goOn();
                const std::uint8_t byte = t.BlockBuffer[0];
                if (byte == Control::STX) {
                    t.BlockLength = kLongBlockLength;
                    break;
                }
                if (byte == Control::SOH) {
                    t.BlockLength = kShortBlockLength;
                    break;
                }
                // Two CANs in a row: the sender has given the transfer up.
                if (byte == Control::CAN) {
                    if (++t.CancelCount >= kCancelBytes) {
                        step.Abort(AbortText("the sender cancelled"), true);
                        return;
                    }
                    continue;
                }
                t.CancelCount = 0;
                // After a YMODEM file's EOT the next header may already be waiting.
                if (byte == Control::EOT && step.Eot() == Outcome::Ended) return;
                // Anything else between blocks is dropped.
            }
            t.BlockFill = 1;
            t.EotNaked = false; // a block came instead of the repeated EOT
        }

        const int got = comm_.ReadComm(state_.PortId, t.BlockBuffer + t.BlockFill,
                                       int(t.BlockLength - t.BlockFill));
        if (got > 0) t.BlockFill = std::uint16_t(t.BlockFill + got);
        if (t.BlockFill < t.BlockLength) return goOn();
        if (step.TakeBlock() == Outcome::Ended) return;
    }
}
