// The real window on the Qt host, dialing the telnet test host on 127.0.0.1 through the virtual
// modem on COM1: the greeting looks on the screen exactly as the same bytes from a serial line.
#include "DialogHelpers.h"
#include "GuiFixture.h"
#include "app/TermWindow.h"
#include "lines/PortRouter.h"
#include "lines/serial/TermiosComm.h"
#include "support/CommTranscript.h"
#include "support/ModemSettings.h"
#include "support/TelnetHostProcess.h"
#include <cstring>
#include <set>

namespace gui {
namespace {
std::string ScreenText(const TTermWindow& window) {
    std::string text;
    for (int r = 0; r < kScreenRows; ++r)
        text.append(reinterpret_cast<const char*>(window.ScreenChars[r]), 80);
    return text;
}

// The window, attached and set up (its port open, the receive poll running), shown on host
// until the bytes bring what: then the picture of its terminal.
QImage ShowUntil(QtHost& host, TTermWindow& window, const std::string& what) {
    host.Show();
    WaitUntil([&] { return host.Window().isVisible(); });
    EXPECT_TRUE(WaitUntil([&] { return ScreenText(window).find(what) != std::string::npos; }))
        << ScreenText(window);
    Settle();
    host.DestroyCaret(); // the caret blinks on its own time
    Settle();
    return host.Terminal().grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(VirtualModemGui, TheGreetingLooksAsFromASerialLine) {
    TempDir files, hostFiles;
    TelnetHostProcess telnetHost(KVTW_TELNET_HOST, hostFiles.Path());
    ASSERT_NE(telnetHost.Port(), 0) << "the test host did not start";
    QtHost host{FakeHost::TestFont(), MainMenu()};

    TermiosComm serial;
    PortRouter router(serial, [&] { return host.GetTickCount(); });
    router.SetDevicePath(1, "telnet");
    CommTranscript transcript(router);
    ProgramRecords records = RecordsWithMapFile(files);
    UseCom1(records.Settings.Comm);
    QImage overTelnet;
    {
        TTermWindow window(host, transcript, records);
        host.Attach(&window);
        window.SetupWindow();
        ASSERT_GE(records.State.PortId, 0);
        for (char c : "ATDT" + telnetHost.Address() + "\r")
            window.WMChar(std::uint8_t(c));
        overTelnet = ShowUntil(host, window, "Command:");
        host.Attach(nullptr);
    }
    ASSERT_NE(transcript.read.find("Welcome to the KVTW telnet test host"), std::string::npos);

    MemoryLine line;
    ProgramRecords serialRecords = RecordsWithMapFile(files);
    UseCom1(serialRecords.Settings.Comm);
    TTermWindow window(host, line, serialRecords);
    host.Attach(&window);
    window.SetupWindow();
    line.PeerSend(transcript.read);
    const QImage overSerial = ShowUntil(host, window, "Command:");
    host.Attach(nullptr);
    host.Window().hide();
    ASSERT_FALSE(overSerial.isNull());
    EXPECT_EQ(overTelnet.size(), overSerial.size());
    EXPECT_TRUE(overTelnet == overSerial) << "the two screens differ in their pixels";
    // The greeting's colours are there: black, grey, bright cyan, yellow, red, green and blue.
    std::set<QRgb> colours;
    for (int y = 0; y < overTelnet.height(); ++y)
        for (int x = 0; x < overTelnet.width(); ++x)
            colours.insert(overTelnet.pixel(x, y));
    EXPECT_GE(colours.size(), 6u);
}
} // namespace
} // namespace gui
