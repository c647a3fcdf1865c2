#include "transfer/SenderCore.h"
#include "common/Timers.h"
#include "transfer/BlockFormat.h"
#include "transfer/HeaderBlock.h"
#include "transfer/TransferAbort.h"
#include <algorithm>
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
// at most kMaxSends times on request; a receiver that still refuses it will not take it. A
// block or EOT that gets no answer at all is sent again every kRepeatTicks (its ACK may have
// been lost while the receiver already has it), the EOT kMaxEotSends times in all. Silence is
// counted from when the line has taken the last of our bytes. Without a byte from the receiver
// for kQuietGiveUpTicks the upload ends.
constexpr std::uint8_t kMaxSends = 10;
constexpr std::uint8_t kMaxEotSends = 4;
// 2.5 s: long enough that a receiver that lost part of a block asks for it again first (rb and
// rx wait a second for the rest, then for a second of quiet line, then NAK: a repeat of ours in
// that second would only make them wait longer), short enough that a lost ACK costs under 3 s.
constexpr std::uint16_t kRepeatTicks = 2500 / TimerInterval::Upload;
constexpr std::uint16_t kQuietGiveUpTicks = 30000 / TimerInterval::Upload; // 30 s
// Two CAN bytes in a row from the receiver: it has given up the transfer.
constexpr std::uint8_t kCancelBytes = 2;
// A 1024-byte block refused this many times is sent again as 128-byte blocks, and so is the
// rest of the file: on a line noisy enough to spoil most long blocks, short ones still pass.
// Every receiver takes both sizes, mixed.
constexpr std::uint8_t kSendsBeforeSmallBlocks = 3;
constexpr std::uint16_t kSmallDataFieldSize = kShortBlockLength - kBlockOverhead;
} // namespace

SenderCore::Outcome SenderCore::Step(const std::uint8_t* bytes, std::size_t count) {
    sentThisStep_ = false;
    return Steps(bytes, count) ? Outcome::GoOn : Outcome::Ended;
}

SenderCore::Outcome SenderCore::Stop() {
    Abort("stopped by the user");
    return Outcome::Ended;
}

bool SenderCore::Steps(const std::uint8_t* bytes, std::size_t count) {
    if (!t_.BlockReady && !PrepareBlock()) return false;
    if (t_.RequestWaiting) {
        t_.RequestWaiting = false;
        if (!ActOn(Control::CRC_REQUEST)) return false;
    }
    if (count == 0) return OnQuiet();
    t_.QuietTicks = 0;
    // Every answer is acted on at once, so an ACK is followed by the next block in the same
    // step.
    for (std::size_t i = 0; i < count; ++i) {
        if (!ActOn(bytes[i])) return false;
        if (!t_.BlockReady && !PrepareBlock()) return false;
    }
    return true;
}

bool SenderCore::OnQuiet() {
    TransferState& t = t_;
    // On a slow line a block is still going out long after it was written (a 1K block takes
    // 4.3 s at 2400 baud, 34 s at 300): while the line keeps taking our bytes nothing is
    // overdue. A line that takes nothing (stopped by flow control) counts as silence.
    const std::uint32_t queued = effects_.QueuedOutput();
    const bool moving = queued > 0 && queued != t.QueuedSeen;
    t.QueuedSeen = queued;
    if (moving) {
        t.QuietTicks = 0;
        return true;
    }
    ++t.QuietTicks;
    // The empty header block that ends the batch went out and was repeated without an answer:
    // every file was acknowledged, and a receiver that ends by flushing its line (as rb does
    // on a pseudo-terminal) may have thrown its last ACK away. The batch is done.
    if (t.HeaderPending && t.FileName.empty() && t.Retries > 0 &&
        t.QuietTicks >= kMaxEotSends * kRepeatTicks) {
        effects_.Finish("");
        return false;
    }
    if (t.QuietTicks >= kQuietGiveUpTicks)
        return Abort(queued > 0 ? "the line took nothing for 30 seconds"
                                : "no answer from the receiver for 30 seconds");
    if (queued > 0) return true; // nothing more goes into a stopped line
    if (t.EotSent && t.QuietTicks % kRepeatTicks == 0) {
        if (t.EotSends < kMaxEotSends) {
            SendByte(Control::EOT);
            ++t.EotSends;
            return true;
        }
        // Every block was acknowledged; only the end of the file was not.
        effects_.Finish("The receiver did not acknowledge the end of the file; every block of it "
                        "was acknowledged.");
        return false;
    }
    // A block that went out and got no answer at all: its ACK (or the receiver's NAK) was lost.
    // Sent again, it is taken or acknowledged as a repeat, sooner than the receiver's own
    // time-out would bring it. Nothing goes out before the receiver has asked once, and such
    // a repeat is no refusal: it counts towards neither kMaxSends nor short blocks.
    if (!t.EotSent && t.Retries > 0 && t.QuietTicks % kRepeatTicks == 0) {
        effects_.Send(t.BlockBuffer, t.BlockLength);
        sentThisStep_ = true;
    }
    return true;
}

bool SenderCore::Abort(const std::string& reason) {
    effects_.Abort(AbortText(reason));
    return false;
}

bool SenderCore::PrepareBlock() {
    const bool prepared = t_.HeaderPending ? PrepareHeaderBlock() : PrepareDataBlock();
    if (prepared) t_.BlockReady = true;
    return prepared;
}

void SenderCore::StartNewBlock() {
    t_.Retries = 0;
    sentThisStep_ = false;
}

bool SenderCore::PrepareHeaderBlock() {
    StartNewBlock();
    std::uint64_t length = 0;
    if (!t_.FileName.empty()) {
        const long long measured = effects_.FileLength();
        if (measured < 0) return FileFailed("measure");
        length = std::uint64_t(measured);
    }
    // An empty FileName (the file has been sent) gives the empty header block.
    MakeHeaderBlock(t_.BlockBuffer, t_.FileName, length);
    t_.BlockLength = kShortBlockLength;
    t_.DataCount = kShortBlockLength - kBlockOverhead;
    return true;
}

bool SenderCore::PrepareDataBlock() {
    TransferState& t = t_;
    StartNewBlock();
    std::uint8_t* block = t.BlockBuffer;
    ++t.BlockNumber; // wraps from 255 to 0
    const std::uint16_t size = t.SmallBlocks ? kSmallDataFieldSize : kDataFieldSize;
    t.BlockLength = std::uint16_t(size + kBlockOverhead);
    StartBlock(block, t.SmallBlocks ? Control::SOH : Control::STX, t.BlockNumber);
    // The bytes of a refused long block first, then the file.
    std::uint16_t have = std::min(size, t.CarryLength);
    std::memcpy(block + kDataOffset, t.Carry + t.CarryStart, have);
    t.CarryStart = std::uint16_t(t.CarryStart + have);
    t.CarryLength = std::uint16_t(t.CarryLength - have);
    if (have < size) {
        const long read = effects_.ReadFile(block + kDataOffset + have, size - have);
        if (read < 0) return FileFailed("read");
        have = std::uint16_t(have + read);
    }
    t.DataCount = have;
    if (t.DataCount > 0) {
        std::memset(block + kDataOffset + have, kPadByte, size - std::size_t(have));
        StoreBlockCrc(block, t.BlockLength);
    }
    return true;
}

// The receiver asked for the prepared block (again): a long one refused often enough goes out
// in short blocks from here on.
bool SenderCore::SendAgain() {
    const TransferState& t = t_;
    if (!t.HeaderPending && !t.SmallBlocks && t.DataCount > 0 &&
        t.Retries >= kSendsBeforeSmallBlocks)
        return ShrinkBlocks();
    return SendPreparedBlock();
}

// The long block just refused, and the rest of the file, go out as 128-byte blocks, the first
// under the refused block's number.
bool SenderCore::ShrinkBlocks() {
    TransferState& t = t_;
    std::memcpy(t.Carry, t.BlockBuffer + kDataOffset, t.DataCount);
    t.CarryStart = 0;
    t.CarryLength = t.DataCount;
    t.SmallBlocks = true;
    --t.BlockNumber;
    if (!PrepareDataBlock()) return false;
    return SendPreparedBlock();
}

bool SenderCore::SendPreparedBlock() {
    TransferState& t = t_;
    // A data block that found nothing left to read stands for the end of the file.
    if (!t.HeaderPending && t.DataCount == 0) return EndOfFile();
    if (sentThisStep_) return true;
    if (t.Retries >= kMaxSends) {
        const std::string what = t.HeaderPending ? std::string("the header block")
                                                 : "block " + std::to_string(t.BlockNumber);
        return Abort("the receiver refused " + what + " " + std::to_string(kMaxSends) + " times");
    }
    effects_.Send(t.BlockBuffer, t.BlockLength);
    ++t.Retries;
    sentThisStep_ = true;
    return true;
}

bool SenderCore::EndOfFile() {
    if (!effects_.CloseFile()) return FileFailed("close");
    if (!xmodem_ && !t_.UploadQueue.empty()) {
        // The next file of the batch: its header block follows this file's EOT, its blocks
        // are numbered from 1 again.
        if (!effects_.OpenNextFile()) return FileFailed("open");
        t_.BlockNumber = 0;
        t_.ByteCount = 0;
    } else {
        t_.FileName.clear(); // the next header block is the empty one
    }
    t_.HeaderPending = true;
    t_.BlockReady = false;
    SendByte(Control::EOT);
    t_.EotSent = true;
    t_.EotSends = 1;
    return true;
}

bool SenderCore::ActOn(std::uint8_t byte) {
    TransferState& t = t_;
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
            if (xmodem_) return true;
            t.EotSent = false;
            return SendPreparedBlock();
        }
        return SendAgain(); // a receiver that never got block 1 asks again with "C"
    case Control::ACK:
        // Nothing sent yet for the prepared block: an ACK cannot be for it.
        if (!t.EotSent && t.Retries == 0) return true;
        return OnAck();
    case Control::NAK: return OnNak();
    default: return true; // line noise, a stray prompt
    }
}

bool SenderCore::OnNak() {
    TransferState& t = t_;
    effects_.Beep();
    if (!t.EotSent) return SendAgain();
    if (t.EotSends >= kMaxSends)
        return Abort("the receiver refused the end of the file " + std::to_string(kMaxSends) +
                     " times");
    SendByte(Control::EOT);
    ++t.EotSends;
    return true;
}

bool SenderCore::OnAck() {
    if (t_.EotSent) {
        if (xmodem_) {
            effects_.Finish("");
            return false;
        }
        // The empty header block, prepared as soon as the EOT went out, waits for the next "C".
        t_.EotSent = false;
        return true;
    }
    if (t_.HeaderPending) {
        if (t_.FileName.empty()) {
            effects_.Finish(""); // the empty header block was accepted: the batch is done
            return false;
        }
        // Block 1 is prepared at once and goes out on the receiver's "C".
        t_.HeaderPending = false;
        t_.BlockReady = false;
        return true;
    }
    if (t_.DataCount > 0) {
        t_.ByteCount += std::uint32_t(t_.BlockLength - kBlockOverhead);
        effects_.ShowProgress();
        if (!PrepareDataBlock()) return false;
    }
    return SendPreparedBlock();
}

bool SenderCore::FileFailed(const char* operation) {
    effects_.FileFailed(operation);
    return false;
}
