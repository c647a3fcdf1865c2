#pragma once
#include "app/TermWindow.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/TempDir.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>

// The main window on the fake host with a blank map file in its own program directory, so that
// set-up shows no message of its own. The window is neither attached nor set up here: each test
// does that itself, some after changing settings first.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() : window(host, line, records) {
        files.Write("quv.clr", std::string(28000, '\0'));
        records.Paths.ProgramDirectory = files.Path();
        records.Paths.ProfilePath = files / "kvtw.INI";
    }
    // COM1 at 2400 baud, 8 data bits, no parity, 1 stop bit, no flow control; the usual modem
    // strings; directory entry n has the number "nnn" and none is selected.
    void UseModemOnCom1() {
        SettingsRecords& settings = records.Settings;
        settings.Comm.Port1 = settings.Comm.Baud2400 = settings.Comm.ParityNone = 1;
        settings.Comm.DataBits8 = settings.Comm.StopBits1 = settings.Comm.FlowNone = 1;
        std::strcpy(settings.Modem.InitString, "ATQ0V1X3|");
        std::strcpy(settings.Modem.DialPrefix, "ATDT");
        std::strcpy(settings.Modem.DialSuffix, "|");
        for (int i = 0; i < kDirectoryEntries; ++i)
            std::memset(settings.Directory.PhoneNumber[i], '1' + i, 3);
    }
    void StartWindow() {
        host.Attach(&window);
        window.SetupWindow();
    }

    TempDir files;
    FakeHost host{FakeHost::TestFont()};
    MemoryLine line;
    ProgramRecords records;
    TermState& state = records.State;
    TTermWindow window;
};
