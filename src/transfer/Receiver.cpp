#include "transfer/Receiver.h"
#include "app/TermWindow.h"
#include "transfer/BlockFormat.h"
#include "transfer/TransferEnd.h"
#include <cstdio>

namespace {
constexpr std::uint8_t kRequest[1] = {Control::CRC_REQUEST};
constexpr std::uint8_t kNak[1] = {Control::NAK};
constexpr std::uint8_t kAck[1] = {Control::ACK};
// Accepts a header block or a YMODEM file's EOT and asks for what comes next at once.
constexpr std::uint8_t kAckRequest[2] = {Control::ACK, Control::CRC_REQUEST};

// " (4294967295)": the longest count the progress caption appends to CaptionBase.
constexpr std::size_t kCountCapacity = 13;

// Offsets in a block.
constexpr std::uint16_t kNumberOffset = 1;
constexpr std::uint16_t kComplementOffset = 2;
constexpr std::uint16_t kDataOffset = 3;

template <std::size_t N>
void Send(CommDriver& comm, const TermState& state, const std::uint8_t (&bytes)[N]) {
    comm.WriteComm(state.PortId, bytes, int(N));
}
} // namespace

Receiver::Receiver(TTermWindow& window, Host& host, CommDriver& comm, TermState& state,
                   TransferState& transfer)
    : window_(window), host_(host), comm_(comm), state_(state), transfer_(transfer) {}

void Receiver::DownloadStep() {
    if (state_.PortId < 0) return; // the timer stays set; the transfer waits where it is
    host_.KillTimer(TimerId::Download);
    TransferState& t = transfer_;

    // Ends the transfer because the transfer file failed: the peer is told, the file closed.
    const auto fileFailure = [&](const char* operation) {
        AbortTransfer(window_, host_, comm_, state_, t,
                      FileFailureText(operation, t.FileName, t.TransferFile.Error()), false);
    };
    const auto reject = [&] {
        host_.MessageBeep(0);
        comm_.FlushComm(state_.PortId, kReceiveQueue);
        Send(comm_, state_, kNak);
    };
    const auto scheduleNextStep = [&] { host_.SetTimer(TimerId::Download, kStepIntervalMs); };

    ++t.IdleTicks;
    if (t.IdleTicks == kFirstRepeat || t.IdleTicks == kSecondRepeat) {
        host_.MessageBeep(0);
        t.BlockFill = 0; // what came of a block is dropped; the sender starts it again
        if (t.HeaderPending)
            Send(comm_, state_, kRequest);
        else
            Send(comm_, state_, kNak);
    } else if (t.IdleTicks >= kGiveUp) {
        // The partial file stays on disk, closed.
        AbortTransfer(window_, host_, comm_, state_, t, kTransferAbortText, false);
        return;
    }

    COMSTAT status;
    if (comm_.GetCommError(state_.PortId, &status) != 0 || status.cbInQue == 0) {
        scheduleNextStep();
        return;
    }
    t.IdleTicks = 0;

    if (t.BlockFill == 0) {
        // Looking for a start byte, one byte at a time; the rest of the block is read at once.
        for (;;) {
            if (comm_.ReadComm(state_.PortId, t.BlockBuffer, 1) <= 0) {
                scheduleNextStep();
                return;
            }
            const std::uint8_t byte = t.BlockBuffer[0];
            if (byte == Control::STX) {
                t.BlockLength = kLongBlockLength;
                break;
            }
            if (byte == Control::SOH) {
                t.BlockLength = kShortBlockLength;
                break;
            }
            if (byte != Control::EOT) continue; // between blocks anything else (CAN too) drops

            if (state_.ProtocolXmodem) {
                if (!t.TransferFile.Close()) {
                    fileFailure("close");
                    return;
                }
                Send(comm_, state_, kAck);
                window_.EndTransfer();
                return;
            }
            if (t.TransferFile.IsOpen()) {
                // The last block was padded; the header's length says where the file ends. A
                // header without a length keeps every byte, and the file is never extended.
                if (t.HeaderHasLength) {
                    const long long length = t.TransferFile.Length();
                    if (length < 0) {
                        fileFailure("measure");
                        return;
                    }
                    if (t.HeaderSize < std::uint64_t(length) &&
                        !t.TransferFile.Truncate(t.HeaderSize)) {
                        fileFailure("cut");
                        return;
                    }
                }
                if (!t.TransferFile.Close()) {
                    fileFailure("close");
                    return;
                }
                t.HeaderHasLength = false;
                Send(comm_, state_, kAckRequest);
                t.BlockNumber = 0;
                t.ByteCount = 0;
                t.HeaderPending = true;
            } else {
                // A repeated EOT (our answer to the first was lost): ask for the header again.
                Send(comm_, state_, kAckRequest);
            }
        }
        t.BlockFill = 1;
    }

    const int got = comm_.ReadComm(state_.PortId, t.BlockBuffer + t.BlockFill,
                                   int(t.BlockLength - t.BlockFill));
    if (got > 0) t.BlockFill = std::uint16_t(t.BlockFill + got);
    if (t.BlockFill < t.BlockLength) {
        scheduleNextStep();
        return;
    }

    // A whole block is in the buffer.
    if (state_.AbortRequested) {
        AbortTransfer(window_, host_, comm_, state_, t, kTransferAbortText, true);
        return;
    }
    t.BlockFill = 0;
    const std::uint8_t number = t.BlockBuffer[kNumberOffset];
    const std::uint16_t dataSize = t.BlockLength - kBlockOverhead;

    if (t.BlockBuffer[kComplementOffset] != std::uint8_t(~number)) {
        reject();
    } else if (number == t.BlockNumber) {
        if (!BlockCrcMatches(t.BlockBuffer, t.BlockLength)) {
            reject();
        } else if (t.HeaderPending && t.BlockNumber == 0) {
            const HeaderFields header = ReadHeaderBlock(t.BlockBuffer, t.BlockLength);
            t.FileName = header.Name;
            t.HeaderSize = header.Length;
            t.HeaderHasLength = header.HasLength;
            if (t.FileName.empty()) { // the empty header block: the batch is over
                Send(comm_, state_, kAck);
                window_.EndTransfer();
                return;
            }
            // The name has no directory part, so the file lands in the current directory.
            if (!t.TransferFile.Create(t.FileName)) {
                AbortTransfer(window_, host_, comm_, state_, t, WillNotOpenText(t.FileName), false);
                return;
            }
            t.HeaderPending = false;
            std::snprintf(t.CaptionBase, sizeof t.CaptionBase, "Downloading: %s",
                          t.FileName.c_str());
            host_.SetWindowText(t.CaptionBase);
            Send(comm_, state_, kAckRequest);
            ++t.BlockNumber;
        } else {
            // Acknowledged before the write, so the sender can start the next block meanwhile.
            Send(comm_, state_, kAck);
            if (!t.TransferFile.Write(t.BlockBuffer + kDataOffset, dataSize)) {
                fileFailure("write");
                return;
            }
            ++t.BlockNumber; // 255 is followed by 0
            t.ByteCount += dataSize;
            // CaptionBase is bounded; the count always fits behind it.
            char caption[sizeof t.CaptionBase + kCountCapacity];
            std::snprintf(caption, sizeof caption, "%s (%lu)", t.CaptionBase,
                          static_cast<unsigned long>(t.ByteCount));
            host_.SetWindowText(caption);
        }
    } else if (number == std::uint8_t(t.BlockNumber - 1)) {
        Send(comm_, state_, kAck); // a repeat of the block accepted last: our ACK was lost
    } else {
        reject();
    }
    scheduleNextStep();
}
