/*
 * Plays the modem's side of a serial line for a terminal under test: bytes go in through Receive,
 * and replies collect until TakeOutput fetches them. Offline, bytes build a command line that runs
 * at the carriage return; online, each byte is echoed as if by a remote host. A dial looks up its
 * number in the scripts set beforehand, and a CONNECT result switches to online mode and sends the
 * greeting. No clock runs here, so the caller reports silence through GuardTimeElapsed, once
 * before and once after the escape characters, to get back to command mode with the call still up.
 */
#include "modem_fixture/ModemFixture.h"

#include <algorithm>

namespace ModemFixture {
namespace {

// Command characters arrive with whatever the terminal's parity put in bit 7.
char Upper(char byte) {
    const char c = char(byte & 0x7f);
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool IsDigit(char byte) {
    const char c = char(byte & 0x7f);
    return c >= '0' && c <= '9';
}

// The result is a view into the argument's characters, so it must not outlive them. Text that is
// empty or all blanks gives an empty view.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string UpperCopy(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
    return upper;
}

std::string_view VerboseText(ResultCode code) {
    switch (code) {
    case ResultCode::Ok: return "OK";
    case ResultCode::Connect: return "CONNECT";
    case ResultCode::NoCarrier: return "NO CARRIER";
    case ResultCode::Error: return "ERROR";
    case ResultCode::NoDialtone: return "NO DIALTONE";
    case ResultCode::Busy: return "BUSY";
    case ResultCode::NoAnswer: return "NO ANSWER";
    }
    // Reached only by a value that is none of the enumerators above.
    return "ERROR";
}

// The result-code level (ATX) decides how much a dial result tells: level 0 gives CONNECT
// without the speed, busy is reported from level 3 on and no dial tone at levels 2 and 4;
// what is not reported comes out as NO CARRIER.
DialResult ShownAtLevel(const DialResult& result, int level) {
    // The default-constructed result stands in for whatever the level hides; Dial starts from the
    // same default for numbers without a script.
    const DialResult noCarrier{};
    switch (result.code) {
    case ResultCode::Connect:
        return level == 0 ? DialResult{ResultCode::Connect, "CONNECT"} : result;
    case ResultCode::Busy: return level >= 3 ? result : noCarrier;
    // Not a threshold like Busy: level 3 hides a missing dial tone although level 2 shows it.
    case ResultCode::NoDialtone: return level == 2 || level == 4 ? result : noCarrier;
    default: return result;
    }
}

// Reads the decimal number at commands[i...], advancing i; no digits read as 0.
int ReadNumber(std::string_view commands, std::size_t& i) {
    int value = 0;
    while (i < commands.size() && IsDigit(commands[i])) {
        // Capping at 1000 keeps long digit strings from overflowing while staying above every
        // limit the callers test. For example 99999 goes 9, 99, 999, 1000, 1000 and is then
        // rejected as out of range.
        value = std::min(value * 10 + (commands[i] & 0x0f), 1000);
        ++i;
    }
    return value;
}

// Hayes factory values of the registers the fixture knows; the others are 0.
constexpr std::array<std::pair<int, std::uint8_t>, 12> kRegisterDefaults{{
    {0, 0},   // rings to answer on
    {2, 43},  // escape character '+'
    {3, 13},  // command line end, carriage return
    {4, 10},  // line feed
    {5, 8},   // backspace
    {6, 2},   // seconds to wait for dial tone
    {7, 50},  // seconds to wait for carrier
    {8, 2},   // comma pause
    {9, 6},   // carrier detect time
    {10, 14}, // carrier loss time
    {11, 95}, // tone duration
    {12, 50}, // guard time, fiftieths of a second
}};

} // namespace

// Case and surrounding blanks don't matter, and the returned text is in upper case. OK is not
// accepted, since it is not the outcome of a dial.
std::optional<DialResult> ParseDialResult(std::string_view text) {
    const std::string upper = UpperCopy(Trim(text));
    static constexpr std::array<ResultCode, 5> kPlainResults{
        ResultCode::Busy, ResultCode::NoAnswer, ResultCode::NoCarrier, ResultCode::NoDialtone,
        ResultCode::Error};
    for (const ResultCode code : kPlainResults)
        if (upper == VerboseText(code)) return DialResult{code, upper};

    const std::string_view connect = VerboseText(ResultCode::Connect);
    if (upper == connect) return DialResult{ResultCode::Connect, upper};
    // The exact match was handled above, so a text that starts with CONNECT is longer here and the
    // index is valid. Blanks before the speed shrink to one: "connect   2400" gives "CONNECT
    // 2400", while "CONNECT2400" is refused.
    if (upper.starts_with(connect) && upper[connect.size()] == ' ')
        return DialResult{ResultCode::Connect,
                          std::string(connect) + " " +
                              std::string(Trim(std::string_view(upper).substr(connect.size())))};
    return std::nullopt;
}

// Reads NUMBER=RESULT,RESULT,... such as "5551234=busy,connect 2400", which gives two results in
// dialling order. One bad item rejects the whole script, and so does an empty one, as in
// "5551234=" or after a trailing comma; a script that is returned therefore has at least one
// result.
std::optional<DialScript> ParseDialScript(std::string_view text) {
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    DialScript script;
    script.number = std::string(Trim(text.substr(0, equals)));
    if (script.number.empty()) return std::nullopt;

    std::string_view rest = text.substr(equals + 1);
    while (true) {
        const auto comma = rest.find(',');
        // Without a comma, substr(0, npos) takes all that is left, so the last item needs no
        // special case.
        const auto result = ParseDialResult(rest.substr(0, comma));
        if (!result) return std::nullopt;
        script.results.push_back(*result);
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    return script;
}

std::string DefaultGreeting() {
    // Code page 437 line-drawing and shading bytes.
    constexpr char kDoubleDownRight = char(0xC9), kDoubleHorizontal = char(0xCD),
                   kDoubleDownLeft = char(0xBB), kDoubleVertical = char(0xBA),
                   kDoubleUpRight = char(0xC8), kDoubleUpLeft = char(0xBC), kTeeRight = char(0xC7),
                   kTeeLeft = char(0xB6), kSingleHorizontal = char(0xC4), kLightShade = char(0xB0),
                   kMediumShade = char(0xB1), kDarkShade = char(0xB2), kFullBlock = char(0xDB);
    constexpr int kInner = 38; // the box is 40 columns wide, at columns 21 to 60

    // Moves the cursor to column 21 of the given screen row before the text, so the rows need no
    // line ends between them.
    const auto row = [](int row, std::string_view body) {
        return "\x1b[" + std::to_string(row) + ";21H" + std::string(body);
    };
    // The text must be at most kInner bytes, or the unsigned subtraction for the padding wraps
    // round. The shading row, for instance, has 2 + 16 = 18 bytes and gets 20 spaces.
    const auto boxLine = [&](std::string_view text) {
        std::string line(1, kDoubleVertical);
        line += text;
        line.append(std::size_t(kInner) - text.size(), ' ');
        line += kDoubleVertical;
        return line;
    };

    // Attributes are reset before the clear because many terminals erase with the current
    // background colour.
    std::string greeting = "\x1b[0m\x1b[2J";
    greeting += row(2, "\x1b[1;33;44m        KVTW modem fixture host         \x1b[0m");
    greeting += "\x1b[1;36m";
    greeting += row(4, kDoubleDownRight + std::string(kInner, kDoubleHorizontal) + kDoubleDownLeft);
    greeting += row(5, boxLine("  Connected to the echo host:"));
    greeting += row(6, boxLine("  every byte you send comes back."));
    greeting +=
        row(7, kTeeRight + std::string(kInner, kSingleHorizontal) + std::string(1, kTeeLeft));
    greeting += row(8, boxLine("  " + std::string(4, kLightShade) + std::string(4, kMediumShade) +
                               std::string(4, kDarkShade) + std::string(4, kFullBlock)));
    greeting += row(9, kDoubleUpRight + std::string(kInner, kDoubleHorizontal) + kDoubleUpLeft);
    greeting += "\x1b[0m\x1b[11;1HType to see the echo.\r\n";
    return greeting;
}

HayesModem::HayesModem() : greeting_(DefaultGreeting()) {
    ResetSettings();
}

// Replaces an earlier script for the same number and starts its attempt count again from 0. The
// key must equal the dialled text exactly, punctuation included.
void HayesModem::SetDialScript(std::string number, std::vector<DialResult> results) {
    scripts_[std::move(number)] = Script{std::move(results), 0};
}

// Counts dials since the number's script was last set; a number without a script reports 0 however
// often it was dialled.
int HayesModem::DialAttempts(const std::string& number) const {
    const auto script = scripts_.find(number);
    return script == scripts_.end() ? 0 : script->second.attempts;
}

// The mode is looked at again for each byte, because a carriage return in the middle of a chunk
// can connect the call. What follows it in the same chunk is then echoed as online data instead of
// being read as a command.
void HayesModem::Receive(std::string_view bytes) {
    received_.append(bytes);
    for (const char byte : bytes) {
        if (online_)
            OnlineByte(byte);
        else
            CommandByte(byte);
    }
}

std::string HayesModem::TakeOutput() {
    std::string output;
    output.swap(output_);
    return output;
}

// Clears only what was recorded from the terminal; pending output, dial attempts and the state of
// the call stay.
void HayesModem::ClearRecords() {
    received_.clear();
    commandLines_.clear();
}

void HayesModem::CommandByte(char byte) {
    const char c = char(byte & 0x7f);
    if (c == '\n') return;
    // Echo comes before the line is run, so the carriage return of ATE0 is still echoed and only
    // later bytes are not.
    if (echo_) output_ += byte;

    if (c == '\r') {
        const std::string line = std::move(line_);
        const bool tooLong = lineTooLong_;
        // A moved-from string has an unspecified value, so it is cleared explicitly before the
        // next line is collected.
        line_.clear();
        lineTooLong_ = false;
        if (line.empty()) return;
        // Lines are recorded before the AT test, so those the modem ignores without a reply appear
        // too. An overlong line is recorded cut to kMaxCommandLine bytes.
        commandLines_.push_back(line);
        if (line.size() < 2 || Upper(line[0]) != 'A' || Upper(line[1]) != 'T') return;
        // A cut line is refused as a whole, since running its beginning could carry out a
        // different command from the one typed.
        if (tooLong)
            SendResult(ResultCode::Error);
        else
            RunCommandLine(std::string_view(line).substr(2));
    } else if (c == '\b') {
        if (!line_.empty()) line_.pop_back();
    } else if (line_.size() < kMaxCommandLine) {
        line_ += byte;
    } else {
        lineTooLong_ = true;
    }
}

void HayesModem::RunCommandLine(std::string_view commands) {
    if (const auto result = RunCommands(commands)) SendResult(*result);
}

// Runs the commands from left to right and returns the one result for the whole line, or nothing
// when a command has already sent its own. Processing stops at the first error, but earlier
// commands keep their effect: ATE0X9 turns echo off and then answers ERROR. A bare AT runs no
// command and gives OK.
std::optional<ResultCode> HayesModem::RunCommands(std::string_view commands) {
    std::size_t i = 0;
    while (i < commands.size()) {
        const char command = Upper(commands[i++]);
        if (command == ' ') continue;

        if (command == 'D') {
            std::string_view number = commands.substr(i);
            // One T or P is dropped, so ATDT5551234, ATDP5551234 and ATD5551234 all look up the
            // same script.
            if (!number.empty() && (Upper(number[0]) == 'T' || Upper(number[0]) == 'P'))
                number.remove_prefix(1);
            Dial(Trim(number));
            return std::nullopt; // the dial takes the rest of the line and sends its own result
        }
        if (command == 'S') {
            if (i == commands.size() || !IsDigit(commands[i])) return ResultCode::Error;
            const int number = ReadNumber(commands, i);
            // Keeps the register index within 0 to 255.
            if (number > 255) return ResultCode::Error;
            if (i < commands.size() && commands[i] == '=') {
                ++i;
                const int value = ReadNumber(commands, i);
                if (value > 255) return ResultCode::Error;
                registers_[std::size_t(number)] = std::uint8_t(value);
            } else if (i < commands.size() && commands[i] == '?') {
                ++i;
                std::string value = std::to_string(registers_[std::size_t(number)]);
                // Register values print as three digits, 7 as "007". A byte has at most three
                // digits, so the subtraction cannot go below zero.
                value.insert(0, 3 - value.size(), '0');
                SendInformation(value);
            }
            continue;
        }
        if (command == '&') {
            if (i == commands.size()) return ResultCode::Error;
            const char extended = Upper(commands[i++]);
            const int value = ReadNumber(commands, i);
            // &C carrier detect, &D DTR handling, &K flow control, &W store: accepted, no
            // effect here; &F factory settings.
            if (extended == 'F' && value == 0)
                ResetSettings();
            else if (std::string_view("CDKW").find(extended) == std::string_view::npos || value > 9)
                return ResultCode::Error;
            continue;
        }

        // A missing number reads as 0, so ATE means ATE0 and ATH means ATH0.
        const int value = ReadNumber(commands, i);
        switch (command) {
        case 'E':
            if (value > 1) return ResultCode::Error;
            echo_ = value == 1;
            break;
        case 'Q':
            if (value > 1) return ResultCode::Error;
            quiet_ = value == 1;
            break;
        case 'V':
            if (value > 1) return ResultCode::Error;
            verbose_ = value == 1;
            break;
        case 'X':
            if (value > 4) return ResultCode::Error;
            resultLevel_ = value;
            break;
        case 'H':
            if (value > 1) return ResultCode::Error;
            // H1 is accepted but leaves the call as it is.
            if (value == 0) HangUp();
            break;
        case 'M': // speaker
        case 'L': // speaker volume
            if (value > 3) return ResultCode::Error;
            break;
        case 'Z':
            if (value > 1) return ResultCode::Error;
            HangUp();
            // The final OK is sent after this reset, so ATZ answers in words even when Q1 or V0
            // was in force.
            ResetSettings();
            break;
        case 'I': SendInformation(kIdentification); break;
        case 'O':
            if (value > 1) return ResultCode::Error;
            // Only a call left by the escape sequence can be resumed. Resuming repeats its CONNECT
            // text but not the greeting.
            if (!connected_) return ResultCode::NoCarrier;
            online_ = true;
            quietSpell_ = false;
            escapePluses_ = 0;
            SendResult(ResultCode::Connect, connectText_);
            return std::nullopt; // back online: the rest of the line is data no longer
        default: return ResultCode::Error;
        }
    }
    return ResultCode::Ok;
}

// Drops any call still held, then takes the script's next result. Once the results run out the
// last one repeats: with BUSY, CONNECT the first dial is busy and the second and later ones
// connect. The result passes through the ATX level before it is acted on.
void HayesModem::Dial(std::string_view number) {
    HangUp();
    DialResult result;
    if (const auto found = scripts_.find(number); found != scripts_.end()) {
        Script& script = found->second;
        if (!script.results.empty()) {
            const std::size_t last = script.results.size() - 1;
            result = script.results[std::min(std::size_t(script.attempts), last)];
        }
        // Counted after the result is chosen, so the first dial uses index 0.
        ++script.attempts;
    }
    result = ShownAtLevel(result, resultLevel_);
    if (result.code == ResultCode::Connect)
        Connect(result.text);
    else
        SendResult(result.code, result.text);
}

// Sets connected_ and online_ together; online_ must never be true without connected_, while
// connected_ alone means a call held in command mode. The escape state is cleared so that silence
// before the call cannot count as the guard time.
void HayesModem::Connect(std::string text) {
    connected_ = true;
    online_ = true;
    connectText_ = std::move(text);
    quietSpell_ = false;
    escapePluses_ = 0;
    SendResult(ResultCode::Connect, connectText_);
    output_ += greeting_;
}

// Sends no result itself; callers decide what to report.
void HayesModem::HangUp() {
    connected_ = false;
    online_ = false;
    connectText_.clear();
    escapePluses_ = 0;
}

void HayesModem::ResetSettings() {
    echo_ = true;
    quiet_ = false;
    verbose_ = true;
    resultLevel_ = 4;
    registers_.fill(0);
    for (const auto& [number, value] : kRegisterDefaults)
        registers_[std::size_t(number)] = value;
}

void HayesModem::OnlineByte(char byte) {
    // "+++" counts only when a quiet spell came before its first "+"; a fourth one, or any
    // other byte, cancels it.
    const bool escapeByte = std::uint8_t(byte) == registers_[2];
    if (escapeByte && escapePluses_ < 3 && (escapePluses_ > 0 || quietSpell_))
        ++escapePluses_;
    else
        escapePluses_ = 0;
    // Any byte ends the silence, so only the first byte after a guard time can start the escape
    // sequence.
    quietSpell_ = false;
    output_ += byte; // the echo host
}

// The caller invokes this when the line has been silent for the guard time. Exactly three escape
// characters since the last silence switch to command mode; with fewer the count starts over, so
// "+", a pause and "++" do not escape.
void HayesModem::GuardTimeElapsed() {
    if (online_ && escapePluses_ == 3) {
        online_ = false; // the call stays up; ATO returns to it, ATH ends it
        escapePluses_ = 0;
        SendResult(ResultCode::Ok);
        return;
    }
    escapePluses_ = 0;
    quietSpell_ = true;
}

// Quiet mode drops the result altogether. The numeric form sends the enumerator's value and a
// carriage return without the text, so a connect speed is lost there, and renumbering ResultCode
// would change what the terminal receives.
void HayesModem::SendResult(ResultCode code, std::string_view verboseText) {
    if (quiet_) return;
    if (verbose_) {
        output_ += "\r\n";
        output_ += verboseText;
        output_ += "\r\n";
    } else {
        output_ += std::to_string(int(code));
        output_ += '\r';
    }
}

void HayesModem::SendResult(ResultCode code) {
    SendResult(code, VerboseText(code));
}

// Unlike results, information text is sent in quiet mode too; numeric mode only leaves out the
// leading line end.
void HayesModem::SendInformation(std::string_view text) {
    if (verbose_) output_ += "\r\n";
    output_ += text;
    output_ += "\r\n";
}

} // namespace ModemFixture
