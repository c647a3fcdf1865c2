#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Where a transfer ends: every ending, whether the file arrived, was sent or the transfer was
// aborted, goes through EndTransfer, which takes the window back to the terminal.
class TransferEndSink {
public:
    virtual void EndTransfer() = 0;

protected:
    ~TransferEndSink() = default;
};

// What the start of a transfer needs of the window around it, beside its end: the port made fit
// for binary data before the transfer takes it over. The main window implements it.
class TransferOwner : public TransferEndSink {
public:
    virtual void PrepareLineForTransfer() = 0;
    // The last byte the terminal received before the transfer, if it came in the last few
    // seconds: a receiver started before the upload has already sent its first request, and
    // the terminal showed it.
    virtual bool RecentLastByte(std::uint8_t& byte) = 0;
    // A ZMODEM transfer's core begins, its first frame going out: a download, or with
    // uploadPaths an upload of those files. The window holds the ZMODEM cores.
    virtual void StartZmodem(const std::vector<std::string>* uploadPaths) { (void)uploadPaths; }

protected:
    ~TransferOwner() = default;
};
