#pragma once
#include "app/TermWindow.h"
#include "common/MenuIds.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/HostMessages.h"
#include "support/ModemSettings.h"
#include "support/ProgramFiles.h"
#include "support/ScreenText.h"
#include "support/TempDir.h"
#include "support/TransferWindow.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The main window on the fake host with a blank map file in its own program directory, so that
// set-up shows no message of its own. The window is neither attached nor set up here: each test
// does that itself, some after changing settings first.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() : window(host, line, records) {}
    // COM1 at 2400 baud, 8 data bits, no parity, 1 stop bit, no flow control; the usual modem
    // strings; directory entry n has the number "nnn" and none is selected.
    void UseModemOnCom1() { ::UseModemOnCom1(records.Settings); }
    void StartWindow() {
        host.Attach(&window);
        window.SetupWindow();
    }
    // Switches the port with the Port command: set-up opened COM1 on the line.
    void ClosePort() {
        if (state.PortId >= 0) window.CmPort();
    }
    void OpenPort() {
        if (state.PortId < 0) window.CmPort();
    }
    // The text of screen row r without trailing blanks.
    std::string Text(int r) const { return ScreenText(window, r); }
    // The texts of the message boxes shown, in order.
    std::vector<std::string> Messages() const { return MessageTexts(host); }
    // The transfer has ended and the window is back at the terminal.
    void ExpectTransferEnded(unsigned stepTimer) {
        ::ExpectTransferEnded(host, state, window.Transfer, stepTimer);
    }

    TempDir files;
    FakeHost host{FakeHost::TestFont()};
    MemoryLine line;
    ProgramRecords records = RecordsWithMapFile(files);
    TermState& state = records.State;
    TTermWindow window;
};
