#pragma once
#include "app/TermWindow.h"
#include "common/MenuIds.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/ModemSettings.h"
#include "support/ProgramFiles.h"
#include "support/ScreenText.h"
#include "support/TempDir.h"
#include "support/TransferWindow.h"
#include "support/WindowTest.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The main window on the fake host with a blank map file in its own program directory, so that
// set-up shows no message of its own.
class MainWindowTest : public WindowTest<TTermWindow, ProgramRecords> {
protected:
    MainWindowTest() { records.Paths = MakeProgramDirectory(files.Path()); }
    // COM1 at 2400 baud, 8 data bits, no parity, 1 stop bit, no flow control; the usual modem
    // strings; directory entry n has the number "nnn" and none is selected.
    void UseModemOnCom1() { ::UseModemOnCom1(records.Settings); }
    // The text of screen row r without trailing blanks.
    std::string Text(int r) const { return ScreenText(window, r); }
    // The transfer has ended and the window is back at the terminal.
    void ExpectTransferEnded(unsigned stepTimer) {
        ::ExpectTransferEnded(host, state, window.Transfer, stepTimer);
    }
};
