#pragma once
#include "common/TermState.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/LineReplies.h"
#include "support/ScreenText.h"
#include "terminal/AnsiWindow.h"
#include <gtest/gtest.h>
#include <string>

// A terminal window on the fake host and the in-memory line, set up as at window creation: font
// measured, screen reset, port open (so replies reach the line, as the main window sends them).
class TerminalFixture : public ::testing::Test {
protected:
    TerminalFixture() : window(host, replies, maps) {
        host.Attach(&window);
        window.ResetTerminal();
        state.PortId = line.OpenComm("COM1", 2048, 1024);
        host.UpdateWindow(); // the first paint, as the window system sends it
        host.ClearCalls();
    }

    void Feed(std::string_view bytes) {
        window.AnsiBuf(std::uint16_t(bytes.size()),
                       reinterpret_cast<const std::uint8_t*>(bytes.data()));
    }
    void Write(std::string_view bytes) {
        window.WriteBuf(std::int16_t(bytes.size()),
                        reinterpret_cast<const std::uint8_t*>(bytes.data()));
    }
    // Row r of the screen, 80 characters.
    std::string Row(int r) const { return ScreenRow(window, r); }
    // The text of row r without trailing blanks.
    std::string Text(int r) const { return ScreenText(window, r); }
    int Attr(int column, int row) const { return window.ScreenAttrs[row][column]; }
    void FillScreen(char c) {
        for (int r = 0; r < kScreenRows; ++r)
            for (int col = 0; col < kScreenColumns; ++col)
                window.ScreenChars[r][col] = c;
    }

    FakeHost host{FakeHost::TestFont()};
    MemoryLine line;
    TermState state;
    LineReplies replies{line, state.PortId};
    MapScreens maps;
    TAnsiWindow window;
};

inline std::string Esc(std::string_view rest) {
    return "\x1b" + std::string(rest);
}
