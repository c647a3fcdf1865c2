#include "transfer/ReceiverCore.h"
#include "transfer/BlockFormat.h"
#include "transfer/HeaderBlock.h"
#include "transfer/TransferAbort.h"
#include <algorithm>
#include <cstring>

namespace {
constexpr std::uint8_t kRequest[1] = {Control::CRC_REQUEST};
constexpr std::uint8_t kNak[1] = {Control::NAK};
constexpr std::uint8_t kAck[1] = {Control::ACK};
// Accepts a header block or a YMODEM file's EOT and asks for what comes next at once.
constexpr std::uint8_t kAckRequest[2] = {Control::ACK, Control::CRC_REQUEST};
// CAN bytes in a row that mean the sender has given up (one alone may be line noise).
constexpr std::uint8_t kCancelBytes = 2;

template <std::size_t N> void Send(ReceiveEffects& effects, const std::uint8_t (&bytes)[N]) {
    effects.Send(bytes, int(N));
}
} // namespace

std::uint16_t ReceiverCore::QuietStepsAt(std::uint32_t baud) {
    if (baud == 0) return 1;
    const std::uint32_t ms = (kQuietByteTimes * 10 * 1000 + baud - 1) / baud;
    const std::uint32_t steps = (ms + TimerInterval::Download - 1) / TimerInterval::Download;
    return std::uint16_t(std::clamp<std::uint32_t>(steps, 1, kPartBlockTimeout));
}

ReceiverCore::Outcome ReceiverCore::Receive(const std::uint8_t* bytes, std::size_t count) {
    t_.IdleTicks = 0;
    discarded_ = false;
    std::size_t i = 0;
    while (i < count && !discarded_) {
        if (t_.Purging) {
            if (Purge(bytes[i++]) == Outcome::Ended) return Outcome::Ended;
            continue;
        }
        if (t_.BlockFill == 0) {
            if (TakeByte(bytes[i++]) == Outcome::Ended) return Outcome::Ended;
            continue;
        }
        if (t_.BlockFill < kDataOffset) { // the block number and its complement, one by one
            t_.BlockBuffer[t_.BlockFill++] = bytes[i++];
            if (t_.BlockFill == kDataOffset && CheckBlockStart() == Outcome::Ended)
                return Outcome::Ended;
            continue;
        }
        // Inside a block: as much of it as has come, in one copy.
        const std::size_t take = std::min<std::size_t>(count - i, t_.BlockLength - t_.BlockFill);
        std::memcpy(t_.BlockBuffer + t_.BlockFill, bytes + i, take);
        t_.BlockFill = std::uint16_t(t_.BlockFill + take);
        i += take;
        if (t_.BlockFill == t_.BlockLength && TakeBlock() == Outcome::Ended) return Outcome::Ended;
    }
    return Outcome::GoOn;
}

// A byte between blocks: a start byte may begin a block; EOT and CAN are looked at; anything
// else (the host's last prompt, line noise) is dropped. Whatever comes behind an EOT shows that
// it was no sender's: a sender sends its EOT alone and waits for the answer.
ReceiverCore::Outcome ReceiverCore::TakeByte(std::uint8_t byte) {
    t_.EotHeld = false;
    if (byte == Control::CAN) {
        if (++t_.CancelCount >= kCancelBytes) return Abort(AbortText("the sender cancelled"), true);
        return Outcome::GoOn;
    }
    t_.CancelCount = 0;
    if (byte == Control::SOH || byte == Control::STX) {
        t_.BlockBuffer[0] = byte;
        t_.BlockLength = byte == Control::STX ? kLongBlockLength : kShortBlockLength;
        t_.BlockFill = 1;
        return Outcome::GoOn;
    }
    if (byte == Control::EOT) t_.EotHeld = true; // it counts once the line is quiet behind it
    return Outcome::GoOn;
}

// A start byte and the two bytes behind it: a block starts only where the second is the
// complement of the first. Otherwise the start byte was noise or a data byte of a block whose
// start was lost, and collecting a block from it would read into the block that follows (and
// refuse that one in its middle, again and again); the two bytes are looked at again, as either
// may be the real start.
ReceiverCore::Outcome ReceiverCore::CheckBlockStart() {
    if (t_.BlockBuffer[kComplementOffset] == std::uint8_t(~t_.BlockBuffer[kNumberOffset])) {
        t_.NakPending = false; // the sender has answered
        t_.EotNaked = false;   // a block came instead of the repeated EOT
        t_.FalseStart = false;
        return Outcome::GoOn;
    }
    t_.FalseStart = true; // if it was a block whose header was damaged, see Quiet
    const std::uint8_t rest[2] = {t_.BlockBuffer[kNumberOffset], t_.BlockBuffer[kComplementOffset]};
    t_.BlockFill = 0;
    for (const std::uint8_t byte : rest) {
        if (t_.BlockFill > 0)
            t_.BlockBuffer[t_.BlockFill++] = byte;
        else if (TakeByte(byte) == Outcome::Ended)
            return Outcome::Ended;
    }
    return Outcome::GoOn;
}

// A byte that comes while the rest of a refused block (or a noise burst) is still arriving:
// thrown away. Only the sender's cancel is heard.
ReceiverCore::Outcome ReceiverCore::Purge(std::uint8_t byte) {
    if (byte == Control::CAN) {
        if (++t_.CancelCount >= kCancelBytes) return Abort(AbortText("the sender cancelled"), true);
    } else {
        t_.CancelCount = 0;
    }
    if (++t_.PurgedBytes >= kPurgeLimit) EndPurge();
    return Outcome::GoOn;
}

// The line is quiet after a refused block: the one NAK for it.
void ReceiverCore::EndPurge() {
    t_.Purging = false;
    t_.PurgedBytes = 0;
    Send(effects_, kNak);
    t_.NakPending = true;
}

ReceiverCore::Outcome ReceiverCore::Quiet() {
    ++t_.IdleTicks;
    if (t_.IdleTicks >= kGiveUp) // the partial file stays on disk, closed
        return Abort(AbortText("nothing from the sender for 30 seconds"), false);
    if (t_.Purging && t_.IdleTicks >= quietSteps_) {
        EndPurge();
    } else if (t_.EotHeld && t_.IdleTicks >= quietSteps_) {
        t_.EotHeld = false;
        return Eot();
    } else if ((t_.BlockFill > 0 || t_.FalseStart) && t_.IdleTicks == kPartBlockTimeout) {
        // What came of the block is dropped; the sender starts it again. A start byte whose
        // header did not follow may have been a block with a damaged header, whose sender now
        // waits for an answer: it gets the same, no sooner, as the sender would have sent its
        // next block by then.
        t_.BlockFill = 0;
        t_.FalseStart = false;
        RepeatRequest();
    } else if (t_.BlockFill == 0 && !t_.Purging && t_.IdleTicks % kRepeatInterval == 0) {
        RepeatRequest();
    }
    return Outcome::GoOn;
}

ReceiverCore::Outcome ReceiverCore::Stop() {
    return Abort(AbortText("stopped by the user"), true); // the partial file stays, closed
}

// A refused block. Its NAK waits until the line is quiet: a noise burst makes a block longer
// than its length, and a NAK sent at once would be followed by the rest of the block, which
// (read as the start of another block, or as an EOT) would draw a second NAK. A sender sends a
// copy for each NAK and takes the ACK of the second copy for the ACK of the block after it, and
// from then on it is out of step.
void ReceiverCore::Reject() {
    effects_.Beep();
    effects_.DiscardInput();
    discarded_ = true;
    t_.Purging = true;
    t_.PurgedBytes = 0;
}

// What the receiver asks for while it waits: "C" for a header block, and for the first block
// of an XMODEM file (a NAK there would ask for the checksum form, which this terminal does not
// take); NAK inside a file.
void ReceiverCore::RepeatRequest() {
    effects_.Beep();
    const bool first = !xmodem_ ? t_.HeaderPending : t_.BlockNumber == 1 && t_.ByteCount == 0;
    if (first)
        Send(effects_, kRequest);
    else
        Send(effects_, kNak);
    t_.NakPending = true;
}

ReceiverCore::Outcome ReceiverCore::Abort(const std::string& message, bool discardInput) {
    effects_.Abort(message, discardInput);
    return Outcome::Ended;
}

ReceiverCore::Outcome ReceiverCore::FileFailed(const char* operation) {
    effects_.FileFailed(operation);
    return Outcome::Ended;
}

// An EOT that came alone, with the line quiet behind it. The first is answered with NAK: a
// stray 0x04 (line noise on a quiet line) must not end a file, and a sender that meant it sends
// it again, as every XMODEM and YMODEM sender does after a NAK of its EOT. The repeat ends the
// file. While a NAK of ours is still unanswered no second one goes: the sender sends a copy for
// each NAK, so two for one block would put it out of step; the NAK already sent stands for the
// refusal, and a sender whose EOT it was sends the EOT again.
ReceiverCore::Outcome ReceiverCore::Eot() {
    if (!t_.EotNaked) {
        t_.EotNaked = true;
        if (!t_.NakPending) {
            Send(effects_, kNak);
            t_.NakPending = true;
        }
        return Outcome::GoOn;
    }
    t_.EotNaked = false;
    t_.NakPending = false;
    t_.FalseStart = false;
    return EndOfFile();
}

ReceiverCore::Outcome ReceiverCore::EndOfFile() {
    if (xmodem_) {
        if (!effects_.EndFile(false, 0)) return FileFailed("close");
        Send(effects_, kAck);
        effects_.Finish();
        return Outcome::Ended;
    }
    if (!t_.FileOpen) {
        // A repeated EOT (our answer to the first was lost): ask for the header again.
        Send(effects_, kAckRequest);
        return Outcome::GoOn;
    }
    // The last block was padded; the header's length says where the file ends. A header
    // without a length keeps every byte.
    if (!effects_.EndFile(t_.HeaderHasLength, t_.HeaderSize)) return FileFailed("close");
    t_.FileOpen = false;
    t_.HeaderHasLength = false;
    Send(effects_, kAckRequest);
    t_.BlockNumber = 0;
    t_.ByteCount = 0;
    t_.HeaderPending = true;
    return Outcome::GoOn;
}

// A whole block is in the buffer.
ReceiverCore::Outcome ReceiverCore::TakeBlock() {
    t_.BlockFill = 0;
    const std::uint8_t number = t_.BlockBuffer[kNumberOffset];
    if (t_.BlockBuffer[kComplementOffset] != std::uint8_t(~number) ||
        !BlockCrcMatches(t_.BlockBuffer, t_.BlockLength)) {
        Reject();
    } else if (number == t_.BlockNumber) {
        if (t_.HeaderPending && t_.BlockNumber == 0) return TakeHeaderBlock();
        return TakeDataBlock();
    } else if (number == std::uint8_t(t_.BlockNumber - 1)) {
        Send(effects_, kAck); // a repeat of the block accepted last: our ACK was lost
    } else {
        // A sound block of another number: the sender has skipped blocks (it took something
        // for an acknowledgement that was none) and cannot be brought back in step; asking
        // again would only repeat the wrong block for ever.
        return Abort(AbortText("out of step with the sender (block " + std::to_string(number) +
                               " instead of " + std::to_string(t_.BlockNumber) + ")"),
                     true);
    }
    return Outcome::GoOn;
}

ReceiverCore::Outcome ReceiverCore::TakeHeaderBlock() {
    const HeaderFields header = ReadHeaderBlock(t_.BlockBuffer, t_.BlockLength);
    t_.FileName = header.Name;
    t_.HeaderSize = header.Length;
    t_.HeaderHasLength = header.HasLength;
    t_.TotalBytes = header.HasLength ? header.Length : 0;
    if (t_.FileName.empty()) { // the empty header block: the batch is over
        Send(effects_, kAck);
        effects_.Finish();
        return Outcome::Ended;
    }
    // The name has no directory part, so the file lands in the current directory.
    if (!effects_.CreateFile(t_.FileName)) return Abort(WillNotOpenText(t_.FileName), false);
    t_.FileOpen = true;
    t_.HeaderPending = false;
    effects_.ShowFile();
    Send(effects_, kAckRequest);
    ++t_.BlockNumber;
    return Outcome::GoOn;
}

ReceiverCore::Outcome ReceiverCore::TakeDataBlock() {
    const std::uint16_t dataSize = t_.BlockLength - kBlockOverhead;
    // Acknowledged before the write, so the sender can start the next block meanwhile.
    Send(effects_, kAck);
    if (!effects_.WriteData(t_.BlockBuffer + kDataOffset, dataSize)) return FileFailed("write");
    ++t_.BlockNumber; // 255 is followed by 0
    t_.ByteCount += dataSize;
    effects_.ShowProgress();
    return Outcome::GoOn;
}
