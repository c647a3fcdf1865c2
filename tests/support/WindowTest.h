#pragma once
#include "common/TermState.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/HostMessages.h"
#include "support/ScreenText.h"
#include "support/TempDir.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A window of type Window made over records (which hold a TermState State) on the fake host and
// the in-memory line, in a temporary directory files. The window is neither attached nor set
// up here: each test does that itself, some after changing settings first.
template <class Window, class Records> class WindowTest : public ::testing::Test {
protected:
    WindowTest() : window(host, line, records) {}

    void StartWindow() {
        host.Attach(&window);
        window.SetupWindow();
    }
    // Switches the port with the window's Port command.
    void ClosePort() {
        if (state.PortId >= 0) window.CmPort();
    }
    void OpenPort() {
        if (state.PortId < 0) window.CmPort();
    }
    // The texts of the message boxes shown, in order.
    std::vector<std::string> Messages() const { return MessageTexts(host); }

    TempDir files;
    FakeHost host{FakeHost::TestFont()};
    MemoryLine line;
    Records records;
    TermState& state = records.State;
    Window window;
};
