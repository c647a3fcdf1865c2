#pragma once
#include "common/Timers.h"
#include "transfer/ZmodemFrame.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What a ZFILE frame says of the file that follows.
struct ZmodemFileInfo {
    // The name's last part (behind the last slash or backslash), control bytes replaced by '_';
    // may be empty, "." or "..": the download-name code numbers those like any taken name.
    std::string name;
    std::uint64_t length = 0;
    bool hasLength = false;
    std::uint64_t mtime = 0; // seconds since 1970
    bool hasMtime = false;
    std::uint32_t mode = 0; // the permission bits only (0777): never set-user-id and the like
    bool hasMode = false;
    bool resumeAsked = false; // the sender asked for ZCRESUM
};

// Reads a ZFILE data subpacket: the name up to its zero byte, then the decimal length, the
// octal modification time and the octal mode, separated by blanks; what follows is not read.
ZmodemFileInfo ReadZmodemFileInfo(const std::uint8_t* data, std::size_t size);

// What the receiving side of a ZMODEM transfer does outside its protocol.
class ZmodemReceiveEffects {
public:
    virtual void Send(const std::uint8_t* bytes, std::size_t count) = 0;
    enum class Open { Opened, Skip, Failed };
    // Opens the file a ZFILE announced (info.name may be changed to the name it was opened
    // under). offset: where the file starts, 0 for a new file, or the length of a partial file
    // of the same name that is to be continued; it must not pass info.length when that is given.
    // Skip: the file is not wanted (ZSKIP goes); Failed: the transfer ends.
    virtual Open OpenFile(ZmodemFileInfo& info, std::uint64_t& offset) = 0;
    virtual bool WriteData(const std::uint8_t* bytes, std::size_t count) = 0;
    // The file is complete at its length: closed, its modification time and mode set where
    // the header gave them, and only then given its final name.
    virtual bool EndFile(const ZmodemFileInfo& info) = 0;
    virtual void ShowProgress(std::uint64_t offset) = 0;
    virtual void Finish() = 0;
    // The transfer ends unfinished: an open file is closed and kept only as a partial file.
    virtual void Abort(const std::string& message) = 0;

protected:
    ~ZmodemReceiveEffects() = default;
};

// The receiving protocol of ZMODEM: a batch of files, CRC-16 or CRC-32, streaming (a buffer
// size of 0 in its ZRINIT), error recovery by ZRPOS to the last good position. It does no I/O:
// it is given the bytes that arrived and the steps of time, and says what to do through
// ZmodemReceiveEffects.
class ZmodemReceiverCore {
public:
    // Steps of TimerInterval::Download each. Without progress for kRepeatTicks the last request
    // (ZRINIT, ZRPOS) goes again; after kMaxRepeats of them the transfer ends.
    static constexpr std::uint32_t kRepeatTicks = 3000 / TimerInterval::Download;
    static constexpr int kMaxRepeats = 10;
    // After our ZFIN, the sender's "OO" is waited for this long; the transfer is complete
    // either way.
    static constexpr std::uint32_t kOverTicks = 1000 / TimerInterval::Download;
    // The bad subpackets in a row, each answered by ZRPOS, after which the line is too bad.
    static constexpr int kMaxErrors = 50;

    enum class Outcome { GoOn, Ended };

    explicit ZmodemReceiverCore(ZmodemReceiveEffects& effects) : effects_(effects) {}

    // Sends the first ZRINIT.
    void Start();
    Outcome Receive(const std::uint8_t* bytes, std::size_t count);
    // One step of time, whether or not bytes arrived in it.
    Outcome Tick();
    // The user ends the transfer: the sender is cancelled.
    Outcome Stop();

    std::uint64_t Offset() const { return offset_; }
    const ZmodemFileInfo& File() const { return file_; }

private:
    enum class State { WaitFile, WaitFileInfo, WaitData, Receiving, Recovering, WaitOver, Ended };
    Outcome Take(Zmodem::ZmodemDecoder::Event event);
    Outcome TakeHeader(const Zmodem::Header& header);
    Outcome TakeData();
    Outcome TakeFileInfo();
    void SendHex(const Zmodem::Header& header);
    void SendRinit();
    void AskPosition(); // ZRPOS at the last good offset; what comes is dropped until it
    Outcome Repeat();
    Outcome Abort(const std::string& message, bool cancelSender);
    Outcome Progress();

    ZmodemReceiveEffects& effects_;
    Zmodem::ZmodemDecoder decoder_;
    State state_ = State::WaitFile;
    ZmodemFileInfo file_;
    bool fileOpen_ = false;
    std::uint64_t offset_ = 0;
    std::uint32_t idleTicks_ = 0;
    int repeats_ = 0;
    int errors_ = 0;
    int overBytes_ = 0;        // 'O's of the "OO" seen
    std::uint8_t dataFor_ = 0; // the frame type whose data subpackets come
    bool resumeAsked_ = false; // the last ZFILE asked for ZCRESUM
};
