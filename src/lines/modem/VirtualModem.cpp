/*
 * Turns the bytes a program writes into modem commands or host data, and gathers echo, results and
 * host data in in_ for it to read. Typed bytes go from Write through CommandByte to Execute, and a
 * D command goes on to Dial, which only starts a line. Service then polls that line and moves
 * mode_ on, so a dial's result appears in a later call. SetLine is the one place that swaps line_
 * and its epoll entry. Whatever changes in_ has to be followed by SyncWake, or the handle callers
 * wait on goes out of step.
 */
#include "lines/modem/VirtualModem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// The registers that mean something here, and their defaults.
constexpr int kEscapeRegister = 2;    // the escape character, '+'
constexpr int kReturnRegister = 3;    // the character that ends a command line
constexpr int kLineFeedRegister = 4;  // the line feed of word results
constexpr int kBackspaceRegister = 5; // the character that takes the last one back
constexpr int kWaitRegister = 7;      // seconds a dial may take
constexpr int kGuardRegister = 12;    // guard time of the escape, in fiftieths of a second
constexpr int kFiftiethMs = 20;

// Defaults as a Hayes modem has them; S7 50 s is longer than most connections take to fail.
void DefaultRegisters(std::array<int, 32>& registers) {
    registers.fill(0);
    registers[kEscapeRegister] = '+';
    registers[kReturnRegister] = '\r';
    registers[kLineFeedRegister] = '\n';
    registers[kBackspaceRegister] = 8;
    registers[6] = 2;
    registers[kWaitRegister] = 50;
    registers[8] = 2;
    registers[9] = 6;
    registers[10] = 14;
    registers[11] = 95;
    registers[kGuardRegister] = 50;
}

// The switches of a modem's init string that say nothing about a TCP line.
bool IsIgnoredSwitch(char letter) {
    return std::strchr("BLMNYWPT", letter) != nullptr;
}
bool IsIgnoredAmpersand(char letter) {
    // strchr also finds the terminating zero, so a letter of 0 would count as a match; Execute
    // tests for 0 before it asks.
    return std::strchr("CDKQSWEGJXY", letter) != nullptr;
}

// A decimal number at line[i] (none: 0); i moves past it.
int Number(const std::string& line, std::size_t& i) {
    int value = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
        // The cap keeps a long run of digits from overflowing (at most 100000 * 10 + 9), while i
        // still passes all of them.
        value = std::min(value * 10 + (line[i] - '0'), 100000);
        ++i;
    }
    return value;
}
} // namespace

std::string PhonebookKey(const std::string& number) {
    std::string key;
    for (char c : number) {
        // "(555) 12-AB" becomes "55512ab".
        if (std::strchr(" \t-().,;@!", c) != nullptr) continue;
        key += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

VirtualModem::VirtualModem(Clock clock, LineFactory lines, const Phonebook* phonebook)
    : clock_(std::move(clock)), lines_(std::move(lines)), phonebook_(phonebook) {
    Reset();
    // Either descriptor may stay -1 on failure; SetLine, SyncWake and the destructor test for
    // that, and the modem then moves by calls alone.
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ >= 0 && wake_ >= 0) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = wake_;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
    }
}

VirtualModem::~VirtualModem() {
    // The line goes first, because SetLine still needs epoll_ to take its handle out.
    SetLine(nullptr);
    if (wake_ >= 0) close(wake_);
    if (epoll_ >= 0) close(epoll_);
}

void VirtualModem::Reset() {
    // Only switches and registers go back to their defaults. The call, the mode and the last
    // command stay, so Z in online command mode keeps the connection.
    echo_ = verbose_ = true;
    quiet_ = false;
    resultLevel_ = 4;
    DefaultRegisters(registers_);
}

void VirtualModem::SetLine(std::unique_ptr<ModemLine> line) {
    // The old handle leaves epoll_ before the assignment below destroys its line; afterwards the
    // number might be closed or belong to another file.
    if (watchedLine_ >= 0 && epoll_ >= 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, watchedLine_, nullptr);
    watchedLine_ = -1;
    line_ = std::move(line);
    if (line_ && epoll_ >= 0) {
        const int handle = line_->WaitHandle();
        if (handle >= 0) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = handle;
            // Remembered only when the add succeeded, so that each later removal matches an add.
            if (epoll_ctl(epoll_, EPOLL_CTL_ADD, handle, &event) == 0) watchedLine_ = handle;
        }
    }
}

void VirtualModem::SetTerminal(const std::string& type, int columns, int rows) {
    terminalType_ = type;
    columns_ = columns;
    rows_ = rows;
    if (line_) line_->SetTerminal(type, columns, rows);
}

void VirtualModem::Put(const std::string& text) {
    in_.insert(in_.end(), text.begin(), text.end());
}

void VirtualModem::PutResult(Result result) {
    if (quiet_) return;
    std::string word;
    int code = 0;
    switch (result) {
    case Result::Ok: word = "OK", code = 0; break;
    case Result::Connect:
        word = resultLevel_ == 0 ? "CONNECT" : "CONNECT " + std::to_string(speed_);
        code = 1;
        break;
    case Result::NoCarrier: word = "NO CARRIER", code = 3; break;
    case Result::Error: word = "ERROR", code = 4; break;
    case Result::Busy: word = "BUSY", code = 7; break;
    case Result::NoAnswer: word = "NO ANSWER", code = 8; break;
    }
    // Read anew for each result, so an S3 or S4 set earlier on a command line already shapes that
    // line's own OK.
    const char cr = char(registers_[kReturnRegister]), lf = char(registers_[kLineFeedRegister]);
    if (verbose_)
        Put(std::string{cr, lf} + word + std::string{cr, lf});
    else
        Put(std::to_string(code) + cr);
}

void VirtualModem::EndCall(Result result) {
    // A line that gave up on its host says why, before the result, where words are shown.
    const char* failure = line_ ? line_->Failure() : nullptr;
    if (failure != nullptr && verbose_ && !quiet_)
        Put(std::string{char(registers_[kReturnRegister]), char(registers_[kLineFeedRegister])} +
            failure);
    // The failure text had to be copied into in_ before this, as the pointer came from the line
    // that is destroyed here.
    SetLine(nullptr);
    mode_ = Mode::Command;
    pluses_ = 0;
    // Below X3 a modem tells a busy line or an unanswered call only as a lost carrier.
    if ((result == Result::Busy || result == Result::NoAnswer) && resultLevel_ < 3)
        result = Result::NoCarrier;
    // With X1 a refused call arrives as Busy and leaves as NO CARRIER, code 3 instead of 7.
    PutResult(result);
}

void VirtualModem::Pull() {
    if (!line_) return;
    // The limit is tested before each read, so up to 16383 + 4096 bytes can be held. The rest
    // stays in the line until the reader makes room.
    while (in_.size() - inHead_ < kReadAhead && line_->Available() > 0) {
        std::uint8_t buffer[4096];
        const int n = line_->Read(buffer, int(sizeof buffer));
        // Ends the loop if the line reports bytes but hands none over; otherwise it could spin
        // forever.
        if (n <= 0) break;
        in_.insert(in_.end(), buffer, buffer + n);
    }
}

void VirtualModem::Service() {
    // Differences are taken in unsigned 32 bits, so they survive the clock's wrap: from 0xFFFFFF00
    // to 0x00000100 is 512 ms.
    const std::uint32_t now = Now();
    if (line_) {
        const ModemLine::State state = line_->Poll();
        switch (mode_) {
        case Mode::Dialing:
            if (state == ModemLine::State::Open) {
                mode_ = Mode::Online;
                // The guard time counts from the connection, so a '+' sent right after it does not
                // begin an escape.
                lastWrite_ = now;
                pluses_ = 0;
                line_->SetReading(true);
                // Pull runs only in a later pass, once Online, so CONNECT always comes before the
                // host's first byte.
                PutResult(Result::Connect);
            } else if (state == ModemLine::State::Refused) {
                EndCall(Result::Busy);
            } else if (state == ModemLine::State::Unreachable) {
                EndCall(Result::NoAnswer);
            } else if (state == ModemLine::State::Closed) {
                EndCall(Result::NoCarrier);
            } else if (line_->Question() != nullptr) {
                dialStart_ = now; // the time the user takes to answer is not the host's
            } else if (std::uint32_t(now - dialStart_) >=
                       std::uint32_t(registers_[kWaitRegister]) * 1000u) {
                // The default S7 of 50 gives up after 50000 ms; an S7 of 0 does so at the first
                // poll that finds the dial pending.
                EndCall(Result::NoAnswer);
            }
            break;
        case Mode::Online:
            if (in_.size() - inHead_ < kReadAhead) Pull();
            // A closed line may still hold bytes that did not fit in in_, so NO CARRIER waits
            // until the reader has made room for them.
            if (state == ModemLine::State::Closed && line_->Available() == 0) {
                EndCall(Result::NoCarrier);
            } else if (pluses_ == 3 &&
                       std::uint32_t(now - lastWrite_) >=
                           std::uint32_t(registers_[kGuardRegister]) * kFiftiethMs) {
                // By default the three escapes must be followed by 50 * 20 = 1000 ms without a
                // write.
                pluses_ = 0;
                mode_ = Mode::OnlineCommand;
                line_->SetReading(false);
                PutResult(Result::Ok);
            }
            break;
        // Nothing is pulled here, which keeps host data out of the command dialogue; a close by
        // the host is acted on only after ATO.
        case Mode::OnlineCommand:
        case Mode::Command: break;
        }
    }
    // What the reader took leaves room at the front.
    if (inHead_ > 0 && inHead_ == in_.size()) {
        in_.clear();
        inHead_ = 0;
    } else if (inHead_ > kReadAhead) {
        // Moving the rest to the front waits until more than 16384 bytes were taken, so small
        // reads do not each pay for it.
        in_.erase(in_.begin(), in_.begin() + std::ptrdiff_t(inHead_));
        inHead_ = 0;
    }
    SyncWake();
}

void VirtualModem::SyncWake() {
    const bool waiting = in_.size() > inHead_;
    // Acting only on a change keeps the eventfd's count at 0 or 1, so one read empties it.
    if (wake_ < 0 || waiting == awake_) return;
    if (waiting) {
        const std::uint64_t one = 1;
        // awake_ follows what really happened, so a failed write or read is tried again at the
        // next call.
        awake_ = write(wake_, &one, sizeof one) == sizeof one;
    } else {
        std::uint64_t count = 0;
        awake_ = !(read(wake_, &count, sizeof count) == sizeof count);
    }
}

std::size_t VirtualModem::Waiting() {
    Service();
    return in_.size() - inHead_;
}

std::size_t VirtualModem::Queued() {
    Service();
    return line_ && mode_ != Mode::Dialing ? line_->Queued() : 0;
}

int VirtualModem::Read(std::uint8_t* buffer, int count) {
    Service();
    const std::size_t n = std::min(in_.size() - inHead_, std::size_t(std::max(count, 0)));
    if (n > 0) std::memcpy(buffer, in_.data() + inHead_, n);
    inHead_ += n;
    // Refills from the line into the room just made, and clears the wake count if nothing is left.
    Service();
    return int(n);
}

int VirtualModem::Write(const std::uint8_t* bytes, int count) {
    // If +++ and its guard time have passed, this switches to command mode first, so an "ATH"
    // written now is a command and not host data.
    Service();
    if (count <= 0) return 0;
    if (mode_ == Mode::Online) {
        // A refused write returns before the escape state changes, so the same bytes offered again
        // are counted once.
        if (!line_->Write(bytes, count)) return 0;
        const std::uint32_t now = Now();
        const std::uint32_t guard = std::uint32_t(registers_[kGuardRegister]) * kFiftiethMs;
        const std::uint8_t escape = std::uint8_t(registers_[kEscapeRegister]);
        for (int i = 0; i < count; ++i) {
            const bool quietBefore = std::uint32_t(now - lastWrite_) >= guard;
            // An S2 above 127 turns the escape off. The escape characters themselves have already
            // gone to the host.
            if (escape <= 127 && bytes[i] == escape) {
                // "+++" in one write after a pause counts 1, 2, 3, because lastWrite_ becomes now
                // after the first byte. In "a+++" the first '+' is neither at index 0 nor after
                // silence, so nothing is counted.
                if (pluses_ == 0 && quietBefore && i == 0)
                    pluses_ = 1;
                else if (pluses_ > 0 && pluses_ < 3 && !quietBefore)
                    ++pluses_;
                else
                    pluses_ = 0;
            } else {
                pluses_ = 0;
            }
            lastWrite_ = now;
        }
        return count;
    }
    if (mode_ == Mode::Dialing) {
        // A key pressed while a modem dials ends the dial.
        EndCall(Result::NoCarrier);
        // The cancelling bytes count as taken but are not read as a command.
        SyncWake();
        return count;
    }
    for (int i = 0; i < count; ++i)
        CommandByte(bytes[i]);
    SyncWake();
    return count;
}

void VirtualModem::CommandByte(std::uint8_t byte) {
    if (mode_ == Mode::Dialing) return; // a line's rest after a dial goes nowhere
    // Echoed before it is parsed, so the typed return precedes the result, and the line "ATE0" is
    // itself still echoed.
    if (echo_) in_.push_back(byte);
    const char c = char(std::toupper(byte));
    if (!sawA_) {
        sawA_ = c == 'A';
        return;
    }
    if (command_.empty()) {
        if (c == 'T') {
            // The kept prefix marks a line in progress; backspace stops at its two characters.
            command_ = "AT";
        } else if (c == '/') {
            sawA_ = false;
            // A/ runs at once, without waiting for the return character.
            if (!lastCommand_.empty()) Execute(lastCommand_);
        } else {
            // A second 'A' may begin the prefix anew, so "AAT" works while "ABT" does not.
            sawA_ = c == 'A';
        }
        return;
    }
    // Tested before the control filter below, which would otherwise swallow a carriage return.
    if (byte == registers_[kReturnRegister]) {
        const std::string line = command_.substr(2);
        const bool overflowed = overflowed_;
        command_.clear();
        sawA_ = false;
        overflowed_ = false;
        if (overflowed) {
            // The line was too long to keep: it ends where the user ended it, as an error.
            PutResult(Result::Error);
            return;
        }
        // An overlong line never gets here, so A/ still repeats the one before it.
        lastCommand_ = line;
        Execute(line);
        return;
    }
    if (overflowed_) return;
    if (byte == registers_[kBackspaceRegister]) {
        if (command_.size() > 2) command_.pop_back();
        return;
    }
    if (byte < ' ') return;
    command_ += char(byte);
    // The count includes "AT", so 253 characters may follow it. Falling back to "AT" rather than
    // empty keeps the line open until its return.
    if (command_.size() > kCommandCapacity) {
        command_ = "AT";
        overflowed_ = true;
    }
}

void VirtualModem::Execute(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size()) {
        // Commands take effect from left to right and are not undone: "ATE0K" turns echo off and
        // then answers ERROR.
        const char c = char(std::toupper(static_cast<unsigned char>(line[i++])));
        if (c == ' ') continue;
        if (c == 'D') {
            // D takes the rest of the line. A dial that starts gives no result here; Service or a
            // cancelling write gives it.
            if (!Dial(line.substr(i))) PutResult(Result::NoCarrier);
            return;
        }
        if (c == '&') {
            const char letter =
                i < line.size() ? char(std::toupper(static_cast<unsigned char>(line[i++]))) : 0;
            Number(line, i);
            if (letter == 'F') {
                Reset();
            } else if (letter == 0 || !IsIgnoredAmpersand(letter)) {
                PutResult(Result::Error);
                return;
            }
            continue;
        }
        if (c == 'S') {
            const int index = Number(line, i);
            // The second test also guards line[i] below: "S7" with nothing after it is an error.
            if (index >= int(registers_.size()) || i >= line.size()) {
                PutResult(Result::Error);
                return;
            }
            if (line[i] == '?') {
                ++i;
                char text[8];
                std::snprintf(text, sizeof text, "%03d", registers_[std::size_t(index)]);
                Put(std::string("\r\n") + text + "\r\n");
            } else if (line[i] == '=') {
                ++i;
                // "S7=300" stores 255, and "S7=" stores 0.
                registers_[std::size_t(index)] = std::min(Number(line, i), 255);
            } else {
                PutResult(Result::Error);
                return;
            }
            continue;
        }
        // A missing number reads as 0, so "ATE" means E0.
        const int value = Number(line, i);
        switch (c) {
        case 'E': echo_ = value != 0; break;
        case 'V': verbose_ = value != 0; break;
        case 'Q': quiet_ = value != 0; break;
        case 'X':
            if (value > 4) {
                PutResult(Result::Error);
                return;
            }
            resultLevel_ = value;
            break;
        case 'Z': Reset(); break;
        case 'I': Put("\r\nKVTW virtual modem (telnet)\r\n"); break;
        case 'H':
            // Hanging up answers NO CARRIER and drops the rest of the line; without a call, H
            // simply goes on towards OK.
            if (line_) {
                EndCall(Result::NoCarrier);
                return;
            }
            break;
        case 'O':
            if (line_ && mode_ == Mode::OnlineCommand) {
                mode_ = Mode::Online;
                lastWrite_ = Now();
                pluses_ = 0;
                line_->SetReading(true);
                PutResult(Result::Connect);
            } else {
                PutResult(Result::NoCarrier);
            }
            return;
        default:
            if (!IsIgnoredSwitch(c)) {
                PutResult(Result::Error);
                return;
            }
        }
    }
    PutResult(Result::Ok);
}

bool VirtualModem::Dial(const std::string& dialString) {
    std::string text = dialString;
    // T and P (tone, pulse) say nothing about a TCP line.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    text.erase(0, first);
    // "T 555-1234 " ends up as "555-1234".
    if (!text.empty() && (std::toupper(text[0]) == 'T' || std::toupper(text[0]) == 'P'))
        text.erase(0, 1);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    if (text.empty()) return false;
    // A number of the phonebook dials its entry, or nothing when the entry is no target.
    DialTarget target;
    // The default iterator is never compared, as phonebook_ is tested first below.
    const auto entry =
        phonebook_ != nullptr ? phonebook_->find(PhonebookKey(text)) : Phonebook::const_iterator();
    if (phonebook_ != nullptr && entry != phonebook_->end()) {
        if (!ParseDialTarget(entry->second, target)) return false;
    } else if (!ParseDialTarget(text, target)) {
        return false;
    }
    if (!lines_) return false;
    // Reached only with a valid target, so a mistyped number leaves the current connection up.
    if (line_) SetLine(nullptr); // a dial from online command mode hangs up first
    std::unique_ptr<ModemLine> line = lines_(target);
    if (!line) return false;
    line->SetTerminal(terminalType_, columns_, rows_);
    SetLine(std::move(line));
    mode_ = Mode::Dialing;
    dialStart_ = Now();
    return true;
}

std::shared_ptr<CommQuestion> VirtualModem::Question() const {
    return line_ && mode_ == Mode::Dialing ? line_->Question() : nullptr;
}

void VirtualModem::DiscardInput() {
    // Results this call produces are discarded too; only CurrentMode then tells of the change.
    Service();
    in_.clear();
    inHead_ = 0;
    // What the line holds for the reader goes too, as a serial driver's whole queue does.
    if (line_ && mode_ == Mode::Online) {
        std::uint8_t buffer[4096];
        while (line_->Available() > 0 && line_->Read(buffer, int(sizeof buffer)) > 0) {
        }
    }
    SyncWake();
}

bool VirtualModem::SendBreak() {
    Service();
    return mode_ == Mode::Online && line_->SendBreak();
}

void VirtualModem::DiscardOutput() {
    if (line_) line_->DiscardQueued();
}

void VirtualModem::HangUp() {
    // Unlike EndCall this leaves nothing to read. Switches, registers and the last command survive
    // into the next use.
    SetLine(nullptr);
    mode_ = Mode::Command;
    command_.clear();
    sawA_ = false;
    overflowed_ = false;
    pluses_ = 0;
    in_.clear();
    inHead_ = 0;
    SyncWake();
}
