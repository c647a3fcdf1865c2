#pragma once
// The link's components on a bare terminal window, wired as the main window wires them but
// without it: the serial link, the dialer, the receive poll and the key and mouse output. Timer
// 1 polls, timer 2 redials; typed keys and clicks go to the output.
#include "common/SettingsRecords.h"
#include "common/TermState.h"
#include "common/Timers.h"
#include "link/CaretOwner.h"
#include "link/Dialer.h"
#include "link/KeyMouseOutput.h"
#include "link/ReceivePoll.h"
#include "link/SerialLink.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/ModemSettings.h"
#include "support/ScreenText.h"
#include "support/WindowTest.h"
#include "terminal/AnsiWindow.h"
#include "terminal/MapScreens.h"
#include "terminal/TerminalInput.h"

// What the link reads and writes of the program's records.
struct LinkRecords {
    TermState State;
    SettingsRecords Settings{};
    MapScreens Maps;
};

class LinkWindow : public TAnsiWindow, public ReplySink, public CaretOwner, public TerminalInput {
public:
    LinkWindow(Host& host, CommDriver& comm, LinkRecords& records)
        : TAnsiWindow(host, *this, records.Maps),
          Link(*this, host, comm, records.State, records.Settings.Comm),
          Dialing(host, comm, records.State, records.Settings),
          Poller(*this, *this, Dialing, Link, host, comm, records.State),
          Output(*this, Dialing, Link, host, comm, records.State, records.Settings), comm_(comm),
          state_(records.State) {}

    // Terminal reset, port, receive poll.
    void SetupWindow() override {
        ResetTerminal();
        Link.OpenPort();
        host_.SetTimer(TimerId::ReceivePoll, ReceivePoller::kPollIntervalMs);
    }
    void WMTimer(unsigned id) override {
        if (id == TimerId::ReceivePoll) Poller.ReceivePoll();
        if (id == TimerId::Redial) Dialing.RedialStep();
        if (id == TimerId::Paste) Output.PasteStep();
    }
    void WMChar(std::uint8_t character) override { Output.WMChar(character); }
    void WMKeyDown(unsigned virtualKey, unsigned scanCode, bool) override {
        Output.WMKeyDown(virtualKey, scanCode);
    }
    void WMLButtonDown(TPoint point) override { Output.WMLButtonDown(point); }
    void WMRButtonDown(TPoint) override { Output.WMRButtonDown(); }
    void ShowCursorCaret() override { PlaceCaret(); }
    void SendReply(const std::uint8_t* bytes, int count) override {
        comm_.WriteComm(state_.PortId, bytes, count);
    }
    void HostBytes(const std::uint8_t* bytes, int count) override {
        AnsiBuf(std::uint16_t(count), bytes);
    }

    void OpenPort() { Link.OpenPort(); }
    void CmPort() { Link.CmPort(); }
    void StartDialing(int result) { Dialing.StartDialing(result); }
    void SendModemInit() { Dialing.SendModemInit(); }

    SerialLink Link;
    Dialer Dialing;
    ReceivePoller Poller;
    KeyMouseOutput Output;

private:
    CommDriver& comm_;
    TermState& state_;
};

// The link window on the fake host and the in-memory line.
class LinkWindowTest : public WindowTest<LinkWindow, LinkRecords> {
protected:
    // COM1 at 2400 baud, 8N1, no flow control; the usual modem strings; directory entry n has
    // the number "nnn" and none is selected.
    void UseModemOnCom1() { ::UseModemOnCom1(records.Settings); }
    // The text of screen row r without trailing blanks.
    std::string Text(int r) const { return ScreenText(window, r); }
};
