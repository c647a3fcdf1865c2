#include "transfer/ZmodemSenderCore.h"
#include "transfer/TransferAbort.h"
#include <algorithm>
#include <cstdio>

using namespace Zmodem;

namespace {
constexpr std::uint8_t kCancel[16] = {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
                                      0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08};
constexpr std::uint8_t kOver[2] = {'O', 'O'};
// The ZFIN is sent this many times without an answer; then the batch is over anyway (its
// files are all acknowledged).
constexpr int kFinSends = 3;
// The type bits of a regular file, in front of the permission bits of the mode sent.
constexpr std::uint32_t kRegularFile = 0100000;
// Sent after throwing away queued output, which may have cut a header short: a receiver still
// reading it stops there (in a hex header: no hex digit; in a binary one: its CRC fails within
// these bytes) and hunts again, finding the ZDATA header behind them whole. Longer than any
// header. Pads only: ZDLE sequences here would count towards a receiver's cancel (ZDLE is CAN)
// and have lrzsz's rz report an error for a restart it asked for itself.
constexpr std::uint8_t kResync[16] = {ZPAD, ZPAD, ZPAD, ZPAD, ZPAD, ZPAD, ZPAD, ZPAD,
                                      ZPAD, ZPAD, ZPAD, ZPAD, ZPAD, ZPAD, ZPAD, ZPAD};
// The smallest subpacket a noisy line brings the size down to.
constexpr std::size_t kMinSubpacket = 64;
} // namespace

ZmodemSenderCore::ZmodemSenderCore(ZmodemSendEffects& effects, bool telnet)
    : effects_(effects), encoder_(EscapeOptions{false, telnet}) {}

void ZmodemSenderCore::Flush() {
    if (!out_.empty()) effects_.Send(out_.data(), out_.size());
    out_.clear();
}

void ZmodemSenderCore::DropQueued() {
    effects_.FlushOutput();
    encoder_.Forget(); // the '@' a CR would be escaped behind may have been thrown away
    out_.insert(out_.end(), kResync, kResync + sizeof kResync);
}

void ZmodemSenderCore::Start() {
    state_ = State::WaitInit;
    AppendHexHeader(out_, MakeHeader(ZRQINIT, 0));
    Flush();
}

ZmodemSenderCore::Outcome ZmodemSenderCore::Receive(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (state_ == State::Ended) return Outcome::Ended;
        const ZmodemDecoder::Event event = decoder_.Feed(bytes[i]);
        if (event == ZmodemDecoder::Event::Cancel)
            return Abort(AbortText("the receiver cancelled"), false);
        if (event == ZmodemDecoder::Event::Header &&
            TakeHeader(decoder_.header()) == Outcome::Ended)
            return Outcome::Ended;
    }
    return state_ == State::Ended ? Outcome::Ended : Outcome::GoOn;
}

ZmodemSenderCore::Outcome ZmodemSenderCore::TakeHeader(const Header& header) {
    const std::uint32_t position = header.Position();
    const bool inFile = state_ == State::WaitPosition || state_ == State::Streaming ||
                        state_ == State::WaitAck || state_ == State::WaitEofAnswer;
    idleTicks_ = 0;
    repeats_ = 0;
    switch (header.type) {
    case ZRINIT: {
        const std::uint8_t flags = header.bytes[ZF0];
        crc32_ = (flags & CANFC32) != 0;
        bufferSize_ = std::uint32_t(header.bytes[0]) | std::uint32_t(header.bytes[1]) << 8;
        encoder_.SetOptions(EscapeOptions{(flags & ESCCTL) != 0, encoder_.Options().telnet});
        if (state_ == State::WaitInit) return NextFile();
        if (state_ == State::WaitPosition) {
            if (sinceFileHeader_ >= kFileAnswerTicks)
                SendFileHeader(); // our ZFILE was lost or damaged
        } else if (state_ == State::WaitEofAnswer) {
            effects_.CloseFile(false);
            haveFile_ = false;
            return NextFile();
        }
        return Outcome::GoOn;
    }
    case ZRPOS:
        if (!inFile) return Outcome::GoOn;
        if (position > file_.length)
            return Abort(AbortText("the receiver asked for a position past the end"), true);
        // The same request again before the receiver can have seen the data started for the
        // first (a receiver may say each ZRPOS twice, or again for the garbage it hunts
        // through while the stale data ahead of our restart drains): starting once more
        // would only put the restart further back. Once the receiver shows it heard the
        // restart (a ZACK), or the stale data has had time to drain, it counts again.
        if (position == lastRpos_ && state_ != State::WaitPosition && !restartHeard_ &&
            sinceRestart_ < drainTicks_)
            return Outcome::GoOn;
        // Each error halves the subpackets (a shorter one has a better chance of passing the
        // noise); data the receiver acknowledges brings the size back up.
        if (lastRpos_ != 0xFFFFFFFFu) subpacketSize_ = std::max(kMinSubpacket, subpacketSize_ / 2);
        goodBytes_ = 0;
        if (position == lastRpos_) {
            if (++samePosition_ > kMaxSamePosition)
                return Abort(AbortText("too many errors on the line"), true);
        } else {
            lastRpos_ = position;
            samePosition_ = 0;
        }
        // What is still queued starts behind the bad spot and would only be dropped. What
        // the line could not drop drains in about the time the window takes on the line.
        drainTicks_ = kDrainMarginTicks;
        if (rate_ > 0)
            drainTicks_ += std::uint32_t(std::min<std::uint64_t>(
                (offset_ - windowStart_) * 1000 / rate_ / TimerInterval::Upload, kMostDrainTicks));
        else
            drainTicks_ = kUnknownDrainTicks;
        if (state_ != State::WaitPosition) DropQueued();
        StartData(position);
        restartHeard_ = false;
        sinceRestart_ = 0;
        return Outcome::GoOn;
    case ZSKIP:
        if (!inFile) return Outcome::GoOn;
        if (state_ != State::WaitPosition) DropQueued();
        effects_.CloseFile(true);
        haveFile_ = false;
        return NextFile();
    case ZACK:
        if (state_ == State::WaitAck && position == offset_) {
            restartHeard_ = true;
            StartData(position); // ZCRCW ended the frame: the next needs its own header
        } else if (state_ == State::Streaming && position > windowStart_ && position <= offset_) {
            TakeAck(position);
            windowStart_ = position;
        }
        return Outcome::GoOn;
    case ZFIN:
        if (state_ != State::WaitFin) return Outcome::GoOn;
        out_.insert(out_.end(), kOver, kOver + sizeof kOver);
        Flush();
        state_ = State::Ended;
        effects_.Finish();
        return Outcome::Ended;
    case ZNAK: return Repeat();
    case ZABORT:
    case ZFERR:
    case ZCAN: return Abort(AbortText("the receiver ended the transfer"), false);
    default: return Outcome::GoOn;
    }
}

ZmodemSenderCore::Outcome ZmodemSenderCore::NextFile() {
    haveFile_ = effects_.NextFile(file_);
    lastRpos_ = 0xFFFFFFFFu;
    samePosition_ = 0;
    if (!haveFile_) {
        state_ = State::WaitFin;
        SendFin();
        return Outcome::GoOn;
    }
    state_ = State::WaitPosition;
    SendFileHeader();
    return Outcome::GoOn;
}

void ZmodemSenderCore::SendFileHeader() {
    AppendBinaryHeader(out_, MakeFlags(ZFILE, ZCBIN), crc32_, encoder_);
    std::vector<std::uint8_t> info(file_.name.begin(), file_.name.end());
    info.push_back(0);
    char fields[80];
    const int n = std::snprintf(fields, sizeof fields, "%llu %llo %lo 0",
                                (unsigned long long)file_.length, (unsigned long long)file_.mtime,
                                (unsigned long)(kRegularFile | (file_.mode & 0777)));
    info.insert(info.end(), fields, fields + n);
    info.push_back(0);
    AppendSubpacket(out_, info.data(), info.size(), ZCRCW, crc32_, encoder_);
    Flush();
    sinceFileHeader_ = 0;
}

void ZmodemSenderCore::StartData(std::uint32_t position) {
    // A receiver whose output a noise XOFF stopped could not answer: XON goes first (a
    // receiver drops it wherever it comes).
    out_.push_back(XON);
    offset_ = position;
    windowStart_ = position;
    lastQuery_ = position;
    rateFrom_ = position;
    rateTicks_ = 0;
    state_ = State::Streaming;
    AppendBinaryHeader(out_, MakeHeader(ZDATA, position), crc32_, encoder_);
    Flush();
}

ZmodemSenderCore::Outcome ZmodemSenderCore::SendSubpacket() {
    std::size_t want = subpacketSize_;
    if (bufferSize_ > 0) want = std::min<std::uint64_t>(want, windowStart_ + bufferSize_ - offset_);
    const long got = effects_.ReadFile(offset_, chunk_, want);
    if (got < 0) return Abort(AbortText("cannot read " + file_.name), true);
    const std::uint64_t end = offset_ + std::uint64_t(got);
    const bool atEnd = std::size_t(got) < want || end >= file_.length;
    SubpacketEnd kind = ZCRCG;
    if (atEnd)
        kind = ZCRCE;
    else if (bufferSize_ > 0 && end >= windowStart_ + bufferSize_)
        kind = ZCRCW;
    else if (bufferSize_ == 0 && end - lastQuery_ >= window_ / 4)
        kind = ZCRCQ;
    if (kind == ZCRCQ) lastQuery_ = end;
    AppendSubpacket(out_, chunk_, std::size_t(got), kind, crc32_, encoder_);
    offset_ = end;
    if (atEnd) {
        file_.length = offset_; // a file that shrank ends where its data did
        AppendBinaryHeader(out_, MakeHeader(ZEOF, std::uint32_t(offset_)), crc32_, encoder_);
        state_ = State::WaitEofAnswer;
    } else if (kind == ZCRCW) {
        state_ = State::WaitAck;
    }
    idleTicks_ = 0;
    effects_.ShowProgress(offset_);
    return Outcome::GoOn;
}

// An empty subpacket that ends the frame and wants a ZACK: a receiver in step acknowledges it
// with its position, one that hunts for a header takes it as an error and says where it is.
// Either way the data goes on from where the receiver is, never from a place ahead of it.
void ZmodemSenderCore::AskForAck() {
    out_.push_back(XON);
    AppendSubpacket(out_, chunk_, 0, ZCRCW, crc32_, encoder_);
    Flush();
    state_ = State::WaitAck;
}

// How long a full window waits for its ZACK: the window's time on the line at the rate the
// ZACKs showed and a margin for the answer's way back, kAckWaitTicks while no rate is known.
std::uint32_t ZmodemSenderCore::AckWaitTicks() const {
    if (rate_ == 0) return kAckWaitTicks;
    const std::uint64_t drain = window_ * 1000 / rate_ / TimerInterval::Upload;
    return std::uint32_t(std::clamp<std::uint64_t>(drain + kDrainMarginTicks * 2,
                                                   kLeastAckWaitTicks, kAckWaitTicks));
}

bool ZmodemSenderCore::WindowFull() const {
    return bufferSize_ == 0 && offset_ - windowStart_ >= window_;
}

// The window follows the rate the ZACKs show: a quarter second of it.
void ZmodemSenderCore::TakeAck(std::uint64_t position) {
    restartHeard_ = true;
    goodBytes_ += position - windowStart_;
    if (goodBytes_ >= kGrowAfter * subpacketSize_) {
        subpacketSize_ = std::min(kSubpacketSize, subpacketSize_ * 2);
        goodBytes_ = 0;
    }
    if (rateTicks_ < kRateTicks) return;
    const std::uint64_t perSecond =
        (position - rateFrom_) * 1000 / (std::uint64_t(rateTicks_) * TimerInterval::Upload);
    rate_ = perSecond;
    window_ = std::clamp<std::uint64_t>(perSecond * kWindowMs / 1000 + kLeastWindow / 2,
                                        kLeastWindow, kMostWindow);
    rateFrom_ = position;
    rateTicks_ = 0;
}

void ZmodemSenderCore::SendEof() {
    AppendBinaryHeader(out_, MakeHeader(ZEOF, std::uint32_t(offset_)), crc32_, encoder_);
    Flush();
}

void ZmodemSenderCore::SendFin() {
    AppendHexHeader(out_, MakeHeader(ZFIN, 0));
    Flush();
}

ZmodemSenderCore::Outcome ZmodemSenderCore::Tick(std::size_t room, std::uint32_t ticks) {
    if (state_ == State::Ended) return Outcome::Ended;
    sinceFileHeader_ = std::min(sinceFileHeader_ + ticks, kFileAnswerTicks);
    sinceRestart_ = std::min(sinceRestart_ + ticks, kMostDrainTicks + kDrainMarginTicks);
    if (state_ == State::Streaming) {
        rateTicks_ += ticks;
        if (WindowFull()) {
            idleTicks_ += ticks;
            if (idleTicks_ < AckWaitTicks() || room == 0) return Outcome::GoOn;
            // The ZACK or the query it answers was lost, or the receiver lost the frame and
            // hunts for a header: the frame ends here with an empty ZCRCW subpacket, which a
            // receiver in step acknowledges (and the data goes on under a new header), and
            // which one that hunts takes as an error and answers with its position.
            idleTicks_ = 0;
            restartHeard_ = true;
            AskForAck();
            return Outcome::GoOn;
        }
        idleTicks_ = 0;
        while (state_ == State::Streaming && out_.size() < room && !WindowFull())
            if (SendSubpacket() == Outcome::Ended) return Outcome::Ended;
        Flush();
        return Outcome::GoOn;
    }
    idleTicks_ += ticks;
    if (idleTicks_ < kRepeatTicks) return Outcome::GoOn;
    return Repeat();
}

ZmodemSenderCore::Outcome ZmodemSenderCore::Repeat() {
    idleTicks_ = 0;
    restartHeard_ = true;
    ++repeats_;
    if (state_ == State::WaitFin && repeats_ >= kFinSends) {
        state_ = State::Ended;
        effects_.Finish();
        return Outcome::Ended;
    }
    if (repeats_ > kMaxRepeats) return Abort(AbortText("no answer from the receiver"), true);
    switch (state_) {
    case State::WaitInit:
        AppendHexHeader(out_, MakeHeader(ZRQINIT, 0));
        Flush();
        break;
    case State::WaitPosition: SendFileHeader(); break;
    case State::WaitEofAnswer:
        // A receiver that lost the frame ignores a ZEOF that is not at its position, and each
        // one puts off its own time-out: an empty ZCRCW subpacket in front is an error to one
        // that hunts for a header, which it answers with its position; one in step takes the
        // ZEOF.
        out_.push_back(XON);
        AppendSubpacket(out_, chunk_, 0, ZCRCW, crc32_, encoder_);
        SendEof();
        break;
    case State::WaitFin: SendFin(); break;
    case State::WaitAck:
        // The window's ZACK did not come (lost, or its subpacket was): asked for again.
        AskForAck();
        break;
    default: break;
    }
    return Outcome::GoOn;
}

ZmodemSenderCore::Outcome ZmodemSenderCore::Stop() {
    if (state_ == State::Ended) return Outcome::Ended;
    return Abort(AbortText("stopped by the user"), true);
}

ZmodemSenderCore::Outcome ZmodemSenderCore::Abort(const std::string& message, bool cancelReceiver) {
    state_ = State::Ended;
    out_.clear();
    if (cancelReceiver) {
        effects_.FlushOutput();
        effects_.Send(kCancel, sizeof kCancel);
    }
    effects_.Abort(message);
    return Outcome::Ended;
}
