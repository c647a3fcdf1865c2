#pragma once
// The transfer's components on a bare window, wired as the main window wires them but without
// it: transfer control, the receiver (timer 3) and the sender (timer 4), with COM1 opened and
// closed directly on the line.
#include "common/Caption.h"
#include "common/MenuIds.h"
#include "common/TermState.h"
#include "common/Timers.h"
#include "platform/Window.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/WindowTest.h"
#include "transfer/Receiver.h"
#include "transfer/Sender.h"
#include "transfer/TransferControl.h"
#include "transfer/TransferOwner.h"
#include "transfer/TransferState.h"

// What the transfer reads and writes of the program's records.
struct TransferRecords {
    TermState State;
};

class TransferWindow : public TWindow, public TransferOwner {
public:
    TransferWindow(Host& host, CommDriver& comm, TransferRecords& records)
        : TWindow(host), Download(*this, host, comm, records.State, Transfer),
          Upload(*this, host, comm, records.State, Transfer),
          Transfers(*this, host, comm, records.State, Transfer), comm_(comm),
          state_(records.State) {}

    // COM1 open, the receive poll's timer set (it has nothing to do here).
    void SetupWindow() override {
        CmPort();
        host_.SetTimer(TimerId::ReceivePoll, TimerInterval::ReceivePoll);
    }
    void WMTimer(unsigned id) override {
        if (id == TimerId::Download) Download.DownloadStep();
        if (id == TimerId::Upload) Upload.UploadStep();
    }
    void EndTransfer() override { Transfers.EndTransfer(); }
    void PrepareLineForTransfer() override { ++LinePreparations; }
    bool RecentLastByte(std::uint8_t& byte) override {
        byte = LastByte;
        return LastByteRecent;
    }

    // Closes COM1 when it is open, opens it otherwise.
    void CmPort() {
        if (state_.PortId >= 0) {
            comm_.CloseComm(state_.PortId);
            state_.PortId = -1;
        } else {
            state_.PortId = comm_.OpenComm("COM1", 2048, 1024);
        }
    }
    void CmAbort() { Transfers.CmAbort(); }
    void CmDownload() { Transfers.CmDownload(); }
    void CmUpload() { Transfers.CmUpload(); }
    void CmXmodem() { Transfers.CmXmodem(); }
    void CmYmodem() { Transfers.CmYmodem(); }

    TransferState Transfer;
    Receiver Download;
    Sender Upload;
    TransferControl Transfers;
    int LinePreparations = 0; // how often a transfer start asked for the line to be prepared
    // What the terminal received last before the transfer, as the receive poll reports it.
    std::uint8_t LastByte = 0;
    bool LastByteRecent = false;

private:
    CommDriver& comm_;
    TermState& state_;
};

// The caption after a transfer: the program's, with what the transfer did after it when it ended
// as it should ("KVTW 1.01 - Received x.bin, 1 280 bytes in 0.1 s").
inline void ExpectEndCaption(const FakeHost& host, const TransferState& transfer) {
    if (!transfer.Completed || transfer.DoneFiles.empty()) {
        EXPECT_EQ(host.WindowText(), kProgramCaption);
        return;
    }
    const std::string said =
        std::string(kProgramCaption) + (transfer.Receiving ? " - Received " : " - Sent ");
    EXPECT_EQ(host.WindowText().substr(0, said.size()), said) << host.WindowText();
    EXPECT_NE(host.WindowText().find(" bytes in "), std::string::npos) << host.WindowText();
}

// The transfer has ended and the window is back at the terminal: caption, menu, the receive
// poll running, the transfer's step timer (stepTimer) gone and its file closed.
inline void ExpectTransferEnded(const FakeHost& host, const TermState& state,
                                const TransferState& transfer, unsigned stepTimer) {
    EXPECT_FALSE(state.TransferActive);
    ExpectEndCaption(host, transfer);
    EXPECT_EQ(host.MenuEnabled(MenuId::Download), true);
    EXPECT_EQ(host.MenuEnabled(MenuId::Upload), true);
    EXPECT_TRUE(host.TimerSet(TimerId::ReceivePoll));
    EXPECT_FALSE(host.TimerSet(stepTimer));
    EXPECT_FALSE(transfer.TransferFile.IsOpen());
}

// The transfer window on the fake host and the in-memory line.
class TransferWindowTest : public WindowTest<TransferWindow, TransferRecords> {
protected:
    void ExpectTransferEnded(unsigned stepTimer) {
        ::ExpectTransferEnded(host, state, window.Transfer, stepTimer);
    }
};
