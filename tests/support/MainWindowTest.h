#pragma once
#include "app/TermWindow.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/TempDir.h"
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
