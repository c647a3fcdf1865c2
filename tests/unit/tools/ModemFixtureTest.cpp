// The Hayes modem model behind the modem fixture: what a terminal sees for the bytes it sends.
#include "modem_fixture/ModemFixture.h"
#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using namespace ModemFixture;

// These serve both as results to script a dial with and as the values the parser must produce. The
// text is what the modem reports in words.
const DialResult kBusy{ResultCode::Busy, "BUSY"};
const DialResult kNoAnswer{ResultCode::NoAnswer, "NO ANSWER"};
const DialResult kNoDialtone{ResultCode::NoDialtone, "NO DIALTONE"};
const DialResult kConnect{ResultCode::Connect, "CONNECT 38400"};

// Every test starts with a new modem in its default settings: echo on, results in words.
class Modem : public ::testing::Test {
protected:
    // A short marker keeps the expected strings readable and shows exactly where the greeting
    // falls in the output.
    Modem() { modem.SetGreeting("<greeting>"); }

    // What the modem answers to bytes.
    std::string Send(std::string_view bytes) {
        // The modem answers within Receive, without threads or timers. TakeOutput empties the
        // output, so each call returns only what these bytes caused.
        modem.Receive(bytes);
        return modem.TakeOutput();
    }
    // What the modem answers to bytes when it does not echo them.
    std::string Answer(std::string_view bytes) {
        // The echo and OK of this line are taken out by Send and dropped. Call this only in
        // command mode: during a call the host would get the bytes as data.
        Send("ATE0\r");
        return Send(bytes);
    }

    HayesModem modem;
};

// One parameter of the command table. The sent bytes also make the test's name, so no two entries
// may spell alike, as GoogleTest refuses duplicate names.
struct Exchange {
    std::string sent;
    std::string answered;
};

// The bytes sent, spelled as a test name: letters and digits as they are, a blank as a break,
// control bytes and signs by name, other bytes in hex, a run of more than three bytes counted.
// "ATS7?\r" is ATS7_QM_CR, "ATQ0\b\b\b\b\b\bAT\r" is ATQ0_6xBS_AT_CR.
std::string Spelled(const std::string& bytes) {
    std::string name;
    bool afterLetter = false; // letters and digits run on; other words stand between '_'
    // run is measured inside the body and is also the step, so a counted run is skipped as a
    // whole.
    for (std::size_t i = 0, run = 1; i < bytes.size(); i += run) {
        // Unsigned, because std::isalnum is undefined for negative values, which bytes above 127
        // would be where char is signed.
        const unsigned char c = bytes[i];
        for (run = 1; i + run < bytes.size() && bytes[i + run] == bytes[i];)
            ++run;
        // Short runs are spelled byte by byte: two carriage returns give CR_CR, while four letters
        // E give 4xE.
        if (run <= 3) run = 1;
        if (c == ' ') {
            // A blank adds no word but ends the current one, so "atq0 v1 x3\r" becomes
            // atq0_v1_x3_CR.
            afterLetter = false;
            continue;
        }
        std::string word;
        switch (c) {
        case '\r': word = "CR"; break;
        case '\n': word = "LF"; break;
        case '\b': word = "BS"; break;
        case '=': word = "EQ"; break;
        case '?': word = "QM"; break;
        case '&': word = "AMP"; break;
        default:
            if (std::isalnum(c)) {
                word = char(c);
            } else {
                // Room for the x, two hex digits and the closing zero.
                char hex[4];
                std::snprintf(hex, sizeof hex, "x%02X", c);
                word = hex;
            }
        }
        // A counted run is no letter even if its byte is one, so it gets separators on both sides.
        const bool letter = std::isalnum(c) && run == 1;
        if (run > 1) word = std::to_string(run) + "x" + word;
        // Only a letter that follows a letter is joined without '_'. The bytes C1 54 0D become
        // xC1_T_CR.
        if (!name.empty() && !(letter && afterLetter)) name += '_';
        name += word;
        afterLetter = letter;
    }
    return name;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Exchange. It makes a failure show the readable spelling instead of raw bytes.
void PrintTo(const Exchange& exchange, std::ostream* out) {
    *out << Spelled(exchange.sent);
}

// Each parameter runs on a modem of its own, so entries that change settings, such as ATE1 or ATZ,
// do not affect the others.
class CommandAnswer : public Modem, public ::testing::WithParamInterface<Exchange> {};

TEST_P(CommandAnswer, WithoutEcho) {
    // An echo setting takes hold only after its own line has been read, so even the ATE1 entry is
    // answered without an echo.
    EXPECT_EQ(Answer(GetParam().sent), GetParam().answered);
}

// Some entries sit on a boundary. C1 without its top bit is 41, the letter A. Six backspaces after
// the four characters of ATQ0 leave two that find an empty line and do nothing. The run of E is
// the full line limit, so with AT in front the line is two characters too long and is refused. A
// register is shown as three digits, before the OK.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandAnswer,
    ::testing::Values(Exchange{"AT\r", "\r\nOK\r\n"}, Exchange{"at\r", "\r\nOK\r\n"},
                      Exchange{"aT\r", "\r\nOK\r\n"}, Exchange{"ATQ0V1X3\r", "\r\nOK\r\n"},
                      Exchange{"atq0 v1 x3\r", "\r\nOK\r\n"}, Exchange{"ATZ\r", "\r\nOK\r\n"},
                      Exchange{"ATE1\r", "\r\nOK\r\n"}, Exchange{"ATH\r", "\r\nOK\r\n"},
                      Exchange{"ATH0M1L2\r", "\r\nOK\r\n"}, Exchange{"ATS0=1\r", "\r\nOK\r\n"},
                      Exchange{"AT&F&C1&D2\r", "\r\nOK\r\n"},
                      Exchange{"ATS7?\r", "\r\n050\r\n\r\nOK\r\n"},
                      Exchange{"ATS7=30S7?\r", "\r\n030\r\n\r\nOK\r\n"},
                      Exchange{"ATI\r", "\r\nKVTW modem fixture\r\n\r\nOK\r\n"},
                      // Parity in bit 7 does not hide the command.
                      Exchange{"\xc1\x54\r", "\r\nOK\r\n"},
                      // Unknown commands and values out of range.
                      Exchange{"ATY\r", "\r\nERROR\r\n"}, Exchange{"ATE2\r", "\r\nERROR\r\n"},
                      Exchange{"ATX5\r", "\r\nERROR\r\n"}, Exchange{"ATQ0V1Y\r", "\r\nERROR\r\n"},
                      Exchange{"ATS256=1\r", "\r\nERROR\r\n"},
                      Exchange{"ATS2=300\r", "\r\nERROR\r\n"}, Exchange{"ATS\r", "\r\nERROR\r\n"},
                      Exchange{"AT&Q\r", "\r\nERROR\r\n"}, Exchange{"ATO\r", "\r\nNO CARRIER\r\n"},
                      Exchange{"AT" + std::string(HayesModem::kMaxCommandLine, 'E') + "\r",
                               "\r\nERROR\r\n"},
                      // Lines that are no command get no answer.
                      Exchange{"hello\r", ""}, Exchange{"A\r", ""}, Exchange{"\r", ""},
                      // Line feeds are ignored, backspace edits.
                      Exchange{"\nA\nT\n\r\n", "\r\nOK\r\n"}, Exchange{"ATY\bE0\r", "\r\nOK\r\n"},
                      Exchange{"ATQ0\b\b\b\b\b\bAT\r", "\r\nOK\r\n"}),
    [](const auto& info) { return Spelled(info.param.sent); });

TEST_F(Modem, EchoesTheCommandLineAsTypedWhileEchoIsOn) {
    EXPECT_EQ(Send("ATQ0V1X3\r"), "ATQ0V1X3\r\r\nOK\r\n");
    // The backspace is echoed as it came while it also edits the line, so AX, backspace, T runs as
    // AT. The line feed is dropped and not echoed.
    EXPECT_EQ(Send("AX\bT\n\r"), "AX\bT\r\r\nOK\r\n");
    EXPECT_EQ(Send("no command\r"), "no command\r");
    // The line that turns echo off is still echoed; the next is not.
    EXPECT_EQ(Send("ATE0\r"), "ATE0\r\r\nOK\r\n");
    EXPECT_EQ(Send("AT\r"), "\r\nOK\r\n");
    // Echo comes back only after this line, so the line itself is not echoed.
    EXPECT_EQ(Send("ATE1\r"), "\r\nOK\r\n");
    EXPECT_EQ(Send("AT\r"), "AT\r\r\nOK\r\n");
}

TEST_F(Modem, NumericAndQuietResults) {
    modem.SetDialScript("1", {kBusy});
    modem.SetDialScript("2", {kNoAnswer});
    modem.SetDialScript("3", {kConnect});
    Send("ATE0\r");
    // A numeric result is the digit and a carriage return, with no line break before it. V0
    // already applies to the result of its own line.
    EXPECT_EQ(Send("ATV0\r"), "0\r");
    EXPECT_EQ(Send("ATY\r"), "4\r");
    EXPECT_EQ(Send("ATI\r"), "KVTW modem fixture\r\n0\r");
    EXPECT_EQ(Send("ATDT1\r"), "7\r");
    EXPECT_EQ(Send("ATDT2\r"), "8\r");
    // Number 9 has no script, and such a dial ends in NO CARRIER, code 3.
    EXPECT_EQ(Send("ATDT9\r"), "3\r");
    // Commands on a line run from left to right, so the level is set before the dial that follows
    // it.
    EXPECT_EQ(Send("ATX2DT1\r"), "3\r"); // busy is not told below level 3
    EXPECT_EQ(Send("ATX4DT3\r"), "1\r<greeting>");
    // The modem is online now and would pass commands on to the host. Quiet, three pluses and
    // quiet bring it back to command mode.
    modem.GuardTimeElapsed();
    Send("+++");
    modem.GuardTimeElapsed();
    // Send already took the host's echo of the pluses, so only the result of the escape is left.
    EXPECT_EQ(modem.TakeOutput(), "0\r");

    EXPECT_EQ(Send("ATQ1\r"), "");
    EXPECT_EQ(Send("ATY\r"), "");
    EXPECT_EQ(Send("ATI\r"), "KVTW modem fixture\r\n"); // information is not a result
    // The line runs as a whole before its result is formed, so the OK shows although quiet was on
    // when the line arrived.
    EXPECT_EQ(Send("ATQ0V1\r"), "\r\nOK\r\n");
}

TEST_F(Modem, ZResetsTheSettingsAndEndsTheCall) {
    modem.SetDialScript("3", {kConnect});
    // Each setting is moved off its default, so that every check after the reset can fail.
    Send("ATE0Q1V0X0S7=9\r");
    Send("ATDT3\r");
    modem.GuardTimeElapsed();
    Send("+++");
    modem.GuardTimeElapsed();
    // The escape must leave the call up; otherwise the check that Z ends it would prove nothing.
    ASSERT_TRUE(modem.Connected());
    EXPECT_EQ(Send("ATZ\r"), "\r\nOK\r\n"); // shown: Z turned results on again
    EXPECT_FALSE(modem.Connected());
    EXPECT_TRUE(modem.EchoOn());
    EXPECT_FALSE(modem.Quiet());
    EXPECT_TRUE(modem.Verbose());
    EXPECT_EQ(modem.ResultLevel(), 4);
    // Register 7 held 9 before the reset.
    EXPECT_EQ(modem.Register(7), 50);
}

TEST_F(Modem, DialScriptGivesOneResultPerAttemptAndRepeatsTheLast) {
    // Three results for five dials: the fourth and fifth get the third result again.
    modem.SetDialScript("5550101", {kBusy, kNoAnswer, kBusy});
    Send("ATE0\r");
    const std::vector<std::string> expected{"\r\nBUSY\r\n", "\r\nNO ANSWER\r\n", "\r\nBUSY\r\n",
                                            "\r\nBUSY\r\n", "\r\nBUSY\r\n"};
    for (std::size_t attempt = 0; attempt < expected.size(); ++attempt)
        EXPECT_EQ(Send("ATDT5550101\r"), expected[attempt]) << "attempt " << attempt + 1;
    // The count goes on past the end of the script.
    EXPECT_EQ(modem.DialAttempts("5550101"), 5);
    EXPECT_FALSE(modem.Connected());
}

TEST_F(Modem, DialedNumberIsTheRestOfTheLineTrimmed) {
    // The two numbers differ only in the inner blank. It belongs to the number, while blanks
    // around the number do not.
    modem.SetDialScript("555 0101", {kBusy});
    modem.SetDialScript("5550101", {kNoAnswer});
    struct Case {
        std::string line;
        std::string answer;
    };
    // T or P after D is optional and not part of the number. An empty number, like one without a
    // script, ends in NO CARRIER.
    const Case cases[] = {
        {"ATDT555 0101\r", "\r\nBUSY\r\n"},       {"ATDP 555 0101 \r", "\r\nBUSY\r\n"},
        {"atdt5550101\r", "\r\nNO ANSWER\r\n"},   {"ATD5550101\r", "\r\nNO ANSWER\r\n"},
        {"ATX3DT5550101\r", "\r\nNO ANSWER\r\n"}, {"ATDT5550102\r", "\r\nNO CARRIER\r\n"},
        {"ATDT\r", "\r\nNO CARRIER\r\n"},
    };
    Send("ATE0\r");
    for (const Case& c : cases)
        EXPECT_EQ(Send(c.line), c.answer) << testing::PrintToString(c.line);
}

TEST_F(Modem, ResultLevelDecidesWhatADialTells) {
    // A number is matched as text, so words can stand in for digits.
    modem.SetDialScript("busy", {kBusy});
    modem.SetDialScript("dialtone", {kNoDialtone});
    struct Case {
        int level;
        std::string busy;
        std::string noDialtone;
    };
    // Busy is told from level 3 on, the missing dial tone only at 2 and 4. Where the level hides a
    // result, NO CARRIER takes its place.
    const Case cases[] = {
        {0, "NO CARRIER", "NO CARRIER"},  {1, "NO CARRIER", "NO CARRIER"},
        {2, "NO CARRIER", "NO DIALTONE"}, {3, "BUSY", "NO CARRIER"},
        {4, "BUSY", "NO DIALTONE"},
    };
    Send("ATE0\r");
    for (const Case& c : cases) {
        Send("ATX" + std::to_string(c.level) + "\r");
        EXPECT_EQ(Send("ATDTbusy\r"), "\r\n" + c.busy + "\r\n") << "X" << c.level;
        EXPECT_EQ(Send("ATDTdialtone\r"), "\r\n" + c.noDialtone + "\r\n") << "X" << c.level;
    }
}

TEST_F(Modem, ConnectSendsTheGreetingThenTheHostEchoesEveryByte) {
    modem.SetDialScript("5550101", {kBusy, kNoAnswer, kConnect});
    EXPECT_EQ(Send("ATQ0V1X3\r"), "ATQ0V1X3\r\r\nOK\r\n");
    EXPECT_EQ(Send("ATDT5550101\r"), "ATDT5550101\r\r\nBUSY\r\n");
    EXPECT_EQ(Send("ATDT5550101\r"), "ATDT5550101\r\r\nNO ANSWER\r\n");
    // Bytes after the dial command in the same read already go to the host.
    EXPECT_EQ(Send("ATDT5550101\rhi"), "ATDT5550101\r\r\nCONNECT 38400\r\n<greeting>hi");
    EXPECT_TRUE(modem.Online());

    // All 256 values go through in one piece. Online, nothing is stripped, edited or run: not bit
    // 7, backspace, carriage return or line feed.
    const std::string everyByte = [] {
        std::string bytes;
        for (int b = 0; b < 256; ++b)
            bytes += char(b);
        return bytes;
    }();
    EXPECT_EQ(Send(everyByte), everyByte);
    EXPECT_EQ(Send("AT\r"), "AT\r"); // online, no command
    // The setup line and three dials. Neither "hi" nor the AT sent online counts as a command
    // line.
    EXPECT_EQ(modem.CommandLines().size(), 4u);
}

TEST_F(Modem, ConnectWithoutSpeedAtLevelZero) {
    modem.SetDialScript("1", {kConnect});
    // At level 0 the scripted "CONNECT 38400" loses its speed.
    EXPECT_EQ(Answer("ATX0DT1\r"), "\r\nCONNECT\r\n<greeting>");
}

TEST_F(Modem, EscapeNeedsThreePlusesBetweenQuietSpells) {
    modem.SetDialScript("1", {kConnect});
    Answer("ATDT1\r");
    struct Case {
        const char* what;
        bool quietBefore;
        std::string bytes;
        bool quietAfter;
        bool escapes;
    };
    // The case that escapes has to come last, since the loop requires the modem to be online at
    // the start of each.
    const Case cases[] = {
        {"no quiet spell before", false, "+++", true, false},
        {"no quiet spell after", true, "+++", false, false},
        {"four pluses", true, "++++", true, false},
        {"two pluses", true, "++", true, false},
        {"other byte between", true, "++x+", true, false},
        {"in data", true, "a+++", true, false},
        {"three pluses", true, "+++", true, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(modem.Online()) << c.what;
        // Ordinary data ends the quiet spell left over from the case before. Without it, the case
        // with no quiet spell before would in fact have one.
        Send("data");
        if (c.quietBefore) modem.GuardTimeElapsed();
        EXPECT_EQ(Send(c.bytes), c.bytes) << c.what; // the host sees and echoes them
        if (c.quietAfter) modem.GuardTimeElapsed();
        // The OK comes with the second quiet spell and not with the pluses, so it is read
        // separately from their echo.
        EXPECT_EQ(modem.TakeOutput(), c.escapes ? "\r\nOK\r\n" : "") << c.what;
        EXPECT_EQ(modem.Online(), !c.escapes) << c.what;
    }
}

TEST_F(Modem, EscapedCallResumesWithOAndEndsWithH) {
    modem.SetDialScript("1", {kConnect});
    Answer("ATDT1\r");
    modem.GuardTimeElapsed();
    Send("+++");
    modem.GuardTimeElapsed();
    // Drops the OK of the escape, so that the next answer stands alone.
    modem.TakeOutput();
    EXPECT_TRUE(modem.Connected());

    EXPECT_EQ(Send("AT\r"), "\r\nOK\r\n");
    // O resumes the same call and reports the speed it connected with.
    EXPECT_EQ(Send("ATO\r"), "\r\nCONNECT 38400\r\n"); // no second greeting
    EXPECT_EQ(Send("x"), "x");

    modem.GuardTimeElapsed();
    Send("+++");
    modem.GuardTimeElapsed();
    modem.TakeOutput();
    EXPECT_EQ(Send("ATH\r"), "\r\nOK\r\n");
    EXPECT_FALSE(modem.Connected());
    // With the call hung up there is nothing to return to.
    EXPECT_EQ(Send("ATO\r"), "\r\nNO CARRIER\r\n");
}

TEST_F(Modem, RecordsEveryByteAndTheCommandLines) {
    modem.SetDialScript("5550101", {kConnect});
    // The raw record keeps line feeds and backspaces; the list holds lines as edited. The last
    // carriage return ends an empty line, which is not listed, while "hello" is listed although it
    // is no command.
    Send("ATQ0V1X3\r\nhello\rAT\bTZ\r\r");
    Send("ATDT5550101\r");
    // Sent during the call, so it appears in the raw bytes only.
    Send("online\r");
    EXPECT_EQ(modem.Received(), "ATQ0V1X3\r\nhello\rAT\bTZ\r\rATDT5550101\ronline\r");
    EXPECT_EQ(modem.CommandLines(),
              (std::vector<std::string>{"ATQ0V1X3", "hello", "ATZ", "ATDT5550101"}));

    modem.ClearRecords();
    EXPECT_EQ(modem.Received(), "");
    EXPECT_TRUE(modem.CommandLines().empty());
}

TEST(DefaultGreeting, ClearsTheScreenAndShowsTitleBoxAndInvitation) {
    const std::string greeting = DefaultGreeting();
    // Attributes are reset before the clear, so old colours do not carry over into the cleared
    // screen.
    EXPECT_TRUE(greeting.starts_with("\x1b[0m\x1b[2J"));
    EXPECT_NE(greeting.find("KVTW modem fixture host"), std::string::npos);
    EXPECT_NE(greeting.find("\x1b[1;33;44m"), std::string::npos);
    // The double-line corners of code page 437. They are converted back to char for the search,
    // because the string holds them as char.
    for (const unsigned char corner : {0xC9, 0xBB, 0xC8, 0xBC})
        EXPECT_NE(greeting.find(char(corner)), std::string::npos) << int(corner);
    EXPECT_TRUE(greeting.ends_with("Type to see the echo.\r\n"));
}

TEST(ParseDialResult, KnownResultsInAnyCase) {
    struct Case {
        std::string text;
        std::optional<DialResult> result;
    };
    // Case and outer blanks do not matter, and blanks before the speed shrink to one. The fixed
    // phrases are stricter: two blanks inside NO ANSWER do not match. CONNECTED shows that CONNECT
    // must be a whole word, not just a prefix.
    const Case cases[] = {
        {"BUSY", kBusy},
        {" no answer ", kNoAnswer},
        {"No Carrier", DialResult{ResultCode::NoCarrier, "NO CARRIER"}},
        {"NO DIALTONE", kNoDialtone},
        {"ERROR", DialResult{ResultCode::Error, "ERROR"}},
        {"CONNECT", DialResult{ResultCode::Connect, "CONNECT"}},
        {"connect 38400", kConnect},
        {"CONNECT  2400/ARQ ", DialResult{ResultCode::Connect, "CONNECT 2400/ARQ"}},
        {"CONNECTED", std::nullopt},
        {"OK", std::nullopt},
        {"", std::nullopt},
        {"NO  ANSWER", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDialResult(c.text), c.result) << testing::PrintToString(c.text);
}

TEST(ParseDialScript, NumberAndResults) {
    const auto script = ParseDialScript("5550101=BUSY,NO ANSWER,CONNECT 38400");
    // ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(script);
    EXPECT_EQ(script->number, "5550101");
    EXPECT_EQ(script->results, (std::vector<DialResult>{kBusy, kNoAnswer, kConnect}));

    EXPECT_EQ(ParseDialScript(" 555 0101 =busy")->number, "555 0101");
    // In order: no equals sign, no number, no results, an empty last result and an unknown one. A
    // single bad result rejects the whole script.
    for (const char* bad : {"5550101", "=BUSY", "5550101=", "5550101=BUSY,", "1=BUSY,RING"})
        EXPECT_FALSE(ParseDialScript(bad)) << bad;
}

} // namespace
