#pragma once
#include "common/Timers.h"
#include "transfer/ZmodemFrame.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file to send: the name it is announced under and what the ZFILE frame says of it.
struct ZmodemSendFile {
    std::string name;
    std::uint64_t length = 0;
    std::uint64_t mtime = 0;
    std::uint32_t mode = 0644;
};

// What the sending side of a ZMODEM transfer does outside its protocol.
class ZmodemSendEffects {
public:
    virtual void Send(const std::uint8_t* bytes, std::size_t count) = 0;
    // Throws away what was given to Send and the line has not taken yet: after a ZRPOS it is
    // data the receiver drops anyway.
    virtual void FlushOutput() = 0;
    // Opens the next file of the batch; false when there is none left.
    virtual bool NextFile(ZmodemSendFile& file) = 0;
    // Reads up to count bytes of the open file from offset; the number read, or -1.
    virtual long ReadFile(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) = 0;
    // The receiver has the file (or skipped it): closed.
    virtual void CloseFile(bool skipped) = 0;
    virtual void ShowProgress(std::uint64_t offset) = 0;
    virtual void Finish() = 0;
    virtual void Abort(const std::string& message) = 0;

protected:
    ~ZmodemSendEffects() = default;
};

// The sending protocol of ZMODEM: ZRQINIT, a ZFILE for each file, ZDATA streamed in ZCRCG
// subpackets from the position the receiver asks for (ZCRCW at the end of a window when the
// receiver gives a buffer size, ZCRCQ now and then so it reports its position), ZEOF, and
// ZFIN with "OO" at the end. It does no I/O: it is given the receiver's bytes and the steps of
// time, with the room the line has for more.
class ZmodemSenderCore {
public:
    // The longest subpacket sent (shorter ones after a ZRPOS).
    static constexpr std::size_t kSubpacketSize = 1024;
    // A receiver that streams (no buffer size) is still sent no more than a window ahead of the
    // position its last ZACK gave: a quarter second of the line's rate as the ZACKs show it,
    // and half the least window more. What a ZRPOS has to wait behind (and what a line that
    // cannot throw its queue away still carries) stays short, whatever the driver says of its
    // queue. A subpacket ends with ZCRCQ every quarter window, so the ZACKs keep coming (and a
    // window of a quarter second is far more than their round trip, so it never holds back a
    // line in step).
    static constexpr std::uint64_t kFirstWindow = 2048;
    static constexpr std::uint64_t kLeastWindow = 512;
    static constexpr std::uint64_t kMostWindow = 256 * 1024;
    static constexpr std::uint32_t kWindowMs = 250;
    // The line's rate is taken over ZACKs at least this far apart.
    static constexpr std::uint32_t kRateTicks = 100 / TimerInterval::Upload;
    // A full window whose ZACK has not come in the window's time on the line and a margin
    // (kLeastAckWaitTicks to kAckWaitTicks; the latter while no rate is known): the frame ends
    // (ZCRCW, which every receiver acknowledges), and the data goes on from where the receiver
    // says it is.
    static constexpr std::uint32_t kAckWaitTicks = 1000 / TimerInterval::Upload;
    static constexpr std::uint32_t kLeastAckWaitTicks = 300 / TimerInterval::Upload;
    // Subpackets halve on each ZRPOS and double again once the receiver has acknowledged this
    // many of them in a row.
    static constexpr std::uint64_t kGrowAfter = 8;
    static constexpr std::uint32_t kRepeatTicks = 3000 / TimerInterval::Upload;
    static constexpr int kMaxRepeats = 10;
    // ZRPOS at the same position in a row after which the line is too bad.
    static constexpr int kMaxSamePosition = 30;
    // After a ZRPOS restart the same request is taken as said again (not as a new error)
    // until the data that was on its way has had time to drain: the window's time at the
    // rate the ZACKs showed, with this margin, at most kMostDrainTicks; half a second while
    // no rate is known.
    static constexpr std::uint32_t kDrainMarginTicks = 100 / TimerInterval::Upload;
    static constexpr std::uint32_t kMostDrainTicks = 2000 / TimerInterval::Upload;
    static constexpr std::uint32_t kUnknownDrainTicks = 500 / TimerInterval::Upload;
    // A ZRINIT this soon after our ZFILE answers what came before it (a receiver may send its
    // ZRINIT unasked and again for our ZRQINIT); later, it says our ZFILE was lost. Answering
    // each one with the ZFILE again would have the receiver ask for the data twice.
    static constexpr std::uint32_t kFileAnswerTicks = 1000 / TimerInterval::Upload;

    enum class Outcome { GoOn, Ended };

    // telnet: escape 0xFF too (the line is a telnet connection).
    explicit ZmodemSenderCore(ZmodemSendEffects& effects, bool telnet = false);

    // Sends ZRQINIT.
    void Start();
    Outcome Receive(const std::uint8_t* bytes, std::size_t count);
    // ticks steps of time have passed (by the clock; 0 when the step came early for the
    // receiver's bytes); room: how many more bytes
    // the line can queue now (file data goes out only while there is room).
    Outcome Tick(std::size_t room, std::uint32_t ticks = 1);
    Outcome Stop();

    std::uint64_t Offset() const { return offset_; }

private:
    enum class State { WaitInit, WaitPosition, Streaming, WaitAck, WaitEofAnswer, WaitFin, Ended };
    Outcome TakeHeader(const Zmodem::Header& header);
    Outcome NextFile();
    void SendFileHeader();
    void StartData(std::uint32_t position);
    Outcome SendSubpacket();
    bool WindowFull() const;
    std::uint32_t AckWaitTicks() const;
    void AskForAck();
    void TakeAck(std::uint64_t position); // a ZACK while streaming
    void SendEof();
    void SendFin();
    void Flush(); // out_ to the line
    // Throws away the queued output and makes the receiver hunt for the header that follows.
    void DropQueued();
    Outcome Repeat();
    Outcome Abort(const std::string& message, bool cancelReceiver);

    ZmodemSendEffects& effects_;
    Zmodem::ZmodemDecoder decoder_;
    Zmodem::ZdleEncoder encoder_;
    std::vector<std::uint8_t> out_;
    State state_ = State::WaitInit;
    bool crc32_ = false;
    std::uint32_t bufferSize_ = 0; // the receiver's; 0: streaming
    bool haveFile_ = false;
    bool fileSent_ = false; // the ZFILE of the open file has gone
    ZmodemSendFile file_;
    std::uint64_t offset_ = 0;      // the next byte to send
    std::uint64_t windowStart_ = 0; // where the receiver's buffer starts (its last ZACK)
    std::uint64_t window_ = kFirstWindow;
    std::uint64_t lastQuery_ = 0; // where the last ZCRCQ ended
    std::uint64_t rateFrom_ = 0;  // the ZACK position the rate is taken from
    std::uint32_t rateTicks_ = 0; // the steps since then
    std::uint64_t goodBytes_ = 0; // acknowledged since the last ZRPOS or change of size
    std::uint32_t idleTicks_ = 0;
    int repeats_ = 0;
    std::uint32_t lastRpos_ = 0xFFFFFFFFu;
    int samePosition_ = 0;
    bool restartHeard_ = true;          // the receiver answered since the last ZRPOS restart
    std::uint32_t sinceRestart_ = 0;    // steps since that restart
    std::uint32_t drainTicks_ = 0;      // how long its request counts as said again
    std::uint64_t rate_ = 0;            // bytes a second the ZACKs showed; 0: not known yet
    std::uint32_t sinceFileHeader_ = 0; // steps since the ZFILE went out
    std::size_t subpacketSize_ = kSubpacketSize;
    std::uint8_t chunk_[kSubpacketSize] = {};
};
