// Opening the port with the line settings, the open-failure messages, and the Port command.
#include "common/MenuIds.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/LinkWindow.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// The line settings as a user picks them; turned into the records' flags by Select.
struct LineChoice {
    // Select knows ports 1 to 4; a number outside 2 to 4 ends up as COM1.
    int port = 1;
    // A rate that has no case in Select sets the 38400 flag, so a mistyped rate does not fail but
    // opens at 38400.
    unsigned baud = 2400;
    // N, E, O, M or S for none, even, odd, mark and space; another letter counts as none.
    char parity = 'N';
    // 7 sets the seven-bit flag; any other value is taken as 8.
    int dataBits = 8;
    int stopBits = 1; // 15 for one and a half
    // X is XON/XOFF, C is CTS/RTS and D is DSR/DTR; another letter means no flow control.
    char flow = 'N';
};

// Sets exactly one flag in each group: port, baud, parity, data bits, stop bits and flow. The
// window reads the record when it opens the port, so a test calls this before SetUpWindow,
// OpenPort or CmPort; a port already open keeps its old settings until then.
void Select(const LineChoice& choice, CommSettings& comm) {
    // The flags are separate members and the tests reuse one record, so without this reset the
    // flag of an earlier choice would stay set beside the new one.
    comm = CommSettings{};
    (choice.port == 2   ? comm.Port2
     : choice.port == 3 ? comm.Port3
     : choice.port == 4 ? comm.Port4
                        : comm.Port1) = 1;
    switch (choice.baud) {
    case 300: comm.Baud300 = 1; break;
    case 1200: comm.Baud1200 = 1; break;
    case 2400: comm.Baud2400 = 1; break;
    case 4800: comm.Baud4800 = 1; break;
    case 9600: comm.Baud9600 = 1; break;
    case 19200: comm.Baud19200 = 1; break;
    case 57600: comm.Baud57600 = 1; break;
    case 115200: comm.Baud115200 = 1; break;
    case 230400: comm.Baud230400 = 1; break;
    case 460800: comm.Baud460800 = 1; break;
    case 921600: comm.Baud921600 = 1; break;
    // Takes 38400, which has no case of its own, along with every rate not listed.
    default: comm.Baud38400 = 1; break;
    }
    switch (choice.parity) {
    case 'E': comm.ParityEven = 1; break;
    case 'O': comm.ParityOdd = 1; break;
    case 'M': comm.ParityMark = 1; break;
    case 'S': comm.ParitySpace = 1; break;
    default: comm.ParityNone = 1; break;
    }
    (choice.dataBits == 7 ? comm.DataBits7 : comm.DataBits8) = 1;
    (choice.stopBits == 15  ? comm.StopBits15
     : choice.stopBits == 2 ? comm.StopBits2
                            : comm.StopBits1) = 1;
    switch (choice.flow) {
    case 'X': comm.FlowXonXoff = 1; break;
    case 'C': comm.FlowCtsRts = 1; break;
    case 'D': comm.FlowDsrDtr = 1; break;
    default: comm.FlowNone = 1; break;
    }
}

// A DCB as text, so that a mismatch shows which field differs.
std::string Describe(const DCB& dcb) {
    // Only the fields listed here are compared by the tests; a difference in another DCB field
    // goes unnoticed until it is added.
    return "Id=" + std::to_string(dcb.Id) + " Baud=" + std::to_string(dcb.BaudRate) +
           " Bits=" + std::to_string(dcb.ByteSize) + " Parity=" + std::to_string(dcb.Parity) +
           " Stop=" + std::to_string(dcb.StopBits) + " OutX=" + std::to_string(dcb.fOutX) +
           " InX=" + std::to_string(dcb.fInX) + " Cts=" + std::to_string(dcb.fOutxCtsFlow) +
           " Rts=" + std::to_string(dcb.fRtsflow) + " Dsr=" + std::to_string(dcb.fOutxDsrFlow) +
           " Dtr=" + std::to_string(dcb.fDtrflow);
}

// What the driver reports before the program changes anything: nothing like what it asks for,
// and every flow-control flag set.
DCB DriverDefaults() {
    DCB dcb;
    // No row of the settings test asks for 110 baud or 5 data bits, so a value the program forgot
    // to set shows as a mismatch.
    dcb.BaudRate = 110;
    dcb.ByteSize = 5;
    dcb.Parity = SPACEPARITY;
    dcb.StopBits = TWOSTOPBITS;
    // With all six set, a row without flow control passes only if the program clears them, and a
    // row with one pair only if it clears the other four.
    dcb.fOutX = dcb.fInX = dcb.fOutxCtsFlow = dcb.fRtsflow = dcb.fOutxDsrFlow = dcb.fDtrflow = true;
    return dcb;
}

// The link window on the fake host, not yet set up.
class SerialLinkTest : public LinkWindowTest {
protected:
    SerialLinkTest() {
        // COM1 at 2400 baud, 8 data bits, no parity, one stop bit and no flow control, unless a
        // test selects something else before the window is set up.
        Select({}, records.Settings.Comm);
        host.Attach(&window);
    }
    // Setting up the window opens the port, so a scripted open result or a driver state meant for
    // that first open must be given before this call. The log is cleared afterwards, and counts in
    // a test start from here.
    void SetUpWindow() {
        window.SetupWindow();
        host.ClearCalls();
    }
    // The cursor shapes in the order they were set, so that a test can check both that the
    // hourglass came and that the arrow followed it.
    std::vector<int> CursorsSet() const {
        std::vector<int> cursors;
        for (const HostCall& call : host.CallsOf(HostCall::Kind::SetCursor))
            cursors.push_back(call.a);
        return cursors;
    }
    // Index in the log of the first call of kind, or -1.
    int FirstIndexOf(HostCall::Kind kind) const {
        // Positions count from the last ClearCalls, so 0 means that nothing else was logged before
        // it.
        for (std::size_t i = 0; i < host.Calls().size(); ++i)
            if (host.Calls()[i].kind == kind) return int(i);
        return -1;
    }
};

// The host log keeps the cursor as a plain integer, hence the casts for comparing with CursorsSet.
const int kWait = int(WindowClass::Cursor::Wait);
const int kArrow = int(WindowClass::Cursor::Arrow);

TEST_F(SerialLinkTest, EachSettingReachesItsDcbFieldAndNothingElseChanges) {
    // Each row changes one group from the defaults (2400 baud, no parity, 8 data bits, one stop
    // bit, no flow control) and gives the DCB values expected; pair names the flow flags set.
    struct Row {
        LineChoice choice;
        std::uint32_t baud;
        // These are DCB codes, not the user's letters and counts: parity 0 to 4 is none, odd,
        // even, mark, space; stop bits 0, 1, 2 mean one, one and a half, two.
        std::uint8_t parity, byteSize, stopBits;
        char pair;
    };
    // A row names just the field it changes and the rest keep LineChoice's defaults: {.parity =
    // 'E'} is still 2400 baud with 8 data bits and one stop bit, and expects parity code 2.
    const Row rows[] = {
        {{.baud = 300}, 300, 0, 8, 0, 'N'},       {{.baud = 1200}, 1200, 0, 8, 0, 'N'},
        {{.baud = 2400}, 2400, 0, 8, 0, 'N'},     {{.baud = 4800}, 4800, 0, 8, 0, 'N'},
        {{.baud = 9600}, 9600, 0, 8, 0, 'N'},     {{.baud = 19200}, 19200, 0, 8, 0, 'N'},
        {{.baud = 38400}, 38400, 0, 8, 0, 'N'},   {{.parity = 'N'}, 2400, 0, 8, 0, 'N'},
        {{.parity = 'E'}, 2400, 2, 8, 0, 'N'},    {{.parity = 'O'}, 2400, 1, 8, 0, 'N'},
        {{.parity = 'M'}, 2400, 3, 8, 0, 'N'},    {{.parity = 'S'}, 2400, 4, 8, 0, 'N'},
        {{.dataBits = 7}, 2400, 0, 7, 0, 'N'},    {{.dataBits = 8}, 2400, 0, 8, 0, 'N'},
        {{.stopBits = 1}, 2400, 0, 8, 0, 'N'},    {{.stopBits = 15}, 2400, 0, 8, 1, 'N'},
        {{.stopBits = 2}, 2400, 0, 8, 2, 'N'},    {{.flow = 'N'}, 2400, 0, 8, 0, 'N'},
        {{.flow = 'X'}, 2400, 0, 8, 0, 'X'},      {{.flow = 'C'}, 2400, 0, 8, 0, 'C'},
        {{.flow = 'D'}, 2400, 0, 8, 0, 'D'},      {{.baud = 57600}, 57600, 0, 8, 0, 'N'},
        {{.baud = 115200}, 115200, 0, 8, 0, 'N'}, {{.baud = 230400}, 230400, 0, 8, 0, 'N'},
        {{.baud = 460800}, 460800, 0, 8, 0, 'N'}, {{.baud = 921600}, 921600, 0, 8, 0, 'N'},
    };
    line.SetInitialState(DriverDefaults());
    SetUpWindow();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const Row& row = rows[i];
        Select(row.choice, records.Settings.Comm);
        // The count runs on over all rows, so it is taken afresh here; one more afterwards means
        // the state was set once for this open.
        const int setsBefore = line.Calls().setCommState;
        window.OpenPort(); // closes the port and opens it again, as after the settings dialog
        ASSERT_EQ(state.PortId, 0);
        EXPECT_EQ(line.Calls().setCommState, setsBefore + 1);

        DCB expected = DriverDefaults();
        expected.Id = 0;
        expected.BaudRate = row.baud;
        expected.Parity = row.parity;
        expected.ByteSize = row.byteSize;
        expected.StopBits = row.stopBits;
        // The flow flags go in pairs, one for each direction. For 'C' this gives fOutxCtsFlow and
        // fRtsflow true and the other four false.
        expected.fOutX = expected.fInX = row.pair == 'X';
        expected.fOutxCtsFlow = expected.fRtsflow = row.pair == 'C';
        expected.fOutxDsrFlow = expected.fDtrflow = row.pair == 'D';
        EXPECT_EQ(Describe(line.LastSetState()), Describe(expected));
        EXPECT_EQ(Describe(window.Link.Dcb), Describe(expected)) << "the one DCB keeps it";
    }
}

TEST_F(SerialLinkTest, ThePortSettingNamesTheDeviceOpened) {
    SetUpWindow();
    for (int port = 1; port <= 4; ++port) {
        SCOPED_TRACE(port);
        // COM1 is already open from SetUpWindow, so the first pass has a port to close just like
        // the later ones.
        const int closesBefore = line.Calls().closeComm;
        Select({.port = port}, records.Settings.Comm);
        window.OpenPort();
        EXPECT_EQ(std::string(window.Link.DeviceName), "COM" + std::to_string(port));
        EXPECT_EQ(state.PortId, port - 1) << "the line gives COMn the id n-1";
        EXPECT_EQ(line.OpenId(), port - 1);
        EXPECT_EQ(line.Calls().closeComm, closesBefore + 1) << "the old port closed first";
        EXPECT_EQ(host.MenuText(MenuId::Port), "&Port [on]");
    }
}

TEST_F(SerialLinkTest, AFailedOpenSaysWhyAndLeavesNoPort) {
    struct Row {
        int port;
        // A negative result of the open is the failure code. The row with -32768, the lowest
        // 16-bit value, checks that the code reaches the message and PortId unchanged.
        std::int16_t code;
        const char* text;
    };
    const Row rows[] = {
        {1, IE_HARDWARE, "Hardware not present: COM1 (/dev/ttyUSB0)"},
        {1, IE_MEMORY, "Unable to allocate queues: COM1 (/dev/ttyUSB0)"},
        {1, IE_OPEN, "Device already open: COM1 (/dev/ttyUSB0)"},
        {1, -12, "OpenComm error = -12: COM1 (/dev/ttyUSB0)"},
        {2, IE_OPEN, "Device already open: COM2 (/dev/ttyUSB0)"},
        {4, -32768, "OpenComm error = -32768: COM4 (/dev/ttyUSB0)"},
    };
    // The first open must fail: with a port open, the Port command in the first row would close it
    // instead of trying to open one.
    line.ScriptOpenResult("COM1", IE_OPEN);
    SetUpWindow(); // fails; each row below is another try with the Port command
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Select({.port = row.port}, records.Settings.Comm);
        // All four names are scripted, and just the chosen one fails. In the COM2 row COM1, COM3
        // and COM4 would open with ids 0, 2 and 3, so trying the wrong device shows as a missing
        // message.
        for (int port = 1; port <= 4; ++port)
            line.ScriptOpenResult(("COM" + std::to_string(port)).c_str(),
                                  port == row.port ? row.code : std::int16_t(port - 1));
        host.ClearCalls();
        // The command toggles on the sign of PortId. A failed open leaves it negative, so the next
        // row's command opens again rather than closes.
        window.CmPort();

        const auto boxes = host.CallsOf(HostCall::Kind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, row.text);
        EXPECT_EQ(boxes[0].caption, "KVTW 1.01");
        EXPECT_EQ(unsigned(boxes[0].a), MB_OK) << "OK button, no icon";
        // PortId keeps the failure code itself, so code that asks whether a port is open must test
        // for a negative value, not for -1.
        EXPECT_EQ(state.PortId, row.code);
        EXPECT_EQ(host.MenuText(MenuId::Port), "&Port [off]");
        EXPECT_GE(host.CountOf(HostCall::Kind::DrawMenuBar), 1u);
        EXPECT_FALSE(host.Caret().exists);
        EXPECT_EQ(CursorsSet(), (std::vector<int>{kWait, kArrow}));
        EXPECT_EQ(host.Calls().back().kind, HostCall::Kind::MessageBox)
            << "the cursor is back before the box shows";
    }
}

TEST_F(SerialLinkTest, AFailedOpenOfAnotherPortClosesTheOneOpen) {
    SetUpWindow();
    ASSERT_EQ(state.PortId, 0);
    Select({.port = 3}, records.Settings.Comm);
    line.ScriptOpenResult("COM3", IE_HARDWARE);
    // The old port is closed before the new one is tried, so when COM3 fails there is no going
    // back to COM1.
    window.OpenPort();
    EXPECT_EQ(line.OpenId(), -1);
    EXPECT_EQ(state.PortId, IE_HARDWARE);
    EXPECT_EQ(host.MenuText(MenuId::Port), "&Port [off]");
}

TEST_F(SerialLinkTest, ASuccessfulOpenShowsTheCaretAtTheCursorAndNoMessage) {
    // Starts without a port, so that the Port command below is the one that opens it.
    line.ScriptOpenResult("COM1", IE_OPEN);
    SetUpWindow();
    window.GotoXY(5, 6);
    // Removes any caret there may be; the one found after the command was then made by the open.
    host.DestroyCaret();
    line.ScriptOpenResult("COM1", 0);
    host.ClearCalls();
    window.CmPort();

    EXPECT_EQ(state.PortId, 0);
    EXPECT_TRUE(host.Caret().visible);
    EXPECT_EQ(host.Caret().x, 5 * 8);
    // Row 6 starts at pixel 96 in cells 16 high, and the caret sits 12 pixels down in its cell, at
    // 108.
    EXPECT_EQ(host.Caret().y, 6 * 16 + 12);
    EXPECT_EQ(window.CurX, 5);
    EXPECT_EQ(host.MenuText(MenuId::Port), "&Port [on]");
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
    EXPECT_EQ(CursorsSet(), (std::vector<int>{kWait, kArrow}));
    EXPECT_EQ(FirstIndexOf(HostCall::Kind::SetCursor), 0) << "the hourglass comes first";
    EXPECT_EQ(host.Calls().back().kind, HostCall::Kind::SetCursor) << "and goes last";
}

TEST_F(SerialLinkTest, PortCommandClosesThenReopensWithTheCurrentSettings) {
    SetUpWindow();
    ASSERT_EQ(state.PortId, 0);
    // A dialing in progress and its timer survive both the close and the open.
    window.StartDialing(IDOK);
    ASSERT_TRUE(state.Dialing);

    window.CmPort();
    // A port closed on request leaves -1, unlike a failed open, which leaves its code.
    EXPECT_EQ(state.PortId, -1);
    EXPECT_EQ(line.OpenId(), -1);
    EXPECT_FALSE(host.Caret().exists);
    EXPECT_EQ(host.MenuText(MenuId::Port), "&Port [off]");
    EXPECT_EQ(host.CountOf(HostCall::Kind::DrawMenuBar), 1u);
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u) << "no question is asked";
    EXPECT_TRUE(state.Dialing);
    EXPECT_TRUE(host.TimerSet(TimerId::Redial));

    // Changed while the port is closed: the reopening has to read the record anew, so COM2 with id
    // 1 is opened and not the earlier COM1.
    Select({.port = 2, .baud = 19200, .flow = 'C'}, records.Settings.Comm);
    window.CmPort();
    EXPECT_EQ(state.PortId, 1);
    EXPECT_EQ(std::string(window.Link.DeviceName), "COM2");
    EXPECT_EQ(line.LastSetState().BaudRate, 19200u);
    EXPECT_TRUE(line.LastSetState().fRtsflow);
    EXPECT_EQ(host.MenuText(MenuId::Port), "&Port [on]");
    EXPECT_TRUE(host.Caret().visible);
    EXPECT_TRUE(state.Dialing);
    EXPECT_TRUE(host.TimerSet(TimerId::ReceivePoll));
    EXPECT_TRUE(host.TimerSet(TimerId::Redial));
    EXPECT_EQ(line.TakeSent(), "") << "opening sends no initialisation string";
}

TEST_F(SerialLinkTest, PortCommandAfterAFailedOpenTriesAgain) {
    line.ScriptOpenResult("COM1", IE_OPEN);
    SetUpWindow();
    ASSERT_EQ(state.PortId, IE_OPEN);
    // Taken after the set-up, whose own failed open would otherwise be counted.
    const int opensBefore = line.Calls().openComm;
    const int closesBefore = line.Calls().closeComm;
    window.CmPort(); // still held: a second message
    EXPECT_EQ(line.Calls().openComm, opensBefore + 1);
    EXPECT_EQ(line.Calls().closeComm, closesBefore) << "nothing was open to close";
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 1u);

    line.ScriptOpenResult("COM1", 0);
    window.CmPort();
    EXPECT_EQ(state.PortId, 0);
    EXPECT_EQ(host.MenuText(MenuId::Port), "&Port [on]");
}
// A port whose device goes away (a USB adapter pulled) is closed and said to be lost; it is
// tried again once a second with the same settings and, when it is back, said so for a few
// seconds. What it still held when it failed is shown first.
TEST_F(SerialLinkTest, ALostPortIsClosedAndOpenedAgainWhenItsDeviceReturns) {
    // Not the default rate, so that the check after the return can tell the kept settings from
    // fresh defaults.
    Select({.baud = 115200}, records.Settings.Comm);
    SetUpWindow();
    ASSERT_EQ(state.PortId, 0);
    host.ClearCalls();
    line.PeerSend("last words");
    line.SetDeviceFailed(true);
    // The first tick still delivers the bytes queued before the failure; the loss is acted on at
    // the second.
    host.Advance(50);
    EXPECT_EQ(Text(0), "last words");
    host.Advance(50);
    EXPECT_EQ(state.PortId, -1);
    EXPECT_EQ(line.OpenId(), -1) << "closed";
    EXPECT_EQ(host.WindowText(), "KVTW 1.01 - COM1 lost: /dev/ttyUSB0: unplugged");
    EXPECT_EQ(host.MenuText(MenuId::Port), "&Port [off]");
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u) << "no box to close";

    // While the device is away the retries fail silently, unlike an open the user asks for, which
    // shows a box.
    line.ScriptOpenResult("COM1", IE_HARDWARE); // not back yet
    const int opensBefore = line.Calls().openComm;
    host.Advance(3000);
    EXPECT_EQ(line.Calls().openComm, opensBefore + 3) << "once a second";
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);

    line.ScriptOpenResult("COM1", 0);
    host.Advance(1000);
    EXPECT_EQ(state.PortId, 0);
    EXPECT_EQ(line.LastSetState().BaudRate, 115200u) << "the same settings";
    EXPECT_EQ(host.WindowText(), "KVTW 1.01 - COM1 back: /dev/ttyUSB0");
    EXPECT_EQ(host.MenuText(MenuId::Port), "&Port [on]");
    line.PeerSend("again");
    host.Advance(50);
    // Losing and reopening the port neither clears the screen nor moves the cursor: the new bytes
    // follow the old ones on row 0.
    EXPECT_EQ(Text(0), "last wordsagain");
    // The note's time began at the reopening, 50 ms before this, so advancing by the full span
    // takes it past its end.
    host.Advance(SerialLink::kBackShownMs);
    EXPECT_EQ(host.WindowText(), "KVTW 1.01");
}

// The Port command while a port is lost: the user decides, and it is no longer awaited.
TEST_F(SerialLinkTest, ThePortCommandEndsTheWaitForALostPort) {
    SetUpWindow();
    line.SetDeviceFailed(true);
    // Nothing was waiting to be read here, so one tick is enough to find the loss.
    host.Advance(50);
    ASSERT_EQ(state.PortId, -1);
    line.ScriptOpenResult("COM1", IE_HARDWARE);
    window.CmPort();
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 1u) << "an open the user asked for";
    EXPECT_EQ(host.WindowText(), "KVTW 1.01");
    // The device could be opened again from here on, so a wait still running would try it within
    // these three seconds and raise the count.
    line.ScriptOpenResult("COM1", 0);
    const int opensBefore = line.Calls().openComm;
    host.Advance(3000);
    EXPECT_EQ(line.Calls().openComm, opensBefore);
    // Still the code from the user's failed command, which shows that no later attempt has touched
    // it.
    EXPECT_EQ(state.PortId, IE_HARDWARE);
}
} // namespace
