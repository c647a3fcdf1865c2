#pragma once
#include "lines/modem/ModemLine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Numbers the virtual modem dials, each to a host: key the number as dialed (letter case and
// the blanks, dashes, dots and brackets of a telephone number do not count), value the target
// as ParseDialTarget reads it.
using Phonebook = std::map<std::string, std::string>;

// The key a dialed number is looked up under: lower case, without the blanks, tabs, '-', '(',
// ')' and '.' of a written telephone number and the dial modifiers ',', '@', ';' and '!'.
std::string PhonebookKey(const std::string& number);

// A Hayes-compatible modem whose phone line is a TCP connection (ModemLine).
//
// In command mode it reads command lines "AT...<CR>", echoes what is typed (E1) and answers
// with result codes, as words ("\r\nOK\r\n", V1) or numbers ("0\r", V0), or not at all (Q1).
// Commands: E, V, Q, X (X0: CONNECT without a speed; below X3, NO CARRIER where X3 and up say
// BUSY or NO ANSWER), Z and &F (defaults), H (hang up), O (back online), D with T or P (dial),
// I (identification), S registers (Sn=v, Sn?), A/ (the last command line again), and the
// switches a modem's init string sets that have no meaning here (B, L, M, N, P, T, Y, W, &C,
// &D, &K, &Q, &S, &W and a few more), which are taken and do nothing. Anything else is ERROR.
//
// A dial string is looked up in the phonebook first (PhonebookKey), then read as a target
// itself. Results: CONNECT <speed> (the port's line rate) when the connection is made, BUSY
// when it is refused, NO ANSWER when it is not made within S7 seconds (not counting the time a
// question of the line waits for the user) or the host cannot be
// reached or resolved, NO CARRIER for a number that is neither in the phonebook nor a host,
// when the host closes, on ATH of a connection and when a dial is cancelled by a byte written
// while it runs. When the line gave up on a host that broke the protocol (ModemLine::Failure),
// the reason comes before NO CARRIER, on a line of its own (with word results).
//
// Online, every byte goes to the host. "+++" (S2) with a guard time (S12, fiftieths of a
// second) of nothing else written before, between and after the three returns to command mode
// with the connection kept (answer OK); ATO goes back online, ATH hangs up.
//
// Time comes from the clock given (milliseconds, wrapping), and moves only in the calls.
class VirtualModem {
public:
    using Clock = std::function<std::uint32_t()>;
    using LineFactory = std::function<std::unique_ptr<ModemLine>(const DialTarget&)>;

    enum class Mode { Command, Dialing, Online, OnlineCommand };

    // Bytes held for the reader before the line is asked for more.
    static constexpr std::size_t kReadAhead = 16 * 1024;
    // The longest command line kept; a longer one is echoed to its end and answered ERROR.
    static constexpr std::size_t kCommandCapacity = 255;

    VirtualModem(Clock clock, LineFactory lines, const Phonebook* phonebook);
    ~VirtualModem();
    VirtualModem(const VirtualModem&) = delete;
    VirtualModem& operator=(const VirtualModem&) = delete;

    // Bytes from the program: commands, or data online. Returns count, or 0 when the line has
    // no room for them now (nothing was taken).
    int Write(const std::uint8_t* bytes, int count);
    // Bytes for the program: echo, results, and the host's data online.
    int Read(std::uint8_t* buffer, int count);
    // Moves the line and the time-outs on; every other call does this first.
    void Service();
    // Bytes waiting to be read.
    std::size_t Waiting();
    // Bytes written and not yet taken by the system.
    std::size_t Queued();
    void DiscardInput();
    void DiscardOutput();
    // Hangs up without a result (the port closes).
    void HangUp();
    // Online: sends the line's break to the host. False in command mode or on a line without.
    bool SendBreak();
    // Readable while bytes wait to be read or the line has something to do.
    int Handle() const { return epoll_; }
    // The line rate the CONNECT result names.
    void SetSpeed(std::uint32_t speed) { speed_ = speed; }
    // The terminal the line tells the host of, now and on every later call.
    void SetTerminal(const std::string& type, int columns, int rows);

    // The question the line of a dial waits to have answered by the user (see ModemLine), or
    // nullptr. While one is pending the dial's time (S7) does not run.
    std::shared_ptr<CommQuestion> Question() const;

    Mode CurrentMode() const { return mode_; }
    int Register(int index) const { return registers_[std::size_t(index)]; }

private:
    enum class Result { Ok, Connect, NoCarrier, Error, Busy, NoAnswer };

    void Reset();
    void Put(const std::string& text);
    void PutResult(Result result);
    void CommandByte(std::uint8_t byte);
    void Execute(const std::string& line);
    bool Dial(const std::string& dialString);
    void EndCall(Result result);
    void SetLine(std::unique_ptr<ModemLine> line);
    void Pull();
    void SyncWake();
    std::uint32_t Now() const { return clock_(); }

    Clock clock_;
    LineFactory lines_;
    const Phonebook* phonebook_;
    std::unique_ptr<ModemLine> line_;
    Mode mode_ = Mode::Command;
    std::uint32_t speed_ = 9600;
    std::string terminalType_ = "ANSI";
    int columns_ = 80;
    int rows_ = 25;

    bool echo_ = true;
    bool verbose_ = true;
    bool quiet_ = false;
    int resultLevel_ = 4;
    std::array<int, 32> registers_{};

    std::string command_;     // the command line typed so far
    bool sawA_ = false;       // an "A" began a command line
    bool overflowed_ = false; // the line went past kCommandCapacity: ERROR at its end
    std::string lastCommand_; // for A/
    std::uint32_t dialStart_ = 0;

    std::uint32_t lastWrite_ = 0; // when the program last wrote online
    int pluses_ = 0;              // escape characters of a possible +++ so far

    std::vector<std::uint8_t> in_; // for the reader, from inHead_ on
    std::size_t inHead_ = 0;

    int epoll_ = -1;
    int wake_ = -1;        // an eventfd, readable while bytes wait for the reader
    bool awake_ = false;   // wake_ holds a count
    int watchedLine_ = -1; // the line's handle in epoll_
};
