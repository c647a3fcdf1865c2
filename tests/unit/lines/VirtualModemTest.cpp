// The virtual modem's commands, results, dialing and escape on a scripted line and the fake
// host's clock; the dial strings; the phonebook; the driver that routes COM ports to it.
#include "lines/modem/VirtualModem.h"
#include "lines/PortRouter.h"
#include "platform/Profile.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

namespace {
// One call as the scripted line sees it; the test keeps it after the modem drops the line.
struct Call {
    DialTarget target;
    // The test sets this by hand to play the host's part; the modem sees it at its next Poll.
    ModemLine::State state = ModemLine::State::Connecting;
    std::string toHost;   // what the modem wrote
    std::string fromHost; // what the host has sent and the modem not yet read
    bool room = true;     // whether a write fits
    bool reading = true;
    // Set by the destructor of the line, which is how a test learns that the modem let go of it.
    bool hungUp = false;
    int breaks = 0;
    const char* failure = nullptr; // why the line gave up, once Closed
    std::string terminal;          // what SetTerminal last said: "type columns x rows"
};

// A line without a network: what the modem does to it is recorded in the Call, and what the test
// puts into the Call is what the modem sees. Both sides hold the Call by shared_ptr, so it can
// still be inspected after the modem has destroyed the line.
class ScriptedLine : public ModemLine {
public:
    explicit ScriptedLine(std::shared_ptr<Call> call) : call_(std::move(call)) {}
    ~ScriptedLine() override { call_->hungUp = true; }
    State Poll() override { return call_->state; }
    int Read(std::uint8_t* buffer, int count) override {
        // Hands over at most count bytes and leaves the rest for the next Read, so longer input
        // reaches the modem in pieces and in order.
        const int n = std::min(count, int(call_->fromHost.size()));
        std::copy_n(call_->fromHost.begin(), n, buffer);
        call_->fromHost.erase(0, std::size_t(n));
        return n;
    }
    std::size_t Available() const override { return call_->fromHost.size(); }
    bool Write(const std::uint8_t* bytes, int count) override {
        // All or nothing: with no room, not one byte is recorded.
        if (!call_->room) return false;
        call_->toHost.append(reinterpret_cast<const char*>(bytes), std::size_t(count));
        return true;
    }
    std::size_t Queued() const override { return 0; }
    void DiscardQueued() override {}
    void SetReading(bool reading) override { call_->reading = reading; }
    bool SendBreak() override {
        ++call_->breaks;
        return true;
    }
    // -1 stands for no descriptor to wait on; the tests drive the modem by reading from it.
    int WaitHandle() const override { return -1; }
    const char* Failure() const override { return call_->failure; }
    void SetTerminal(const std::string& type, int columns, int rows) override {
        call_->terminal = type + " " + std::to_string(columns) + "x" + std::to_string(rows);
    }

private:
    std::shared_ptr<Call> call_;
};

class VirtualModemTest : public ::testing::Test {
protected:
    // Types text and returns everything the modem has for the reader after it.
    std::string Type(const std::string& text) {
        modem.Write(reinterpret_cast<const std::uint8_t*>(text.data()), int(text.size()));
        return Answer();
    }
    // Reads until the modem has nothing more. These reads also make the modem look at its line and
    // the clock: after a test changes a call's state or advances the host, Answer is what brings
    // out the result.
    std::string Answer() {
        std::string out;
        std::uint8_t buffer[256];
        for (int n; (n = modem.Read(buffer, sizeof buffer)) > 0;)
            out.append(reinterpret_cast<const char*>(buffer), std::size_t(n));
        return out;
    }
    // Dials and connects; returns the call.
    std::shared_ptr<Call> Connect() {
        Type("ATDTbbs.example\r");
        // Holds for the first dial of a test alone, so Connect can be used once per test. The call
        // stays Connecting until the next line opens it.
        EXPECT_EQ(calls.size(), 1u);
        calls.back()->state = ModemLine::State::Open;
        EXPECT_EQ(Answer(), "\r\nCONNECT 9600\r\n");
        return calls.back();
    }

    FakeHost host{FakeHost::TestFont()};
    Phonebook phonebook;
    std::vector<std::shared_ptr<Call>> calls;
    // Declared last and so destroyed first: its callbacks use host and calls, and it holds a
    // pointer to phonebook. A line still open then can record its hang-up in a Call that exists.
    VirtualModem modem{[this] { return host.GetTickCount(); },
                       [this](const DialTarget& target) {
                           // The Call is stored before the line is made, so calls.back() is the
                           // latest dial, even one that has already failed.
                           calls.push_back(std::make_shared<Call>());
                           calls.back()->target = target;
                           return std::make_unique<ScriptedLine>(calls.back());
                       },
                       &phonebook};
};

TEST_F(VirtualModemTest, CommandLinesEchoAndResultCodes) {
    struct Case {
        const char* typed;
        // The echo and the result together. AT and a return give the echo "AT\r" and then
        // "\r\nOK\r\n". A line that turns the echo off is still echoed itself, because the switch
        // works when the line is run. After ATV0 a result is its number and a return: 0 for OK, 3
        // for NO CARRIER, 4 for ERROR.
        const char* answer;
    };
    // Each table runs on a fresh modem, the lines in order.
    const std::vector<std::vector<Case>> tables = {
        {{"AT\r", "AT\r\r\nOK\r\n"},
         {"at\r", "at\r\r\nOK\r\n"},
         {"aT e1 v1\r", "aT e1 v1\r\r\nOK\r\n"}},
        // Anything before "AT" is echoed and ignored; a backspace takes the last letter back.
        {{"xyAT\r", "xyAT\r\r\nOK\r\n"}, {"ATX\b\r", "ATX\b\r\r\nOK\r\n"}},
        {{"ATE0\r", "ATE0\r\r\nOK\r\n"},
         {"AT\r", "\r\nOK\r\n"},
         {"ATZ\r", "\r\nOK\r\n"},
         {"AT\r", "AT\r\r\nOK\r\n"}},
        {{"ATV0\r", "ATV0\r0\r"}, {"ATK\r", "ATK\r4\r"}, {"ATD\r", "ATD\r3\r"}},
        {{"ATQ1\r", "ATQ1\r"}, {"ATK\r", "ATK\r"}, {"ATQ0\r", "ATQ0\r\r\nOK\r\n"}},
        // The init strings' switches are taken; what means nothing to a modem is ERROR.
        {{"AT&F&C1&D2&K0L0M1X3\r", "AT&F&C1&D2&K0L0M1X3\r\r\nOK\r\n"},
         {"ATX5\r", "ATX5\r\r\nERROR\r\n"},
         {"AT&Z\r", "AT&Z\r\r\nERROR\r\n"},
         {"ATG\r", "ATG\r\r\nERROR\r\n"},
         {"ATS\r", "ATS\r\r\nERROR\r\n"},
         {"ATS99=1\r", "ATS99=1\r\r\nERROR\r\n"}},
        {{"ATS7=20S7?\r", "ATS7=20S7?\r\r\n020\r\n\r\nOK\r\n"},
         {"ATS12?\r", "ATS12?\r\r\n050\r\n\r\nOK\r\n"},
         {"ATZS7?\r", "ATZS7?\r\r\n050\r\n\r\nOK\r\n"}},
        // A/ repeats the last command line, without a return and without its echo.
        {{"ATI\r", "ATI\r\r\nKVTW virtual modem (telnet)\r\n\r\nOK\r\n"},
         {"A/", "A/\r\nKVTW virtual modem (telnet)\r\n\r\nOK\r\n"}},
        // Without a call: ATH is OK, ATO and a dial of nothing are NO CARRIER.
        {{"ATH\r", "ATH\r\r\nOK\r\n"},
         {"ATO\r", "ATO\r\r\nNO CARRIER\r\n"},
         {"ATDT \r", "ATDT \r\r\nNO CARRIER\r\n"}},
        // A telephone number the phonebook does not have reaches no host.
        {{"ATDT5551234\r", "ATDT5551234\r\r\nNO CARRIER\r\n"},
         {"ATDT555-1234\r", "ATDT555-1234\r\r\nNO CARRIER\r\n"}},
    };
    for (const auto& table : tables) {
        // A new modem per table keeps settings such as E0, V0 and Q1 from leaking into the next
        // one. No row names a host that could be dialed, so no dialer is given.
        VirtualModem fresh{[this] { return host.GetTickCount(); }, nullptr, &phonebook};
        for (const Case& c : table) {
            SCOPED_TRACE(c.typed);
            const std::string typed = c.typed;
            fresh.Write(reinterpret_cast<const std::uint8_t*>(typed.data()), int(typed.size()));
            std::string out;
            std::uint8_t buffer[256];
            for (int n; (n = fresh.Read(buffer, sizeof buffer)) > 0;)
                out.append(reinterpret_cast<const char*>(buffer), std::size_t(n));
            EXPECT_EQ(out, c.answer);
        }
    }
}

TEST_F(VirtualModemTest, TooLongACommandLineIsEchoedToItsEndAndThenError) {
    // Nothing has been read or written yet: a read finds nothing and copies nothing.
    std::uint8_t byte = 0;
    EXPECT_EQ(modem.Read(&byte, 1), 0);
    // Gives A/ a line to repeat further down.
    Type("ATI\r");
    // Longer than the command buffer by 42 characters, AT included. The echo must not stop where
    // the buffer does, and the characters that do not fit must not run as a command of their own.
    const std::string line = "AT" + std::string(VirtualModem::kCommandCapacity + 40, 'L');
    EXPECT_EQ(Type(line + "\r"), line + "\r\r\nERROR\r\n")
        << "the whole line echoed, ERROR on a row of its own once it is ended";
    // The line that was too long is not the one A/ repeats: the last one that was kept is.
    EXPECT_EQ(Type("A/"), "A/\r\nKVTW virtual modem (telnet)\r\n\r\nOK\r\n");
    EXPECT_EQ(Type("AT\r"), "AT\r\r\nOK\r\n");
}

// The state of the line and the X setting together choose the result. X0 leaves the speed out of
// CONNECT and turns NO ANSWER into NO CARRIER; with X2 a refused call is NO CARRIER and not BUSY.
// With V0 the numbers are 1 for CONNECT and 7 for BUSY.
TEST_F(VirtualModemTest, DialResultsFollowTheLine) {
    struct Case {
        const char* setup;
        ModemLine::State state;
        const char* result;
    };
    const Case cases[] = {
        {"", ModemLine::State::Open, "\r\nCONNECT 9600\r\n"},
        {"ATX0\r", ModemLine::State::Open, "\r\nCONNECT\r\n"},
        {"", ModemLine::State::Refused, "\r\nBUSY\r\n"},
        {"ATX2\r", ModemLine::State::Refused, "\r\nNO CARRIER\r\n"},
        {"", ModemLine::State::Unreachable, "\r\nNO ANSWER\r\n"},
        {"ATX0\r", ModemLine::State::Unreachable, "\r\nNO CARRIER\r\n"},
        {"", ModemLine::State::Closed, "\r\nNO CARRIER\r\n"},
        {"ATV0\r", ModemLine::State::Refused, "7\r"},
        {"ATV0\r", ModemLine::State::Open, "1\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " " + c.result);
        // ATZ undoes the setup of the row before, so the order of the rows does not matter.
        Type(std::string("ATZ\r") + c.setup);
        Type("ATDT bbs.example:2323\r");
        ASSERT_FALSE(calls.empty());
        // The blank after ATDT is not part of the host name.
        EXPECT_EQ(calls.back()->target, (DialTarget{"bbs.example", 2323, false, false, ""}));
        EXPECT_EQ(modem.CurrentMode(), VirtualModem::Mode::Dialing);
        EXPECT_EQ(Answer(), "") << "nothing while the line connects";
        calls.back()->state = c.state;
        EXPECT_EQ(Answer(), c.result);
        const bool open = c.state == ModemLine::State::Open;
        EXPECT_EQ(modem.CurrentMode(),
                  open ? VirtualModem::Mode::Online : VirtualModem::Mode::Command);
        // The modem drops the line as soon as a dial fails and keeps it when the call is open.
        EXPECT_EQ(calls.back()->hungUp, !open);
        // Without hanging up, the next row's ATZ would go to the host as data instead of being
        // run.
        if (open) Type(""), modem.HangUp();
    }
}

// S7 counts seconds: S7=5 gives up at 5000 ms, so 4999 still waits and one more millisecond ends
// the dial. The ATZ further down brings back the default of 50.
TEST_F(VirtualModemTest, ADialNotAnsweredWithinS7IsNoAnswer) {
    Type("ATE0S7=5\r");
    Answer();
    Type("ATDTbbs.example\r");
    host.Advance(4999);
    EXPECT_EQ(Answer(), "");
    host.Advance(1);
    EXPECT_EQ(Answer(), "\r\nNO ANSWER\r\n");
    EXPECT_TRUE(calls.back()->hungUp);
    // The default: 50 seconds.
    Type("ATZ\rATDTbbs.example\r");
    // Nothing may come out here but the echo, which has to be gone before the silence is checked.
    Answer();
    host.Advance(49999);
    EXPECT_EQ(Answer(), "");
    host.Advance(1);
    EXPECT_EQ(Answer(), "\r\nNO ANSWER\r\n");
}

TEST_F(VirtualModemTest, AByteWrittenWhileDialingCancelsTheDial) {
    Type("ATDTbbs.example\r");
    // The byte is used up by the cancel: it is not echoed, and it does not become the start of the
    // next command line.
    EXPECT_EQ(Type("x"), "\r\nNO CARRIER\r\n");
    EXPECT_TRUE(calls.back()->hungUp);
    EXPECT_EQ(modem.CurrentMode(), VirtualModem::Mode::Command);
    EXPECT_EQ(Type("AT\r"), "AT\r\r\nOK\r\n");
}

TEST_F(VirtualModemTest, ThePhonebookGivesTheHostOfANumber) {
    // The key drops punctuation, so 555-0101 is stored as 5550101, and (555) 0101 typed in a dial
    // string finds it. Names are stored in lower case, which lets "home" match "Home".
    phonebook[PhonebookKey("555-0101")] = "bbs.example:2323/raw";
    phonebook[PhonebookKey("Home")] = "[::1]:2300";
    Type("ATDT (555) 0101\r");
    EXPECT_EQ(calls.back()->target, (DialTarget{"bbs.example", 2323, true, false, ""}));
    // Cancels the pending dial; without it the next command line would itself be taken as the
    // cancel.
    Type("x");
    Type("ATDPhome\r");
    EXPECT_EQ(calls.back()->target, (DialTarget{"::1", 2300, false, false, ""}));
    Type("x");
    // Digits and dots, but a full IPv4 address: it is dialed as a host on port 23 and not taken
    // for a telephone number.
    Type("ATDT10.0.0.7\r");
    EXPECT_EQ(calls.back()->target, (DialTarget{"10.0.0.7", 23, false, false, ""}));
    Type("x");
    // An entry that is no target dials nothing, not its number as a host.
    phonebook["office"] = "bad target";
    // The count before the dial: if it is unchanged afterwards, no line was asked for, whatever
    // the modem printed.
    const std::size_t dialed = calls.size();
    EXPECT_EQ(Type("ATDToffice\r"), "ATDToffice\r\r\nNO CARRIER\r\n");
    EXPECT_EQ(calls.size(), dialed);
}

TEST_F(VirtualModemTest, OnlineBytesPassBothWaysUntilTheHostCloses) {
    const auto call = Connect();
    const std::string all = [] {
        std::string bytes;
        // Includes NUL, the return, the backspace and one '+', bytes that a command line or the
        // escape would treat in a special way.
        for (int b = 0; b < 256; ++b)
            bytes += char(b);
        return bytes;
    }();
    EXPECT_EQ(Type(all), "");
    EXPECT_EQ(call->toHost, all) << "no echo, no commands online: every byte goes to the host";
    call->fromHost = "AT\r" + all;
    EXPECT_EQ(Answer(), "AT\r" + all);
    // No room on the line: nothing is taken.
    call->room = false;
    const std::uint8_t byte = 'z';
    // The count of 0 tells the writer to offer the byte again later; claiming it as written would
    // lose it.
    EXPECT_EQ(modem.Write(&byte, 1), 0);
    call->room = true;
    // A break goes to the line online; a flush of the input takes what the line holds too.
    EXPECT_TRUE(modem.SendBreak());
    EXPECT_EQ(call->breaks, 1);
    call->fromHost = "old";
    // The bytes still wait on the line and not in the modem, so emptying the modem's own buffer
    // would not be enough.
    modem.DiscardInput();
    EXPECT_EQ(Answer(), "");
    // What the host sent before it closed comes first.
    call->fromHost = "bye";
    call->state = ModemLine::State::Closed;
    // The remaining bytes have to be read before the close is acted on, since the line goes away
    // with it.
    EXPECT_EQ(Answer(), "bye\r\nNO CARRIER\r\n");
    EXPECT_TRUE(call->hungUp);
    EXPECT_EQ(modem.CurrentMode(), VirtualModem::Mode::Command);
}

TEST_F(VirtualModemTest, EveryLineIsToldTheTerminalNowAndWhenItChanges) {
    // There is no line yet: the modem keeps the values and gives them to the line it dials later.
    modem.SetTerminal("xterm-256color", 132, 50);
    const auto call = Connect();
    EXPECT_EQ(call->terminal, "xterm-256color 132x50");
    // With a call open, the change goes to the line at once, without waiting for a read.
    modem.SetTerminal("xterm-256color", 100, 30);
    EXPECT_EQ(call->terminal, "xterm-256color 100x30");
}

TEST_F(VirtualModemTest, ALineThatGaveUpOnItsHostSaysWhyBeforeNoCarrier) {
    auto call = Connect();
    call->failure = "The host would not stop its telnet negotiation.";
    call->state = ModemLine::State::Closed;
    // The reason stands on a row of its own, before the usual result.
    EXPECT_EQ(Answer(), "\r\nThe host would not stop its telnet negotiation.\r\nNO CARRIER\r\n");
    // With number results the reason is left out, as any word is.
    Type("ATV0\r");
    Type("ATDTbbs.example\r");
    call = calls.back();
    call->state = ModemLine::State::Open;
    EXPECT_EQ(Answer(), "1\r");
    call->failure = "The host broke the telnet protocol.";
    call->state = ModemLine::State::Closed;
    // A program that asked for numbers expects a digit and a return; a sentence in between would
    // confuse it.
    EXPECT_EQ(Answer(), "3\r");
}

TEST_F(VirtualModemTest, TheEscapeNeedsItsGuardTimes) {
    const auto call = Connect();
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> steps; // wait (ms), then type
        bool escapes;
    };
    // The default guard time is 1000 ms, so a wait of 1000 is enough and 999 is not. The quiet
    // must come before the first '+' and after the third, while the gaps between them must stay
    // shorter: 200 ms passes, 1000 does not. A fourth '+' or any other byte spoils the sequence.
    const Case cases[] = {
        {"guard, +++, guard", {{1000, "+++"}, {1000, ""}}, true},
        {"one + at a time", {{1000, "+"}, {200, "+"}, {200, "+"}, {1000, ""}}, true},
        {"no quiet before", {{999, "+++"}, {1000, ""}}, false},
        {"not quiet after", {{1000, "+++"}, {999, "a"}, {1000, ""}}, false},
        {"a fourth +", {{1000, "++++"}, {1000, ""}}, false},
        {"too slow between", {{1000, "+"}, {1000, "++"}, {1000, ""}}, false},
        {"another byte between", {{1000, "+x++"}, {1000, ""}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        // The rows share one call, so what earlier rows sent is cleared away.
        call->toHost.clear();
        std::string typed;
        for (const auto& [wait, text] : c.steps) {
            // The wait comes before the typing. A step with empty text still reads from the modem,
            // which lets it notice that the guard time has run out.
            host.Advance(std::uint64_t(wait));
            out += Type(text);
            typed += text;
        }
        EXPECT_EQ(call->toHost, typed) << "the escape's bytes go to the host too";
        EXPECT_EQ(out, c.escapes ? "\r\nOK\r\n" : "");
        EXPECT_EQ(modem.CurrentMode(),
                  c.escapes ? VirtualModem::Mode::OnlineCommand : VirtualModem::Mode::Online);
        if (c.escapes) {
            EXPECT_FALSE(call->reading) << "the host's bytes wait while in command mode";
            // The answer to AT must not contain this text; it comes out after CONNECT, once ATO
            // has gone back online.
            call->fromHost = "held";
            EXPECT_EQ(Type("AT\r"), "AT\r\r\nOK\r\n");
            EXPECT_EQ(Type("ATO\r"), "ATO\r\r\nCONNECT 9600\r\nheld");
            EXPECT_TRUE(call->reading);
            EXPECT_EQ(modem.CurrentMode(), VirtualModem::Mode::Online);
        }
    }
    // ATS12 sets the guard time (fiftieths of a second), ATS2 the escape character.
    host.Advance(1000);
    // The rows above left the modem online, and a second has passed, so this escape works with the
    // default settings.
    Type("+++");
    host.Advance(1000);
    Answer();
    // 5 fiftieths of a second are 100 ms, and 45 is the ASCII code of '-'. The O at the end of the
    // same line goes back online with both settings in force.
    Type("ATS12=5S2=45O\r");
    Answer();
    host.Advance(100);
    // Still silent: the quiet time after the third character has not passed yet.
    EXPECT_EQ(Type("---"), "");
    host.Advance(100);
    EXPECT_EQ(Answer(), "\r\nOK\r\n");
    EXPECT_FALSE(modem.SendBreak()) << "no break in command mode";
    EXPECT_EQ(call->breaks, 0);
    // With a call open, ATH ends it and answers NO CARRIER; without one it answers OK.
    EXPECT_EQ(Type("ATH\r"), "ATH\r\r\nNO CARRIER\r\n");
    EXPECT_TRUE(call->hungUp);
    EXPECT_EQ(modem.CurrentMode(), VirtualModem::Mode::Command);
}

// Lets an event loop wait for the modem as for any descriptor, although the bytes are made inside
// the process.
TEST_F(VirtualModemTest, TheHandleIsReadableWhileBytesWait) {
    pollfd fd{modem.Handle(), POLLIN, 0};
    ASSERT_GE(fd.fd, 0);
    EXPECT_EQ(poll(&fd, 1, 0), 0);
    modem.Write(reinterpret_cast<const std::uint8_t*>("AT\r"), 3);
    // The echo and the result wait to be read, so the handle is readable with no time spent
    // waiting.
    EXPECT_EQ(poll(&fd, 1, 0), 1);
    Answer();
    // Once all is read the handle has to go quiet, or a loop that polls it would wake again and
    // again for nothing.
    EXPECT_EQ(poll(&fd, 1, 0), 0);
}

TEST(DialTargets, HostPortRawAndSsh) {
    struct Case {
        const char* text;
        bool parses;
        DialTarget target;
    };
    const Case cases[] = {
        {"bbs.example", true, {"bbs.example", 23, false, false, ""}},
        {"bbs.example:2323", true, {"bbs.example", 2323, false, false, ""}},
        {"BBS.example:2323/RAW", true, {"BBS.example", 2323, true, false, ""}},
        {"127.0.0.1/raw", true, {"127.0.0.1", 23, true, false, ""}},
        {"[::1]:6400", true, {"::1", 6400, false, false, ""}},
        {"[::1]", true, {"::1", 23, false, false, ""}},
        {"my-bbs_1", true, {"my-bbs_1", 23, false, false, ""}},
        {"ssh://bbs.example", true, {"bbs.example", 22, false, true, ""}},
        {"SSH://sysop@bbs.example:2222/", true, {"bbs.example", 2222, false, true, "sysop"}},
        {"ssh://j.doe_2@[::1]", true, {"::1", 22, false, true, "j.doe_2"}},
        {"ssh://10.0.0.7", true, {"10.0.0.7", 22, false, true, ""}},
        {"ssh://", false, {}},
        {"ssh://@bbs.example", false, {}},
        {"ssh://-oProxyCommand=x@bbs.example", false, {}},
        {"ssh://a b@bbs.example", false, {}},
        {"ssh://bbs.example/raw", false, {}},
        {"ssh://bbs.example:0", false, {}},
        {"ssh://5551234", false, {}},
        {"", false, {}},
        {"5551234", false, {}},
        {"555-1234", false, {}},
        {"1.2.3", false, {}},
        {"bbs.example:", false, {}},
        {"bbs.example:0", false, {}},
        {"bbs.example:65536", false, {}},
        {"bbs.example:23x", false, {}},
        {"bbs.example/cooked", false, {}},
        {"bbs example", false, {}},
        {"-bbs", false, {}},
        {"[::1", false, {}},
        {"[bbs]:23", false, {}},
        {":23", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Values no row expects: a failed parse must leave the caller's target exactly as it was,
        // with nothing half filled in.
        DialTarget target{"unchanged", 1, false, false, ""};
        EXPECT_EQ(ParseDialTarget(c.text, target), c.parses);
        EXPECT_EQ(target, c.parses ? c.target : (DialTarget{"unchanged", 1, false, false, ""}));
    }
}

TEST(Phonebook, ReadFromTheProfile) {
    TempDir dir;
    const std::string path =
        dir.Write("kvtw.INI", "[PHONEBOOK]\n555-0101 = bbs.example:2323\nHome=127.0.0.1/raw\n"
                              "5550101=second.example\n[OTHER]\n1=x\n");
    ProfileFile profile;
    std::string error;
    ASSERT_TRUE(profile.Load(path, error));
    const Phonebook phonebook = ReadPhonebook(profile);
    // 555-0101 and 5550101 become the same key, and the later entry does not replace the earlier.
    // Entries of the other section are not read.
    EXPECT_EQ(phonebook, (Phonebook{{"5550101", "bbs.example:2323"}, {"home", "127.0.0.1/raw"}}))
        << "the first of a number written twice counts";
    EXPECT_EQ(PhonebookKey("(555) 010-1,"), "5550101");
}

TEST(PortRouterTest, TelnetPortsGoToTheModemTheOthersToTheSerialDriver) {
    MemoryLine serial;
    FakeHost host{FakeHost::TestFont()};
    // The router gets the serial driver and a clock; the clock is for the modem, whose dial
    // timeout and guard times depend on it.
    PortRouter router(serial, [&] { return host.GetTickCount(); });
    router.SetDevicePath(1, "TELNET");
    router.SetDevicePath(2, "/dev/ttyUSB0");
    // Port numbers start at 1 and the list at 0, so COM1 is entry 0.
    EXPECT_EQ(serial.DevicePaths()[0], "") << "the serial driver keeps its own for COM1";
    EXPECT_EQ(serial.DevicePaths()[1], "/dev/ttyUSB0");
    EXPECT_STREQ(router.GetCommDevice("COM1"), "telnet");
    serial.SetDevices({{"/dev/ttyUSB0", "", "FTDI"}});
    EXPECT_EQ(router.ListDevices(),
              (std::vector<SerialDevice>{
                  {"/dev/ttyUSB0", "", "FTDI"},
                  {"telnet", "", "the virtual modem: dials telnet and SSH hosts"}}));

    const std::int16_t modem = router.OpenComm("COM1", 4096, 4096);
    // Modem ports have ids from a base of their own, which lets the router tell from the id alone
    // who gets a call.
    EXPECT_EQ(modem, PortRouter::kModemIdBase);
    EXPECT_EQ(router.OpenComm("COM1", 4096, 4096), IE_OPEN);
    // Neither the open nor the refused second one reached the serial driver.
    EXPECT_EQ(serial.Calls().openComm, 0);
    const std::int16_t line = router.OpenComm("COM2", 4096, 4096);
    EXPECT_GE(line, 0);
    EXPECT_EQ(serial.Calls().openComm, 1);

    // Line settings are kept; the speed is what CONNECT will name.
    DCB dcb;
    ASSERT_EQ(router.GetCommState(modem, dcb), 0);
    EXPECT_EQ(dcb.Id, modem);
    dcb.BaudRate = 38400;
    dcb.Parity = EVENPARITY;
    // SetCommState has no port argument: the Id inside the DCB, filled in by GetCommState, says
    // which port is meant.
    EXPECT_EQ(router.SetCommState(dcb), 0);
    DCB back;
    router.GetCommState(modem, back);
    // The whole block has to come back, parity included, although no real line uses it.
    EXPECT_EQ(back, dcb);
    dcb.BaudRate = 0;
    // A speed of zero is refused with the error code for the baud rate.
    EXPECT_EQ(router.SetCommState(dcb), IE_BAUDRATE);

    const std::uint8_t at[] = {'A', 'T', '\r'};
    EXPECT_EQ(router.WriteComm(modem, at, 3), 3);
    COMSTAT stat;
    EXPECT_EQ(router.GetCommError(modem, &stat), 0);
    // Three bytes of echo, "AT\r", and six of "\r\nOK\r\n".
    EXPECT_EQ(stat.cbInQue, 9u);
    EXPECT_GE(router.GetCommHandle(modem), 0);
    // Throws those nine bytes away, so the read below finds nothing.
    EXPECT_EQ(router.FlushComm(modem, kReceiveQueue), 0);
    std::uint8_t buffer[16];
    EXPECT_EQ(router.ReadComm(modem, buffer, sizeof buffer), 0);
    // There is no call that could carry a break.
    EXPECT_EQ(router.SendBreak(modem), -1);
    EXPECT_EQ(router.TransmitQueued(modem), 0) << "nothing waits in command mode";
    serial.SetOutputQueued(123);
    EXPECT_EQ(router.TransmitQueued(line), 123) << "the serial driver's count";

    EXPECT_EQ(router.CloseComm(modem), 0);
    // A closed id is no longer valid: closing it again or reading from it gives IE_NOPEN, and its
    // handle is -1.
    EXPECT_EQ(router.CloseComm(modem), IE_NOPEN);
    EXPECT_EQ(router.ReadComm(modem, buffer, sizeof buffer), IE_NOPEN);
    EXPECT_EQ(router.GetCommHandle(modem), -1);
    EXPECT_EQ(router.CloseComm(line), 0);
    EXPECT_EQ(serial.Calls().closeComm, 1);

    // A port named a device again is the serial driver's from the next open on.
    router.SetDevicePath(1, "/dev/ttyS7");
    EXPECT_EQ(serial.DevicePaths()[0], "/dev/ttyS7");
    router.OpenComm("COM1", 4096, 4096);
    // The second open the serial driver has seen: COM2 was the first, and the earlier opens of
    // COM1 went to the modem.
    EXPECT_EQ(serial.Calls().openComm, 2);
}
} // namespace
