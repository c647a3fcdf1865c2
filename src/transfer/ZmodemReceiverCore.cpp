#include "transfer/ZmodemReceiverCore.h"
#include "transfer/TransferAbort.h"
#include <vector>

using namespace Zmodem;

namespace {
// A name longer than a file system takes is cut here.
constexpr std::size_t kMaxNameLength = 255;
// The cancel: eight CAN and eight backspaces (which erase the CANs on a terminal that shows
// them).
constexpr std::uint8_t kCancel[16] = {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
                                      0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08};

// Reads the digits of base at p (leading blanks skipped); false when there is none.
bool ReadNumber(const std::uint8_t*& p, const std::uint8_t* end, unsigned base,
                std::uint64_t& value) {
    while (p < end && *p == ' ')
        ++p;
    const std::uint8_t* const start = p;
    value = 0;
    while (p < end && *p >= '0' && *p < '0' + base) {
        if (value > (UINT64_MAX >> 4)) return false; // far past any file
        value = value * base + (*p - '0');
        ++p;
    }
    return p > start;
}
} // namespace

ZmodemFileInfo ReadZmodemFileInfo(const std::uint8_t* data, std::size_t size) {
    ZmodemFileInfo info;
    const std::uint8_t* const end = data + size;
    const std::uint8_t* nameEnd = data;
    while (nameEnd < end && *nameEnd != 0)
        ++nameEnd;
    const std::uint8_t* nameStart = data;
    for (const std::uint8_t* p = data; p < nameEnd; ++p)
        if (*p == '/' || *p == '\\') nameStart = p + 1;
    for (const std::uint8_t* p = nameStart; p < nameEnd && info.name.size() < kMaxNameLength; ++p)
        info.name += char(*p < 32 || *p == 127 ? '_' : *p);
    if (nameEnd == end) return info;
    const std::uint8_t* p = nameEnd + 1;
    std::uint64_t value = 0;
    if (!ReadNumber(p, end, 10, value)) return info;
    info.length = value;
    info.hasLength = true;
    if (!ReadNumber(p, end, 8, value)) return info;
    info.mtime = value;
    info.hasMtime = true;
    if (!ReadNumber(p, end, 8, value)) return info;
    info.mode = std::uint32_t(value & 0777);
    info.hasMode = true;
    return info;
}

void ZmodemReceiverCore::SendHex(const Header& header) {
    std::vector<std::uint8_t> out;
    AppendHexHeader(out, header);
    effects_.Send(out.data(), out.size());
}

// Full duplex, can take data while writing it, CRC-32; a buffer size of 0: the sender streams.
void ZmodemReceiverCore::SendRinit() {
    SendHex(MakeFlags(ZRINIT, CANFDX | CANOVIO | CANFC32));
}

void ZmodemReceiverCore::Start() {
    state_ = State::WaitFile;
    SendRinit();
}

ZmodemReceiverCore::Outcome ZmodemReceiverCore::Receive(const std::uint8_t* bytes,
                                                        std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (state_ == State::Ended) return Outcome::Ended;
        const std::uint8_t byte = bytes[i];
        if (state_ == State::Receiving) idleTicks_ = 0; // data still flowing
        if (state_ == State::WaitOver && byte == 'O' && ++overBytes_ == 2) {
            state_ = State::Ended;
            effects_.Finish();
            return Outcome::Ended;
        }
        const ZmodemDecoder::Event event = decoder_.Feed(byte);
        if (event != ZmodemDecoder::Event::None && Take(event) == Outcome::Ended)
            return Outcome::Ended;
    }
    return state_ == State::Ended ? Outcome::Ended : Outcome::GoOn;
}

ZmodemReceiverCore::Outcome ZmodemReceiverCore::Take(ZmodemDecoder::Event event) {
    switch (event) {
    case ZmodemDecoder::Event::None: return Outcome::GoOn;
    case ZmodemDecoder::Event::Cancel: return Abort(AbortText("the sender cancelled"), false);
    case ZmodemDecoder::Event::Header: return TakeHeader(decoder_.header());
    case ZmodemDecoder::Event::Data: return TakeData();
    case ZmodemDecoder::Event::Dropped:
        // The sender restarts from a ZRPOS (perhaps a stale one): the ZDATA header behind
        // says from where, and one at another position than ours is answered then.
        return Outcome::GoOn;
    case ZmodemDecoder::Event::BadHeader:
    case ZmodemDecoder::Event::BadData:
        if (++errors_ > kMaxErrors) return Abort(AbortText("too many errors on the line"), true);
        if (state_ == State::WaitFileInfo ||
            (state_ == State::WaitFile && event == ZmodemDecoder::Event::BadHeader)) {
            // Most likely a damaged ZFILE: ZNAK has the sender say it again at once. (A sender
            // that hears ZRINIT instead may wait for the line to go quiet before it repeats.)
            state_ = State::WaitFile;
            SendHex(MakeHeader(ZNAK, 0));
        } else if (state_ == State::Receiving || state_ == State::WaitData ||
                   (state_ == State::Recovering && event == ZmodemDecoder::Event::BadHeader)) {
            // A bad header while data is awaited from our position is likely the sender's
            // restart damaged: without asking again, its data would be dropped until the
            // repeat time.
            AskPosition();
        }
        return Outcome::GoOn;
    }
    return Outcome::GoOn;
}

ZmodemReceiverCore::Outcome ZmodemReceiverCore::Progress() {
    idleTicks_ = 0;
    repeats_ = 0;
    return Outcome::GoOn;
}

ZmodemReceiverCore::Outcome ZmodemReceiverCore::TakeHeader(const Header& header) {
    const std::uint32_t position = header.Position();
    const bool inFile =
        state_ == State::WaitData || state_ == State::Receiving || state_ == State::Recovering;
    dataFor_ = header.type;
    switch (header.type) {
    case ZRQINIT:
        if (state_ == State::WaitFile || state_ == State::WaitFileInfo) {
            state_ = State::WaitFile;
            SendRinit();
        }
        return Outcome::GoOn;
    case ZSINIT: return Outcome::GoOn; // answered when its data has come
    case ZFILE:
        if (state_ == State::WaitFile || state_ == State::WaitFileInfo) {
            state_ = State::WaitFileInfo;
            resumeAsked_ = header.bytes[ZF0] == ZCRESUM;
        } else if (state_ != State::WaitData) {
            decoder_.HuntHeader(); // not now: its data is dropped
        }
        return Outcome::GoOn;
    case ZDATA:
        if (!inFile) {
            decoder_.HuntHeader();
        } else if (position == std::uint32_t(offset_)) {
            state_ = State::Receiving;
            idleTicks_ = 0;
        } else if (state_ == State::Recovering) {
            decoder_.HuntHeader(); // data sent before our ZRPOS was heard: dropped
        } else {
            AskPosition();
        }
        return Outcome::GoOn;
    case ZEOF:
        if (inFile && position == std::uint32_t(offset_)) {
            fileOpen_ = false;
            if (!effects_.EndFile(file_))
                return Abort(AbortText("cannot close " + file_.name), true);
            state_ = State::WaitFile;
            Progress();
            SendRinit();
        } else if (state_ == State::WaitFile) {
            SendRinit(); // a repeated ZEOF: our ZRINIT was lost
        } else if (inFile && state_ != State::Recovering) {
            AskPosition();
        }
        return Outcome::GoOn;
    case ZFIN:
        if (inFile) {
            SendHex(MakeHeader(ZFIN, 0));
            return Abort(AbortText("the sender ended in the middle of " + file_.name), false);
        }
        SendHex(MakeHeader(ZFIN, 0));
        if (state_ != State::WaitOver) {
            state_ = State::WaitOver;
            overBytes_ = 0;
            idleTicks_ = 0;
        }
        return Outcome::GoOn;
    case ZNAK: // the sender did not understand our last header
        if (inFile)
            AskPosition();
        else if (state_ == State::WaitFile)
            SendRinit();
        return Outcome::GoOn;
    case ZABORT:
    case ZFERR:
    case ZCAN: return Abort(AbortText("the sender ended the transfer"), false);
    default: return Outcome::GoOn;
    }
}

ZmodemReceiverCore::Outcome ZmodemReceiverCore::TakeData() {
    switch (dataFor_) {
    case ZSINIT: SendHex(MakeHeader(ZACK, 0)); return Outcome::GoOn;
    case ZCOMMAND: // a command is never run: reported as failed
        SendHex(MakeHeader(ZCOMPL, 1));
        return Outcome::GoOn;
    case ZFILE:
        if (state_ == State::WaitFileInfo) return TakeFileInfo();
        if (state_ == State::WaitData) // a repeated ZFILE: our ZRPOS was lost
            SendHex(MakeHeader(ZRPOS, std::uint32_t(offset_)));
        return Outcome::GoOn;
    case ZDATA:
        if (state_ != State::Receiving) return Outcome::GoOn;
        if (decoder_.size() > 0 && !effects_.WriteData(decoder_.data(), decoder_.size()))
            return Abort(AbortText("cannot write " + file_.name), true);
        offset_ += decoder_.size();
        errors_ = 0;
        Progress();
        effects_.ShowProgress(offset_);
        if (decoder_.end() == ZCRCQ || decoder_.end() == ZCRCW)
            SendHex(MakeHeader(ZACK, std::uint32_t(offset_)));
        return Outcome::GoOn;
    default: return Outcome::GoOn;
    }
}

ZmodemReceiverCore::Outcome ZmodemReceiverCore::TakeFileInfo() {
    file_ = ReadZmodemFileInfo(decoder_.data(), decoder_.size());
    file_.resumeAsked = resumeAsked_;
    std::uint64_t offset = 0;
    switch (effects_.OpenFile(file_, offset)) {
    case ZmodemReceiveEffects::Open::Failed:
        return Abort(AbortText(WillNotOpenText(file_.name)), true);
    case ZmodemReceiveEffects::Open::Skip:
        state_ = State::WaitFile;
        SendHex(MakeHeader(ZSKIP, 0));
        return Progress();
    case ZmodemReceiveEffects::Open::Opened: break;
    }
    fileOpen_ = true;
    offset_ = offset;
    state_ = State::WaitData;
    SendHex(MakeHeader(ZRPOS, std::uint32_t(offset_)));
    return Progress();
}

void ZmodemReceiverCore::AskPosition() {
    state_ = State::Recovering;
    decoder_.HuntHeader();
    idleTicks_ = 0;
    SendHex(MakeHeader(ZRPOS, std::uint32_t(offset_)));
}

ZmodemReceiverCore::Outcome ZmodemReceiverCore::Tick() {
    if (state_ == State::Ended) return Outcome::Ended;
    ++idleTicks_;
    if (state_ == State::WaitOver) {
        if (idleTicks_ < kOverTicks) return Outcome::GoOn;
        state_ = State::Ended; // the files are complete; the "OO" is only politeness
        effects_.Finish();
        return Outcome::Ended;
    }
    if (idleTicks_ < kRepeatTicks) return Outcome::GoOn;
    return Repeat();
}

ZmodemReceiverCore::Outcome ZmodemReceiverCore::Repeat() {
    idleTicks_ = 0;
    if (++repeats_ > kMaxRepeats)
        return Abort(
            AbortText("nothing from the sender for " +
                      std::to_string(kMaxRepeats * kRepeatTicks * TimerInterval::Download / 1000) +
                      " seconds"),
            true);
    if (state_ == State::WaitFile || state_ == State::WaitFileInfo) {
        state_ = State::WaitFile;
        decoder_.HuntHeader();
        // ZRINIT and ZNAK by turns: a sender still waiting for our ZRINIT takes the one, a
        // sender that has sent its ZFILE and heard a ZRINIT may keep waiting for a quiet line
        // while ZRINITs come; a ZNAK has it send the ZFILE again.
        if (repeats_ % 2 == 1)
            SendRinit();
        else
            SendHex(MakeHeader(ZNAK, 0));
    } else {
        AskPosition();
    }
    return Outcome::GoOn;
}

ZmodemReceiverCore::Outcome ZmodemReceiverCore::Stop() {
    if (state_ == State::Ended) return Outcome::Ended;
    return Abort(AbortText("stopped by the user"), true);
}

ZmodemReceiverCore::Outcome ZmodemReceiverCore::Abort(const std::string& message,
                                                      bool cancelSender) {
    state_ = State::Ended;
    if (cancelSender) effects_.Send(kCancel, sizeof kCancel);
    effects_.Abort(message);
    return Outcome::Ended;
}
