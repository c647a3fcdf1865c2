// The virtual modem on COM1 (COM1=telnet), through the program's comm driver, against the
// telnet test host on 127.0.0.1: dialing from the directory with the round robin, the greeting
// on the screen, YMODEM both ways through telnet (lrzsz behind the host), XMODEM and YMODEM
// both ways with every byte value, the host closing, and a plain TCP host. The program runs on
// the fake host; its clock is advanced while the test host works in real time. Every
// connection goes to this machine's loopback address.
#include "app/TermApp.h"
#include "common/MenuIds.h"
#include "lines/PortRouter.h"
#include "lines/serial/TermiosComm.h"
#include "platform/fake/FakeHost.h"
#include "support/CommTranscript.h"
#include "support/ProgramFiles.h"
#include "support/TelnetHostProcess.h"
#include "support/TempDir.h"
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// size bytes: all 0xFF when full is set, else random ones that begin with the IAC and the
// telnet commands after it (a doubled IAC, IAC WILL, IAC SB ...).
std::string FileBytes(std::size_t size, bool full, unsigned seed) {
    static constexpr std::uint8_t kTelnet[] = {0xFF, 0xFF, 0xFF, 0xFB, 0x00, 0xFF, 0xFA, 0x18,
                                               0xFF, 0xF0, 0x0D, 0x00, 0x0D, 0x0A, 0xFF};
    std::mt19937 random(seed);
    std::string bytes(size, char(0xFF));
    if (full) return bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char(i < sizeof kTelnet ? kTelnet[i] : random() & 0xFF);
    return bytes;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class VirtualModemLine : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "downloads");
        std::filesystem::create_directories(dir / "host");
        std::filesystem::current_path(dir / "downloads");
    }

    // Starts the program with COM1 the virtual modem and the profile's other sections.
    void Start(const std::string& sections) {
        app.Records.Paths = MakeProgramDirectory(dir.Path());
        dir.Write("kvtw.INI", "[PORTS]\nCOM1=telnet\n" + sections);
        app.LoadProfile();
        router.SetPhonebook(ReadPhonebook(app.Records.Profile));
        app.Start("");
        ASSERT_GE(app.Records.State.PortId, 0) << "the virtual modem did not open";
    }
    // Runs the program's clock in steps of 5 ms, at once while bytes wait for it and otherwise
    // as real time passes, until condition holds or a generous real-time bound passes.
    bool RunUntil(const std::function<bool()>& condition, int seconds = 20) {
        const auto limit = Clock::now() + std::chrono::seconds(seconds);
        while (!condition()) {
            if (Clock::now() > limit) return false;
            pollfd fd{router.GetCommHandle(app.Records.State.PortId), POLLIN, 0};
            poll(&fd, 1, 5);
            host.Advance(5);
        }
        return true;
    }
    void Type(const std::string& text) {
        for (char c : text)
            app.MainWindow().WMChar(std::uint8_t(c));
    }
    std::string HostLog() const { return ReadAll(dir / "host/host.log"); }
    // The host's log, its peer's messages and the last bytes the program read, for a failure.
    std::string Describe() const {
        std::string tail;
        const std::string& read = transcript.read;
        for (std::size_t i = read.size() > 300 ? read.size() - 300 : 0; i < read.size(); ++i) {
            const auto b = static_cast<unsigned char>(read[i]);
            char text[8];
            std::snprintf(text, sizeof text, b >= 32 && b < 127 ? "%c" : "<%02X>", b);
            tail += text;
        }
        return HostLog() + "--- peer:\n" + ReadAll(dir / "host/peer.log") + "--- read, " +
               std::to_string(read.size()) + " bytes, last: " + tail +
               "\n--- caption: " + host.WindowText();
    }
    bool Logged(const std::string& line) const {
        return ("\n" + HostLog()).find("\n" + line + "\n") != std::string::npos;
    }
    std::string Screen() {
        std::string text;
        for (int r = 0; r < kScreenRows; ++r)
            text.append(reinterpret_cast<const char*>(app.MainWindow().ScreenChars[r]), 80);
        return text;
    }
    // Dials directory entries 1 and 2 (the numbers given) until one connects.
    void DialTheDirectory() {
        ::DialDirectory& directory = app.Records.Settings.Directory;
        directory.Selected[0] = directory.Selected[1] = 1;
        app.MainWindow().StartDialing(IDOK);
        ASSERT_TRUE(RunUntil([&] { return !app.Records.State.Dialing; })) << transcript.read;
    }

    TempDir dir;
    CurrentDirectoryGuard keep;
    FakeHost host{FakeHost::TestFont()};
    TermiosComm serial;
    PortRouter router{serial, [this] { return host.GetTickCount(); }};
    CommTranscript transcript{router};
    TTermApp app{host, transcript};
};

TEST_F(VirtualModemLine, RoundRobinPassesABusyNumberConnectsAndShowsTheGreeting) {
    TelnetHostProcess telnetHost(KVTW_TELNET_HOST, dir / "host");
    ASSERT_NE(telnetHost.Port(), 0) << "the test host did not start";
    Start("[PHONEBOOK]\n555-0101=127.0.0.1:" + std::to_string(RefusingPort()) + "\n5550202=" +
          telnetHost.Address() + "\n[DIRECTORY]\nPhoneNumber1=555-0101\nPhoneNumber2=5550202\n");
    ASSERT_TRUE(RunUntil([&] { return transcript.read.find("OK\r\n") != std::string::npos; }))
        << "the init string is answered: " << transcript.read;
    ASSERT_NO_FATAL_FAILURE(DialTheDirectory());
    const std::string& read = transcript.read;
    const auto busy = read.find("ATDT555-0101\r\r\nBUSY\r\n");
    const auto connect = read.find("ATDT5550202\r\r\nCONNECT ");
    ASSERT_NE(busy, std::string::npos) << read;
    ASSERT_NE(connect, std::string::npos) << read;
    EXPECT_LT(busy, connect) << "BUSY on the first entry, then the second";
    EXPECT_TRUE(RunUntil([&] {
        return Screen().find("Welcome to the KVTW telnet test host") != std::string::npos;
    })) << "the host's ANSI greeting is on the screen";
    EXPECT_TRUE(RunUntil([&] { return Logged("window size 80x25"); })) << HostLog();
    EXPECT_TRUE(RunUntil([&] { return Logged("terminal type ANSI"); })) << HostLog();
    // Binary (0) both ways, go-ahead suppressed (3), the host echoes (1).
    for (const char* line : {"caller do 0", "caller will 0", "caller do 3", "caller do 1"})
        EXPECT_TRUE(Logged(line)) << line << "\n" << HostLog();
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);

    // What is typed reaches the host, which echoes it; the host closing is NO CARRIER.
    Type("hello\r");
    EXPECT_TRUE(RunUntil([&] { return Logged("line hello"); })) << HostLog();
    Type("quit\r");
    EXPECT_TRUE(RunUntil([&] {
        return transcript.read.find("Goodbye\r\n\r\nNO CARRIER\r\n") != std::string::npos;
    })) << transcript.read;
    EXPECT_EQ(app.Records.State.PortId >= 0, true) << "the port stays open, in command mode";
    Type("AT\r");
    EXPECT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "NO CARRIER\r\nAT\r\r\nOK\r\n"); }))
        << transcript.read;
}

TEST_F(VirtualModemLine, TheEscapeReturnsToCommandModeAndHangUpEndsTheCall) {
    TelnetHostProcess telnetHost(KVTW_TELNET_HOST, dir / "host");
    ASSERT_NE(telnetHost.Port(), 0);
    Start("[MODEM]\nInitString=\n");
    Type("ATDT" + telnetHost.Address() + "\r");
    ASSERT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "Command: "); }));
    // The escape goes to the host too, which echoes it within the guard time; then the modem
    // answers.
    host.Advance(1100);
    Type("+++");
    ASSERT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "Command: +++"); }));
    host.Advance(1100);
    ASSERT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "Command: +++\r\nOK\r\n"); }))
        << transcript.read;
    Type("ATO\r");
    ASSERT_TRUE(
        RunUntil([&] { return transcript.read.find("ATO\r\r\nCONNECT") != std::string::npos; }));
    // Send Break is telnet's BREAK.
    EXPECT_EQ(router.SendBreak(app.Records.State.PortId), 0);
    EXPECT_TRUE(RunUntil([&] { return Logged("caller iac 243"); })) << HostLog();
    Type("x\r");
    EXPECT_TRUE(RunUntil([&] { return Logged("line +++x"); })) << HostLog();
    ASSERT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "Command: "); }));
    host.Advance(1100);
    Type("+++");
    ASSERT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "Command: +++"); }));
    host.Advance(1100);
    ASSERT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "Command: +++\r\nOK\r\n"); }))
        << transcript.read;
    Type("ATH\r");
    EXPECT_TRUE(RunUntil(
        [&] { return transcript.read.find("ATH\r\r\nNO CARRIER\r\n") != std::string::npos; }));
    EXPECT_TRUE(RunUntil([&] { return Logged("caller closed"); })) << HostLog();
}

// The resident memory of this process, in KiB.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

TEST_F(VirtualModemLine, AHostThatNegotiatesWithoutEndIsHungUpWithAReason) {
    TelnetHostProcess telnetHost(KVTW_TELNET_HOST, dir / "host");
    ASSERT_NE(telnetHost.Port(), 0);
    Start("[MODEM]\nInitString=\n");
    Type("ATDT" + telnetHost.Address() + "\r");
    ASSERT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "Command: "); }));
    const long before = ResidentKiB();
    long most = before;
    Type("storm\r");
    EXPECT_TRUE(RunUntil([&] {
        most = std::max(most, ResidentKiB());
        return EndsWith(transcript.read, "NO CARRIER\r\n");
    })) << Describe();
    EXPECT_TRUE(EndsWith(transcript.read,
                         "\r\nThe host would not stop its telnet negotiation.\r\nNO CARRIER\r\n"))
        << Describe();
    EXPECT_NE(Screen().find("The host would not stop its telnet negotiation."), std::string::npos);
    EXPECT_LT(most - before, 32 * 1024) << "KiB grown while the host negotiated";
    EXPECT_TRUE(RunUntil([&] { return Logged("storm ended"); })) << HostLog();
    // The port is a modem in command mode again.
    Type("AT\r");
    EXPECT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "AT\r\r\nOK\r\n"); }));
}

TEST_F(VirtualModemLine, YmodemBothWaysThroughTelnetByteForByte) {
    const std::string ones = FileBytes(3000, true, 0), mixed = FileBytes(70 * 1024, false, 1);
    const std::string upload = FileBytes(9000, false, 2) + FileBytes(2000, true, 0);
    dir.Write("host/ones.bin", ones);
    dir.Write("host/mixed.bin", mixed);
    const std::string uploadPath = dir.Write("up.bin", upload);
    TelnetHostProcess telnetHost(KVTW_TELNET_HOST, dir / "host");
    ASSERT_NE(telnetHost.Port(), 0);
    Start("[MODEM]\nInitString=\n");
    Type("ATDT" + telnetHost.Address() + "\r");
    ASSERT_TRUE(RunUntil([&] { return Screen().find("Command:") != std::string::npos; }));

    Type("send ones.bin mixed.bin\r");
    ASSERT_TRUE(RunUntil([&] { return Logged("started sb"); })) << HostLog();
    app.MainWindow().WMCommand(MenuId::Ymodem);
    app.MainWindow().WMCommand(MenuId::Download);
    ASSERT_TRUE(app.Records.State.TransferActive);
    EXPECT_TRUE(RunUntil([&] { return !app.Records.State.TransferActive; }, 60)) << Describe();
    EXPECT_TRUE(RunUntil([&] { return Logged("peer ended 0"); })) << Describe();
    EXPECT_EQ(ReadAll(dir / "downloads/ones.bin"), ones);
    EXPECT_EQ(ReadAll(dir / "downloads/mixed.bin"), mixed);

    Type("receive\r");
    ASSERT_TRUE(RunUntil([&] { return Logged("started rb"); })) << HostLog();
    host.ScriptFileDialog([uploadPath](FakeHost&, std::string& path) {
        path = uploadPath;
        return true;
    });
    app.MainWindow().WMCommand(MenuId::Upload);
    ASSERT_TRUE(app.Records.State.TransferActive);
    EXPECT_TRUE(RunUntil([&] { return !app.Records.State.TransferActive; }, 60)) << Describe();
    EXPECT_TRUE(RunUntil([&] { return Logged("peer ended 0"); }, 10)) << Describe();
    EXPECT_EQ(ReadAll(dir / "host/received/up.bin"), upload);
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
}

// size bytes (a multiple of 1024, so that XMODEM adds no padding): the byte values 0 to 255 in
// turn, beginning with what telnet's text mode and its commands would change (CR NUL, CR LF,
// a lone CR, IAC IAC, IAC and a command byte).
std::string EveryByteValue(std::size_t size) {
    static constexpr std::uint8_t kTelnet[] = {0x0D, 0x00, 0x0D, 0x0A, 0x0D, 0xFF, 0xFF,
                                               0xFF, 0xFB, 0x00, 0xFF, 0xF0, 0x0D};
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char(i < sizeof kTelnet ? kTelnet[i] : i & 0xFF);
    return bytes;
}

// Each protocol both ways through the telnet host, one connection: what arrives is the file,
// byte for byte. The host speaks binary mode both ways, or refuses it and speaks text mode
// (CR NUL for a CR).
class VirtualModemTransfer : public VirtualModemLine,
                             public ::testing::WithParamInterface<std::vector<std::string>> {};

INSTANTIATE_TEST_SUITE_P(BinaryAndTextHosts, VirtualModemTransfer,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--text"}),
                         [](const auto& info) { return info.param.empty() ? "Binary" : "Text"; });

TEST_P(VirtualModemTransfer, EveryProtocolPassesEveryByteValueThroughTelnet) {
    const std::string file = EveryByteValue(8 * 1024);
    dir.Write("host/all.bin", file);
    const std::string uploadPath = dir.Write("all-up.bin", file);
    const std::string zmodemUploadPath = dir.Write("all-zup.bin", file);
    const std::string xmodemDownload = dir / "downloads/x-all.bin";
    struct Case {
        const char* name;
        std::string command; // typed at the host's prompt
        const char* peer;    // the lrzsz program it starts
        unsigned protocol;
        bool upload;
        std::string arrives; // where the file arrives
    };
    const Case cases[] = {
        {"YMODEM download", "send all.bin", "sb", MenuId::Ymodem, false, dir / "downloads/all.bin"},
        {"XMODEM download", "xsend all.bin", "sx", MenuId::Xmodem, false, xmodemDownload},
        {"YMODEM upload", "receive", "rb", MenuId::Ymodem, true, dir / "host/received/all-up.bin"},
        {"XMODEM upload", "xreceive x-up.bin", "rx", MenuId::Xmodem, true,
         dir / "host/received/x-up.bin"},
        // ZMODEM starts by itself on the host's first frame; the commands given as well find
        // it running (or start it, when they come first).
        {"ZMODEM download", "zsend all.bin", "sz", MenuId::Zmodem, false,
         dir / "downloads/all.1.bin"},
        {"ZMODEM upload", "zreceive", "rz", MenuId::Zmodem, true,
         dir / "host/received/all-zup.bin"},
    };
    TelnetHostProcess telnetHost(KVTW_TELNET_HOST, dir / "host", GetParam());
    ASSERT_NE(telnetHost.Port(), 0);
    Start("[MODEM]\nInitString=\n");
    Type("ATDT" + telnetHost.Address() + "\r");
    ASSERT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "Command: "); }));
    int peersEnded = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type(c.command + "\r");
        ASSERT_TRUE(RunUntil([&] { return Logged(std::string("started ") + c.peer); }))
            << HostLog();
        // A file dialog asks for the file to send, or the name of an XMODEM download.
        const std::string chosen = !c.upload                      ? xmodemDownload
                                   : c.protocol == MenuId::Zmodem ? zmodemUploadPath
                                                                  : uploadPath;
        if (c.upload || c.protocol == MenuId::Xmodem)
            host.ScriptFileDialog([chosen](FakeHost&, std::string& path) {
                path = chosen;
                return true;
            });
        app.MainWindow().WMCommand(c.protocol);
        app.MainWindow().WMCommand(c.upload ? MenuId::Upload : MenuId::Download);
        ASSERT_TRUE(app.Records.State.TransferActive);
        EXPECT_TRUE(RunUntil([&] { return !app.Records.State.TransferActive; }, 60)) << Describe();
        // The host's log counts its peers' ends: this one is the next.
        ++peersEnded;
        EXPECT_TRUE(RunUntil([&] {
            const std::string log = HostLog();
            int ended = 0;
            for (auto at = log.find("peer ended 0\n"); at != std::string::npos;
                 at = log.find("peer ended 0\n", at + 1))
                ++ended;
            return ended == peersEnded;
        })) << Describe();
        const std::string arrived = ReadAll(c.arrives);
        EXPECT_TRUE(arrived == file) << arrived.size() << " bytes arrived in " << c.arrives << "\n"
                                     << Describe();
        ASSERT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "Command: "); })) << Describe();
    }
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
}

// A ZMODEM download whose line is cut half way (the host hangs up): what arrived stays as a
// partial file that is a true beginning of the file and never looks complete; the next call's
// `sz -r` continues it from there, and the file is whole.
TEST_F(VirtualModemLine, AZmodemDownloadCutByAHangUpIsContinuedOnTheNextCall) {
    const std::string file = FileBytes(400 * 1024, false, 9);
    dir.Write("host/big.bin", file);
    const std::filesystem::path whole = dir / "downloads/big.bin";
    const std::filesystem::path partial = dir / "downloads/big.bin.partial";
    TelnetHostProcess telnetHost(KVTW_TELNET_HOST, dir / "host");
    ASSERT_NE(telnetHost.Port(), 0);
    Start("[MODEM]\nInitString=\n[TRANSFER]\nZmodemStart=Auto\n");
    Type("ATDT" + telnetHost.Address() + "\r");
    ASSERT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "Command: "); }));
    Type("cut 150000\r");
    ASSERT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "OK\r\n\r\nCommand: "); }));
    Type("zsend big.bin\r");
    ASSERT_TRUE(RunUntil([&] { return app.Records.State.TransferActive; })) << Describe();
    ASSERT_TRUE(RunUntil([&] { return Logged("line cut"); })) << Describe();
    ASSERT_TRUE(RunUntil([&] { return transcript.read.find("NO CARRIER") != std::string::npos; }))
        << Describe();
    // Nothing more comes: the download gives up on its own clock, which runs on here without
    // waiting for real time.
    for (int step = 0; step < 12000 && app.Records.State.TransferActive; ++step)
        host.Advance(5);
    ASSERT_FALSE(app.Records.State.TransferActive);
    EXPECT_FALSE(std::filesystem::exists(whole));
    const std::string part = ReadAll(partial);
    EXPECT_GT(part.size(), 0u);
    EXPECT_LT(part.size(), 150000u);
    EXPECT_TRUE(file.compare(0, part.size(), part) == 0) << "the partial file is not a beginning";

    Type("ATDT" + telnetHost.Address() + "\r");
    ASSERT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "Command: "); })) << Describe();
    Type("zsend -r big.bin\r");
    ASSERT_TRUE(RunUntil([&] { return app.Records.State.TransferActive; })) << Describe();
    EXPECT_TRUE(RunUntil([&] { return !app.Records.State.TransferActive; }, 60)) << Describe();
    EXPECT_TRUE(RunUntil([&] { return Logged("peer ended 0"); })) << Describe();
    EXPECT_TRUE(ReadAll(whole) == file) << ReadAll(whole).size() << " bytes in " << whole;
    EXPECT_FALSE(std::filesystem::exists(partial));
}

TEST_F(VirtualModemLine, ARawDialSpeaksNoTelnet) {
    TelnetHostProcess rawHost(KVTW_TELNET_HOST, dir / "host", {"--raw"});
    ASSERT_NE(rawHost.Port(), 0);
    Start("[MODEM]\nInitString=\n[PHONEBOOK]\n7=" + rawHost.Address() + "/raw\n");
    Type("ATDT7\r");
    ASSERT_TRUE(RunUntil([&] { return Screen().find("Welcome") != std::string::npos; }));
    // An IAC is a byte like any other; the host would have seen negotiation as typed bytes.
    Type(std::string("a\xFF"
                     "b\r"));
    EXPECT_TRUE(RunUntil([&] {
        return Logged("line a\xFF"
                      "b");
    })) << HostLog();
    EXPECT_TRUE(Logged("connected"));
    EXPECT_EQ(transcript.read.find("\xFF\xFB"), std::string::npos);
}

TEST_F(VirtualModemLine, NumbersNotInThePhonebookAndUnknownCommands) {
    Start("[MODEM]\nInitString=\n");
    Type("ATDT5551234\r");
    Type("ATQ\r");
    Type("AT&Z\r");
    EXPECT_TRUE(RunUntil([&] {
        return transcript.read ==
               "ATDT5551234\r\r\nNO CARRIER\r\nATQ\r\r\nOK\r\nAT&Z\r\r\nERROR\r\n";
    })) << transcript.read;
}
// "localhost" is resolved beside the window; of its addresses (::1 and 127.0.0.1 where both
// exist) one that refuses is passed over for the next.
TEST_F(VirtualModemLine, AHostNameIsResolvedAndEachAddressTried) {
    TelnetHostProcess telnetHost(KVTW_TELNET_HOST, dir / "host");
    ASSERT_NE(telnetHost.Port(), 0);
    Start("[MODEM]\nInitString=\n");
    Type("ATDTlocalhost:" + std::to_string(telnetHost.Port()) + "\r");
    EXPECT_TRUE(RunUntil([&] { return Screen().find("Welcome") != std::string::npos; }))
        << transcript.read;
    Type("ATDT" + std::string("+")); // online: these are data, not a command
    EXPECT_TRUE(RunUntil([&] { return EndsWith(transcript.read, "ATDT+"); })) << "the host echoes";
}

} // namespace
