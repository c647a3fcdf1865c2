#pragma once
#include "common/Timers.h"
#include "transfer/TransferState.h"
#include <cstddef>
#include <cstdint>
#include <string>

// What the receiving side of a transfer does outside its protocol: to the line, the file and
// the window. The receiver's adapter carries it out on the port, the disk and the host; a test
// or a fuzzer records it. The calls come in the order the protocol needs them.
class ReceiveEffects {
public:
    virtual void Send(const std::uint8_t* bytes, int count) = 0;
    // Throws away what the line holds that the core has not been given yet.
    virtual void DiscardInput() = 0;
    virtual void Beep() = 0;
    // Creates, for writing, the file a header block names (name: its short name). It may take
    // another free name, which it leaves in name. False: it will not open.
    virtual bool CreateFile(std::string& name) = 0;
    virtual bool WriteData(const std::uint8_t* bytes, std::size_t count) = 0;
    // The file is complete: cut to length when cut is set (never extended), then closed.
    virtual bool EndFile(bool cut, std::uint32_t length) = 0;
    // The caption: "Downloading: " and the file; then with the bytes so far.
    virtual void ShowFile() = 0;
    virtual void ShowProgress() = 0;
    // The transfer is over: back to the terminal.
    virtual void Finish() = 0;
    // The transfer ends as an abort: the file closed, CAN CAN to the sender (after throwing
    // away what the line holds, when discardInput), back to the terminal, then message.
    virtual void Abort(const std::string& message, bool discardInput) = 0;
    // A file operation (create is not one: see CreateFile) failed: an abort whose message
    // names the file and the system's reason.
    virtual void FileFailed(const char* operation) = 0;

protected:
    ~ReceiveEffects() = default;
};

// The receiving protocol, XMODEM (one file) and YMODEM (a batch, each file announced by a
// header block), CRC-16, 128- and 1024-byte blocks. It does no I/O: it is given the bytes that
// arrived and the steps in which nothing did, keeps its state in TransferState (not its file)
// and says what to do through ReceiveEffects.
class ReceiverCore {
public:
    // Quiet steps, TimerInterval::Download each. A block that stops arriving part way is
    // dropped and asked for again after kPartBlockTimeout: a sender writes a block in one go,
    // so a pause inside one is a lost byte (at 300 baud bytes still come every 33 ms), and it
    // costs 300 ms, not the rest of a silence. Between blocks the request ("C" or NAK) is
    // repeated every kRepeatInterval, which also recovers an answer of ours that the sender
    // never got; after kGiveUp the transfer ends.
    static constexpr std::uint16_t kPartBlockTimeout = 300 / TimerInterval::Download;
    static constexpr std::uint16_t kRepeatInterval = 2000 / TimerInterval::Download;
    static constexpr std::uint16_t kGiveUp = 30000 / TimerInterval::Download;
    // The line is quiet when nothing has come for this many byte times (and at least one step):
    // the rest of a damaged block, or a noise burst, is over by then.
    static constexpr unsigned kQuietByteTimes = 4;
    // A purge that never meets a quiet line (a sender that goes on sending) ends after this many
    // bytes, with its NAK: twice the longest block.
    static constexpr std::uint16_t kPurgeLimit = 2 * kLongBlockLength;

    enum class Outcome { GoOn, Ended };

    // quietSteps: the quiet steps in a row that make a quiet line (QuietStepsAt the line's rate).
    ReceiverCore(TransferState& transfer, ReceiveEffects& effects, bool xmodem,
                 std::uint16_t quietSteps = 1)
        : t_(transfer), effects_(effects), xmodem_(xmodem),
          quietSteps_(quietSteps > 0 ? quietSteps : 1) {}

    // The quiet steps that make kQuietByteTimes at baud bits per second (10 bits a byte).
    static std::uint16_t QuietStepsAt(std::uint32_t baud);

    // Bytes that arrived, in order. Every whole block among them is taken; a part block waits
    // for the rest. After a rejection the rest of bytes is thrown away with the line's, and so
    // is what comes until the line is quiet (Quiet), when the NAK goes.
    Outcome Receive(const std::uint8_t* bytes, std::size_t count);
    // A step in which nothing arrived. Once the line is quiet, a refused block gets its NAK
    // and an EOT that came last counts.
    Outcome Quiet();
    // The user gave the Abort command.
    Outcome Stop();

private:
    Outcome TakeByte(std::uint8_t byte);
    Outcome CheckBlockStart();
    Outcome Purge(std::uint8_t byte);
    void EndPurge();
    Outcome Eot();
    Outcome EndOfFile();
    Outcome TakeBlock();
    Outcome TakeHeaderBlock();
    Outcome TakeDataBlock();
    void Reject();
    void RepeatRequest();
    Outcome Abort(const std::string& message, bool discardInput);
    Outcome FileFailed(const char* operation);

    TransferState& t_;
    ReceiveEffects& effects_;
    bool xmodem_;
    std::uint16_t quietSteps_;
    bool discarded_ = false; // the input was thrown away: the rest of this call's bytes too
};
