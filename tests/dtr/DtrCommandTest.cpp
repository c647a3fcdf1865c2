/*
 * Runs command lines through RunDtrCommand and compares standard output, standard error and the
 * exit code with fixed texts, without opening a port or device. One in-memory fake is passed
 * twice, as the register access for COM1..COM4 and as the access to devices by path, and it logs
 * both kinds separately. Each test builds a fresh fake, sets any failure text before the run, and
 * afterwards reads the registers and logs to see what was touched and in which order. Two tables
 * cover ports and device paths; the single tests cover failures, help, version and line format.
 */
#include "dtr/DtrCommand.h"
#include "dtr/DtrArguments.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The modem control register addresses of COM1..COM4 (index 0 unused).
constexpr std::array<std::uint16_t, 5> kRegisterAddress = {0, 0x3FC, 0x2FC, 0x3EC, 0x2EC};

// Four modem control registers in memory, and the lines of devices by path, with a log of every
// access.
class FakeModemControl : public ModemControlRegister, public DeviceModemLines {
public:
    // One entry per call, in call order. A write that fails is logged as well, with the value it
    // tried to store.
    struct Access {
        bool write;
        std::uint16_t address;
        std::uint8_t value;
    };

    // The start value is also kept for devices, which get no entry until they are written. Slot 0
    // of the registers stays zero.
    explicit FakeModemControl(std::uint8_t start) : start_(start) {
        for (int port = 1; port <= 4; ++port)
            registers_[port] = start;
    }

    // The value is returned even together with a failure text, so a test can show that the command
    // does not report a state from it. An empty text means no failure.
    RegisterRead Read(std::uint16_t address) override {
        const std::uint8_t value = registers_.at(PortOf(address));
        log.push_back({false, address, value});
        return {value, readFailure, dtrNotAsFound};
    }
    // The attempt is logged before the outcome is decided, and a failing write leaves the register
    // as it was. The log thus shows what was tried, Register() what took effect.
    std::string Write(std::uint16_t address, std::uint8_t value) override {
        log.push_back({true, address, value});
        if (writeFailure.empty()) registers_.at(PortOf(address)) = value;
        return writeFailure;
    }

    RegisterRead ReadDevice(const std::string& path) override {
        const std::uint8_t value = DeviceRegister(path);
        deviceLog.push_back({false, path, value});
        return {value, readFailure, dtrNotAsFound};
    }
    // Assigning through the path creates the device's entry, which from then on replaces the start
    // value in DeviceRegister.
    std::string WriteDevice(const std::string& path, std::uint8_t value) override {
        deviceLog.push_back({true, path, value});
        if (writeFailure.empty()) devices_[path] = value;
        return writeFailure;
    }

    std::uint8_t Register(int port) const { return registers_.at(port); }
    // A device's register: as the registers started until written.
    std::uint8_t DeviceRegister(const std::string& path) const {
        // find instead of operator[]: the latter would insert an unknown path with value 0, and is
        // not allowed in a const method.
        const auto found = devices_.find(path);
        return found == devices_.end() ? start_ : found->second;
    }

    struct DeviceAccess {
        bool write;
        std::string path;
        std::uint8_t value;
    };

    std::vector<Access> log;
    std::vector<DeviceAccess> deviceLog;
    std::string readFailure;
    std::string dtrNotAsFound;
    std::string writeFailure;

private:
    static int PortOf(std::uint16_t address) {
        for (int port = 1; port <= 4; ++port)
            if (kRegisterAddress[port] == address) return port;
        // ADD_FAILURE marks the test as failed but lets it run on. The 0 returned next is the
        // unused slot, so the callers' at() stays in range instead of throwing.
        ADD_FAILURE() << "access to no modem control register: 0x" << std::hex << address;
        return 0;
    }
    std::uint8_t start_;
    std::array<std::uint8_t, 5> registers_{};
    std::map<std::string, std::uint8_t> devices_;
};

constexpr const char* kSyntax = "SYNTAX: DTR {1-4} [on|off]\r\n";
constexpr const char* kOn = "DTR is ON\r\n";
constexpr const char* kOff = "DTR is OFF\r\n";

// Stands for the exact number of log entries a run must leave: 0, 1 or 2.
enum class Expect { Nothing, Report, Change };

// One row of the port table. Rows that touch nothing have port 0, which matches none of
// COM1..COM4, so every register is then expected to keep the start value and the field after is
// not looked at.
struct CommandCase {
    const char* name;
    std::string commandLine;
    std::uint8_t start; // every register starts with this value
    std::string output; // standard output, byte for byte
    int exitCode;
    Expect access;      // Nothing: no register touched; Report: one read; Change: read, write
    int port;           // the port accessed
    std::uint8_t after; // that port's register afterwards
};

// GoogleTest finds this overload by argument type and shows the row's name in its messages instead
// of the bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class DtrCommandTable : public testing::TestWithParam<CommandCase> {};

// Checks the texts, then all four registers, then the log. The registers alone could not tell a
// report from a write of the same value, so the log has to settle that.
TEST_P(DtrCommandTable, OutputExitCodeAndRegister) {
    const CommandCase& c = GetParam();
    FakeModemControl modemControl(c.start);

    const DtrResult result = RunDtrCommand(c.commandLine, modemControl, modemControl);

    EXPECT_EQ(result.standardOutput, c.output);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitCode, c.exitCode);
    for (int port = 1; port <= 4; ++port) {
        // With "1 off" and start 0x0B, COM1 must end as 0x0A while COM2..COM4 still hold 0x0B.
        const std::uint8_t expected = port == c.port ? c.after : c.start;
        EXPECT_EQ(modemControl.Register(port), expected) << "COM" << port;
        // Only DTR, bit 0, is ever changed.
        EXPECT_EQ((modemControl.Register(port) ^ c.start) & ~1, 0) << "COM" << port;
    }
    // A change counts two accesses even when DTR already has the wanted state: "1 on" with 0x0B
    // reads 0x0B and writes 0x0B back.
    const std::size_t accesses = c.access == Expect::Nothing  ? 0
                                 : c.access == Expect::Report ? 1
                                                              : 2;
    EXPECT_TRUE(modemControl.deviceLog.empty()); // no device is reached by path
    // ASSERT rather than EXPECT, as the loop below indexes the log up to this count and a shorter
    // log would be read past its end.
    ASSERT_EQ(modemControl.log.size(), accesses);
    for (std::size_t i = 0; i < accesses; ++i) {
        EXPECT_EQ(modemControl.log[i].address, kRegisterAddress[c.port]);
        EXPECT_EQ(modemControl.log[i].write, i == 1); // read first, then write back
    }
}

// 0xAA has bit 0 clear and 0x0B has it set, and both have other bits set, so a write that dropped
// those would show. Bytes 0x01 to 0x20 appear as separators, 0x7F and 0xA0 do not. The second word
// counts only as exact lower-case on or off; anything else there gives a report. In the last row
// the literal is split because a hex escape takes in all hex digits that follow, so "\x014" would
// be a single escape.
const CommandCase kCommandCases[] = {
    // The syntax message: nothing is read or written.
    {"None", "", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"OnlySeparators", " \t\r\n", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"Zero", "0", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"Five", "5", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"Word", "word", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"NumberThenLetter", "2x on", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"NoSeparatorBeforeOn", "1on", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"MinusOne", "-1", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"MinusZero", "-0", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"SignAlone", "+", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"DollarAlone", "$", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"HexTen", "$0a", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"HexDigitInDecimal", "1a", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"NegativeHex", "-$1", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"HugeNumber", "99999999999999999999999", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"DeleteIsNoSeparator", "1\x7Fon", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    {"HighByteIsNoSeparator", "1\xA0on", 0xAA, kSyntax, 1, Expect::Nothing, 0, 0},
    // Reports: one read, nothing written.
    {"LeadingZero", "02", 0xAA, kOff, 0, Expect::Report, 2, 0xAA},
    {"ManyLeadingZeros", "0004", 0x0B, kOn, 0, Expect::Report, 4, 0x0B},
    {"Hexadecimal", "$2", 0x0B, kOn, 0, Expect::Report, 2, 0x0B},
    {"PlusSign", "+3", 0xAA, kOff, 0, Expect::Report, 3, 0xAA},
    {"CapitalOn", "1 ON", 0xAA, kOff, 0, Expect::Report, 1, 0xAA},
    {"CapitalOnWhileOn", "1 ON", 0x0B, kOn, 0, Expect::Report, 1, 0x0B},
    {"CapitalOff", "4 Off", 0x0B, kOn, 0, Expect::Report, 4, 0x0B},
    {"OnWithMore", "1 onx", 0xAA, kOff, 0, Expect::Report, 1, 0xAA},
    // Set and clear: read, write back with bit 0 changed, print nothing.
    {"OnIgnoresExtra", "3 on extra", 0xAA, "", 0, Expect::Change, 3, 0xAB},
    {"OnWhileOn", "1 on", 0x0B, "", 0, Expect::Change, 1, 0x0B},
    {"OnWhileOff", "1 on", 0xAA, "", 0, Expect::Change, 1, 0xAB},
    {"Off", "1 off", 0x0B, "", 0, Expect::Change, 1, 0x0A},
    {"OffWhileOff", "1 off", 0xAA, "", 0, Expect::Change, 1, 0xAA},
    {"HexWithZero", "$04 off", 0x0B, "", 0, Expect::Change, 4, 0x0A},
    {"PlusHex", "+$2 on", 0xAA, "", 0, Expect::Change, 2, 0xAB},
    {"Tabs", "\t2\ton\t", 0xAA, "", 0, Expect::Change, 2, 0xAB},
    {"ControlSeparators",
     "\x01"
     "4\x1Foff\x20",
     0x0B, "", 0, Expect::Change, 4, 0x0A},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, DtrCommandTable, testing::ValuesIn(kCommandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) {
                             // The name becomes part of the test's name, so within a table it must
                             // be unique and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// The program name must be left out of the joined line: with "dtr" as the first word the answer
// would be the syntax message, as for "word" in the table. Here the line acts as "2 on ignored",
// and the third word has no effect.
TEST(DtrCommand, ArgumentsJoinWithoutQuoting) {
    // An argument holding a blank counts as two, as on the joined command line.
    const char* argv[] = {"dtr", "2 on", "ignored"};
    FakeModemControl modemControl(0xAA);
    const DtrResult result = RunDtrCommand(JoinArguments(3, argv), modemControl, modemControl);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(modemControl.Register(2), 0xAB);
}

// The register holds 0x0B, DTR on, yet nothing may be printed about it once the read has failed.
// Setting and clearing stop there too, since the value to write back is built from the one read.
TEST(DtrCommand, UnreadableRegisterIsOneErrorLineAndNoState) {
    for (const char* commandLine : {"1", "1 on", "1 off"}) {
        FakeModemControl modemControl(0x0B);
        modemControl.readFailure = "COM1 (/dev/ttyS0): no such device";
        const DtrResult result = RunDtrCommand(commandLine, modemControl, modemControl);
        EXPECT_EQ(result.standardOutput, "") << commandLine;
        EXPECT_EQ(result.standardError, "dtr: COM1 (/dev/ttyS0): no such device\r\n")
            << commandLine;
        EXPECT_EQ(result.exitCode, kExitFailure) << commandLine;
        EXPECT_EQ(modemControl.log.size(), 1u) << commandLine; // nothing written
    }
}

// The read succeeds here and only the write fails. The failure text already names the port; the
// command adds "dtr: " in front and CR LF behind.
TEST(DtrCommand, FailedWriteIsReported) {
    FakeModemControl modemControl(0xAA);
    modemControl.writeFailure = "COM2 (/dev/ttyS1): cannot switch the modem lines: I/O error";
    const DtrResult result = RunDtrCommand("2 on", modemControl, modemControl);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              "dtr: COM2 (/dev/ttyS1): cannot switch the modem lines: I/O error\r\n");
    EXPECT_EQ(result.exitCode, kExitFailure);
}

// The value read says DTR is on, but opening the port caused that, so printing "DTR is ON" would
// mislead. The text goes to standard error instead, with an exit code of its own.
TEST(DtrCommand, StateRaisedByTheReadIsNotReported) {
    FakeModemControl modemControl(0x0B);
    modemControl.dtrNotAsFound = "COM1 (/dev/ttyS0): opening the port set DTR on";
    const DtrResult result = RunDtrCommand("1", modemControl, modemControl);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "dtr: COM1 (/dev/ttyS0): opening the port set DTR on\r\n");
    EXPECT_EQ(result.exitCode, kExitDtrNotVisible);
}

// The same notice that blocks a report is ignored by on and off, because the final state does not
// depend on what DTR was before. From 0xAB, on leaves 0xAB and off gives 0xAA.
TEST(DtrCommand, SettingDoesNotNeedTheStateBefore) {
    const struct {
        const char* commandLine;
        std::uint8_t after;
    } cases[] = {{"1 on", 0xAB}, {"1 off", 0xAA}};
    for (const auto& c : cases) {
        FakeModemControl modemControl(0xAB);
        modemControl.dtrNotAsFound = "COM1 (/dev/ttyS0): opening the port set DTR on";
        const DtrResult result = RunDtrCommand(c.commandLine, modemControl, modemControl);
        EXPECT_EQ(result.standardOutput, "") << c.commandLine;
        EXPECT_EQ(result.standardError, "") << c.commandLine;
        EXPECT_EQ(result.exitCode, kExitDone) << c.commandLine;
        EXPECT_EQ(modemControl.Register(1), c.after) << c.commandLine;
    }
}

// A device path as the first argument: the same answers as for a port, on that device's lines
// and no COM port's.
struct DeviceCase {
    const char* name;
    std::string commandLine;
    std::uint8_t start; // every register and device starts with this value
    // There is no exit code beside it, because every row of this table must end with kExitDone.
    std::string output;
    Expect access;
    std::string path;   // the device accessed
    std::uint8_t after; // its register afterwards
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

class DtrDeviceTable : public testing::TestWithParam<DeviceCase> {};

TEST_P(DtrDeviceTable, OutputExitCodeAndDevice) {
    const DeviceCase& c = GetParam();
    FakeModemControl modemControl(c.start);

    // The fake stands for both interfaces, so an access by the wrong route lands in the other log
    // and is noticed.
    const DtrResult result = RunDtrCommand(c.commandLine, modemControl, modemControl);

    EXPECT_EQ(result.standardOutput, c.output);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitCode, kExitDone);
    EXPECT_TRUE(modemControl.log.empty()); // no COM port's register
    for (int port = 1; port <= 4; ++port)
        EXPECT_EQ(modemControl.Register(port), c.start) << "COM" << port;
    // For a device that was never written this gives the start value, so in report rows it cannot
    // prove an access; the log checks below do.
    EXPECT_EQ(modemControl.DeviceRegister(c.path), c.after);
    EXPECT_EQ((c.after ^ c.start) & ~1, 0); // only DTR changes
    // Two outcomes suffice, as no row of this table expects Expect::Nothing.
    const std::size_t accesses = c.access == Expect::Report ? 1 : 2;
    ASSERT_EQ(modemControl.deviceLog.size(), accesses);
    for (std::size_t i = 0; i < accesses; ++i) {
        // The path must arrive exactly as typed, without being made absolute: "./ttyX" stays
        // "./ttyX".
        EXPECT_EQ(modemControl.deviceLog[i].path, c.path);
        EXPECT_EQ(modemControl.deviceLog[i].write, i == 1); // read first, then write back
    }
}

// A slash anywhere in the first word makes it a path, as "dev/ttyS1" shows, while "word" in the
// port table gets the syntax message. The second word follows the same rules as for a port: "ON"
// only reports.
const DeviceCase kDeviceCases[] = {
    {"Report", "/dev/ttyUSB0", 0xAA, kOff, Expect::Report, "/dev/ttyUSB0", 0xAA},
    {"ReportOn", "/dev/ttyACM0", 0x0B, kOn, Expect::Report, "/dev/ttyACM0", 0x0B},
    {"CapitalOnReports", "/dev/ttyUSB0 ON", 0xAA, kOff, Expect::Report, "/dev/ttyUSB0", 0xAA},
    {"On", "/dev/ttyUSB0 on", 0xAA, "", Expect::Change, "/dev/ttyUSB0", 0xAB},
    {"Off", "/dev/ttyUSB1 off", 0x0B, "", Expect::Change, "/dev/ttyUSB1", 0x0A},
    {"OffWhileOff", "/dev/ttyS0 off", 0xAA, "", Expect::Change, "/dev/ttyS0", 0xAA},
    {"ById", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0 on", 0xAA, "", Expect::Change,
     "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", 0xAB},
    {"Relative", "./ttyX on", 0xAA, "", Expect::Change, "./ttyX", 0xAB},
    {"SlashInside", "dev/ttyS1", 0x0B, kOn, Expect::Report, "dev/ttyS1", 0x0B},
    {"SeparatorsAndExtra", "\t/dev/ttyUSB0\x1Foff extra", 0x0B, "", Expect::Change, "/dev/ttyUSB0",
     0x0A},
};

INSTANTIATE_TEST_SUITE_P(DevicePaths, DtrDeviceTable, testing::ValuesIn(kDeviceCases),
                         [](const testing::TestParamInfo<DeviceCase>& info) {
                             return std::string(info.param.name);
                         });

// Each row sets off one kind of failure. A failing read is tried with a report and with on, a
// failing write with off, and the notice about DTR with a report, the one command that depends on
// it.
TEST(DtrCommand, DeviceFailuresAreOneErrorLine) {
    const struct {
        const char* commandLine;
        bool readFails;
        bool writeFails;
        bool dtrNotAsFound;
        int exitCode;
    } rows[] = {
        {"/dev/ttyUSB0", true, false, false, kExitFailure},
        {"/dev/ttyUSB0 on", true, false, false, kExitFailure},
        {"/dev/ttyUSB0 off", false, true, false, kExitFailure},
        {"/dev/ttyUSB0", false, false, true, kExitDtrNotVisible},
    };
    // One text serves all three kinds, so the expected error line is the same in each row and only
    // the exit code differs.
    const std::string failure = "/dev/ttyUSB0: something went wrong";
    for (const auto& row : rows) {
        FakeModemControl modemControl(0x0B);
        if (row.readFails) modemControl.readFailure = failure;
        if (row.writeFails) modemControl.writeFailure = failure;
        if (row.dtrNotAsFound) modemControl.dtrNotAsFound = failure;
        const DtrResult result = RunDtrCommand(row.commandLine, modemControl, modemControl);
        EXPECT_EQ(result.standardOutput, "") << row.commandLine;
        EXPECT_EQ(result.standardError, "dtr: " + failure + "\r\n") << row.commandLine;
        EXPECT_EQ(result.exitCode, row.exitCode) << row.commandLine;
        EXPECT_TRUE(modemControl.log.empty()) << row.commandLine;
    }
}

// --help and --version as the first argument: an answer on standard output, exit code 0, and no
// port or device touched, whatever follows. Other spellings stay words: the syntax message.
TEST(DtrCommand, HelpAndVersion) {
    const std::string version = std::string("dtr ") + DTR_EXPECTED_VERSION + "\r\n";
    const struct {
        const char* commandLine;
        const char* answer; // "help", "version" or "syntax"
    } rows[] = {
        {"--help", "help"},
        {" \t--help", "help"},
        {"--help 1 on", "help"},
        {"--help --version", "help"},
        {"--version", "version"},
        {"--version /dev/ttyUSB0 off", "version"},
        {"--version --help", "version"},
        {"--HELP", "syntax"},
        {"--helpx", "syntax"},
        {"-help", "syntax"},
        {"help", "syntax"},
        {"-h", "syntax"},
        {"--", "syntax"},
        {"-V", "syntax"},
        {"--Version", "syntax"},
        {"1--help", "syntax"},
    };
    // The first word alone decides: "--help --version" gives help and "--version --help" the
    // version. Both logs must stay empty, even where a valid port or device command follows.
    for (const auto& row : rows) {
        FakeModemControl modemControl(0xAA);
        const DtrResult result = RunDtrCommand(row.commandLine, modemControl, modemControl);
        const std::string answer = row.answer;
        if (answer == "help") {
            // rfind with position 0 can match only at the very start, so this is a prefix test;
            // the rest of the help text is checked just for certain words.
            EXPECT_EQ(result.standardOutput.rfind("Usage: dtr {1-4|DEVICE} [on|off]\r\n", 0), 0u)
                << row.commandLine;
            for (const char* word : {"--help", "--version", "DTR_COM1", "/dev/ttyUSB0", "on | off"})
                EXPECT_NE(result.standardOutput.find(word), std::string::npos)
                    << row.commandLine << ": " << word;
        } else if (answer == "version") {
            EXPECT_EQ(result.standardOutput, version) << row.commandLine;
        } else {
            EXPECT_EQ(result.standardOutput, kSyntax) << row.commandLine;
        }
        EXPECT_EQ(result.exitCode, answer == "syntax" ? kExitSyntax : kExitDone) << row.commandLine;
        EXPECT_EQ(result.standardError, "") << row.commandLine;
        EXPECT_TRUE(modemControl.log.empty()) << row.commandLine;
        EXPECT_TRUE(modemControl.deviceLog.empty()) << row.commandLine;
    }
}

// Walks through the help text line by line, so one bare LF, stray CR or overlong line fails with
// that line shown.
TEST(DtrCommand, UsageLinesEndWithCrLfAndFitATerminal) {
    FakeModemControl modemControl(0xAA);
    const std::string usage = RunDtrCommand("--help", modemControl, modemControl).standardOutput;
    ASSERT_GE(usage.size(), 2u);
    EXPECT_EQ(usage.substr(usage.size() - 2), "\r\n");
    std::size_t start = 0;
    // Each line is cut before its LF and still holds its CR. For "ab\r\n" the line is "ab\r", its
    // width is 3 - 1 = 2, and the next search starts at 4.
    for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = usage.substr(start, end - start);
        // Must come before back(), which is undefined on an empty string. An empty line here means
        // an LF without a CR; a blank line of the text still holds its CR.
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r') << line;
        EXPECT_LE(line.size() - 1, 80u) << line;
        // The first CR found must be the last character, which rules out a second one inside the
        // line.
        EXPECT_EQ(line.find('\r'), line.size() - 1) << line;
    }
    // The search ended right behind the last LF, so no unterminated text is left over.
    EXPECT_EQ(start, usage.size());
}

} // namespace
