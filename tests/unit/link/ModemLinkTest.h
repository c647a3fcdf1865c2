#pragma once
// The link set up against a modem on COM1, for the receive poll's and the dialer's tests.
#include "support/LinkWindow.h"
#include <algorithm>
#include <string>
#include <vector>

// The link window set up on the fake host with COM1 open; directory entry n has the number
// "nnn", the modem strings are the usual ones, and no entry is selected.
class ModemLinkTest : public LinkWindowTest {
protected:
    ModemLinkTest() {
        UseModemOnCom1();
        StartWindow();
        host.ClearCalls();
    }

    void SelectOnly(std::vector<int> entries) {
        for (int i = 0; i < kDirectoryEntries; ++i)
            records.Settings.Directory.Selected[i] =
                std::find(entries.begin(), entries.end(), i + 1) != entries.end();
    }
    std::string Dial(int entry) { return "ATDT" + std::string(3, char('0' + entry)) + "\r"; }
    // The peer sends bytes and one poll tick passes.
    void Receive(std::string_view bytes) {
        line.PeerSend(bytes);
        host.Advance(ReceivePoller::kPollIntervalMs);
    }
    int NonBlankCells() const {
        int count = 0;
        for (int r = 0; r < kScreenRows; ++r)
            for (int c = 0; c < kScreenColumns; ++c)
                count += window.ScreenChars[r][c] != ' ';
        return count;
    }
    std::size_t TimerSets(unsigned id) const {
        std::size_t count = 0;
        for (const HostCall& call : host.CallsOf(HostCall::Kind::SetTimer))
            count += unsigned(call.a) == id;
        return count;
    }
};
