#pragma once
// A Hayes-compatible modem as a pure byte machine: bytes from the terminal go in, the modem's
// echo, result codes and the remote host's bytes come out. No I/O and no clock: the program that
// serves it on a pseudo-terminal (main.cpp) moves the bytes and reports quiet spells, and tests
// drive it directly.
//
// Command mode collects a line up to carriage return and runs it when it starts with "AT". A
// dial looks the number up in a table of scripted results, one result per attempt. A "CONNECT"
// puts the modem online with a simple host that sends a greeting and then echoes every byte.
// "+++" between two quiet spells (the guard time) returns to command mode with the call held.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ModemFixture {

// The numeric result codes, as sent with ATV0.
enum class ResultCode : std::uint8_t {
    Ok = 0,
    Connect = 1,
    NoCarrier = 3,
    Error = 4,
    NoDialtone = 6,
    Busy = 7,
    NoAnswer = 8,
};

// What one dial attempt ends in. For Connect, text may carry a speed ("CONNECT 38400").
struct DialResult {
    ResultCode code = ResultCode::NoCarrier;
    std::string text = "NO CARRIER";

    bool operator==(const DialResult&) const = default;
};

// "BUSY", "NO ANSWER", "NO CARRIER", "NO DIALTONE", "ERROR", "CONNECT" or "CONNECT <speed>",
// in any letter case, blanks around it ignored. Anything else has no value.
std::optional<DialResult> ParseDialResult(std::string_view text);

// One dial script: the number and the results of its successive attempts.
struct DialScript {
    std::string number;
    std::vector<DialResult> results;
};

// "NUMBER=RESULT[,RESULT...]", as given on the fixture's command line. The number is trimmed of
// blanks and must not be empty; every result must parse.
std::optional<DialScript> ParseDialScript(std::string_view text);

// The bytes the host sends on connect when none are configured: a cleared screen, a coloured
// title line, a box of code page 437 line-drawing characters and an invitation to type.
std::string DefaultGreeting();

// The identification line ATI answers with.
inline constexpr std::string_view kIdentification = "KVTW modem fixture";

class HayesModem {
public:
    // Longest command line kept, "AT" included; a longer line answers ERROR.
    static constexpr std::size_t kMaxCommandLine = 255;

    HayesModem();

    // The results of dialing number, one per attempt; after the last, the last repeats. A number
    // without a script answers NO CARRIER.
    void SetDialScript(std::string number, std::vector<DialResult> results);
    void SetGreeting(std::string bytes) { greeting_ = std::move(bytes); }

    // Bytes from the terminal. Replies accumulate for TakeOutput.
    void Receive(std::string_view bytes);
    // The guard time has passed since the last byte received; arms and completes "+++".
    void GuardTimeElapsed();
    // The modem's bytes produced since the last call.
    std::string TakeOutput();

    // Everything received, and the command lines ended by carriage return in command mode
    // (non-empty ones, after backspace editing, without the carriage return), since the start or
    // the last ClearRecords.
    const std::string& Received() const { return received_; }
    const std::vector<std::string>& CommandLines() const { return commandLines_; }
    void ClearRecords();

    bool Online() const { return online_; }       // data passes to the host
    bool Connected() const { return connected_; } // a call is up, online or held in command mode
    bool EchoOn() const { return echo_; }
    bool Verbose() const { return verbose_; }
    bool Quiet() const { return quiet_; }
    int ResultLevel() const { return resultLevel_; } // ATX
    std::uint8_t Register(int number) const { return registers_.at(std::size_t(number)); }
    int DialAttempts(const std::string& number) const;

private:
    struct Script {
        std::vector<DialResult> results;
        int attempts = 0;
    };

    void CommandByte(char byte);
    void OnlineByte(char byte);
    void RunCommandLine(std::string_view line);
    // Runs the commands after "AT"; returns the final result, or nothing when a dial went online
    // (its CONNECT has been sent already).
    std::optional<ResultCode> RunCommands(std::string_view commands);
    void Dial(std::string_view number);
    void Connect(std::string text);
    void HangUp();
    void ResetSettings();

    // A result as the settings show it: "\r\nTEXT\r\n" verbose, "N\r" numeric, nothing quiet.
    void SendResult(ResultCode code, std::string_view verboseText);
    void SendResult(ResultCode code);
    // An information line (ATI, ATSn?): shown also when quiet.
    void SendInformation(std::string_view text);

    std::map<std::string, Script, std::less<>> scripts_;
    std::string greeting_;

    std::string line_;
    bool lineTooLong_ = false;
    std::string output_;
    std::string received_;
    std::vector<std::string> commandLines_;

    bool echo_ = true;
    bool quiet_ = false;
    bool verbose_ = true;
    int resultLevel_ = 4;
    std::array<std::uint8_t, 256> registers_{};

    bool online_ = false;
    bool connected_ = false;
    std::string connectText_;
    // Escape detection: a quiet spell seen since the last byte, and the "+" bytes after it.
    bool quietSpell_ = false;
    int escapePluses_ = 0;
};

} // namespace ModemFixture
