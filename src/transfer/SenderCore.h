#pragma once
#include "transfer/TransferState.h"
#include <cstddef>
#include <cstdint>
#include <string>

// What the sending side of a transfer does outside its protocol: to the line, the file being
// sent and the window. The sender's adapter carries it out on the port, the disk and the host;
// a test or a fuzzer records it.
class SendEffects {
public:
    virtual void Send(const std::uint8_t* bytes, int count) = 0;
    virtual void Beep() = 0;
    // The file's length in bytes, or -1 on failure.
    virtual long long FileLength() = 0;
    // Reads up to count bytes of the file; the number read (0 at its end), or -1 on failure.
    virtual long ReadFile(std::uint8_t* bytes, std::size_t count) = 0;
    virtual bool CloseFile() = 0;
    // The next file of a batch (the first of UploadQueue, taken off it) opened for reading as
    // the file being sent, with FileName, TotalBytes and the caption its own; false when it
    // will not open.
    virtual bool OpenNextFile() { return false; }
    // The caption with the bytes acknowledged so far.
    virtual void ShowProgress() = 0;
    // The upload is over: back to the terminal, then message, if any, in a message box.
    virtual void Finish(const std::string& message) = 0;
    // The upload ends as an abort: the file closed, CAN CAN, back to the terminal, message.
    virtual void Abort(const std::string& message) = 0;
    // A file operation failed: an abort whose message names the file and the system's reason.
    virtual void FileFailed(const char* operation) = 0;
    // Bytes written that the line has not yet taken (0 when not known).
    virtual std::uint32_t QueuedOutput() { return 0; }

protected:
    ~SendEffects() = default;
};

// The sending protocol: one file with XMODEM or YMODEM in 1024-byte blocks (STX), CRC-16;
// YMODEM adds the header block before and the empty header block after. A block goes out only
// in answer to the receiver. It does no I/O: it is given the receiver's answers and the steps
// in which none came, keeps its state in TransferState and says what to do through SendEffects.
class SenderCore {
public:
    static constexpr std::uint16_t kDataFieldSize = kLongBlockLength - kBlockOverhead;

    enum class Outcome { GoOn, Ended };

    SenderCore(TransferState& transfer, SendEffects& effects, bool xmodem)
        : t_(transfer), effects_(effects), xmodem_(xmodem) {}

    // One step with the receiver's answers that came since the last (none: a quiet step).
    Outcome Step(const std::uint8_t* bytes, std::size_t count);
    // The user gave the Abort command.
    Outcome Stop();

private:
    bool Steps(const std::uint8_t* bytes, std::size_t count);
    bool PrepareBlock();
    // A block is being prepared: nothing of it has been sent yet.
    void StartNewBlock();
    bool PrepareHeaderBlock();
    bool PrepareDataBlock();
    bool SendPreparedBlock();
    bool SendAgain();
    bool ShrinkBlocks();
    bool EndOfFile();
    bool ActOn(std::uint8_t byte);
    bool OnAck();
    bool OnNak();
    // A step in which nothing came from the receiver.
    bool OnQuiet();
    // Ends the upload as an abort whose message gives reason after "TRANSFER ABORT: ".
    bool Abort(const std::string& reason);
    bool FileFailed(const char* operation);
    void SendByte(std::uint8_t byte) { effects_.Send(&byte, 1); }

    TransferState& t_;
    SendEffects& effects_;
    bool xmodem_;
    // The prepared block went out in this step: further requests read in the same step were
    // sent before the receiver saw it, and are answered by that one send.
    bool sentThisStep_ = false;
};
