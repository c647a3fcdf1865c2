#pragma once
#include "lines/modem/ModemLine.h"
#include "lines/tcp/ReceivedBytes.h"
#include "lines/tcp/Resolver.h"
#include "lines/tcp/TcpConnect.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct telnet_t;
union telnet_event_t;

// The virtual modem's line over TCP, as a telnet client (libtelnet) or a plain socket.
//
// The name is resolved by the resolver given (a thread of its own: the system resolver may
// wait on the network); the connection is made without blocking, to each address the name has
// in turn. Nothing here ever waits: Poll moves what is ready, and a bounded amount of it.
//
// Telnet: the client offers and asks for binary mode both ways (file transfers need all 256
// byte values), asks the host to suppress go-ahead and to echo, answers a terminal-type
// request with "ANSI" and a window-size request with 80 x 25 (SetTerminal changes both). An IAC
// byte in the data is doubled toward the host, and a doubled one from the host is one data byte.
// In binary mode every other byte passes untouched, a carriage return among them. Without it
// (a host that refuses binary, or before it has agreed) the protocol's text mode holds: a
// carriage return goes out as CR NUL (CR LF as CR NUL LF, which a host reads back as CR LF),
// and a CR NUL from a host that does not send binary is a lone CR. So all 256 byte values pass
// either way. Options outside these (compression among them) are refused.
//
// A host cannot make the line grow: what it sends is read only while there is room for it and
// for the answers its negotiation asks for (otherwise the connection's own flow control holds
// it), and a host that goes on negotiating without sending data is a broken line: the line
// closes with Failure() saying so.
class TcpLine : public ModemLine {
public:
    // Bytes held for the host beyond what the system took; a write that would not fit is
    // refused. Four of the largest blocks of a transfer, doubled by IAC escaping, fit.
    static constexpr std::size_t kQueueSize = 64 * 1024;
    // Received bytes kept for the reader before the socket is read again.
    static constexpr std::size_t kReceiveSize = 64 * 1024;
    // Bytes taken from the socket in one Poll, so a flood (of data or of negotiation) costs a
    // bounded time per call and the window stays responsive; the rest waits in the system.
    static constexpr std::size_t kReadBudget = 16 * 1024;
    // The socket is read in pieces of this size, and not at all while the queue for the host
    // has less than kReplyRoom left: answers to one piece's negotiation take at most about
    // three times its size (DO/DONT NAWS, 6 bytes, is answered with WILL, WONT and the size).
    static constexpr std::size_t kReadPiece = 4096;
    static constexpr std::size_t kReplyRoom = 4 * kReadPiece;
    // Telnet commands (IAC and a command byte) a host may send beyond its data: kCommandCredit
    // at the start, one more for every kDataPerCredit data bytes and kCreditsPerSecond each
    // second, up to kCommandCredit. A real host negotiates a few dozen times at the start and
    // now and then later (echo off for a password, a keep-alive); one that goes beyond is stuck
    // in a loop or hostile.
    static constexpr int kCommandCredit = 1024;
    static constexpr std::size_t kDataPerCredit = 64;
    static constexpr int kCreditsPerSecond = 10;
    // The terminal told to the host until SetTerminal says otherwise.
    static constexpr const char* kTerminalType = "ANSI";
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;

    TcpLine(const DialTarget& target, Resolver& resolver);
    // A connection already made (a socket pair in a test or a fuzzer): open at once. The line
    // owns the socket, which it makes non-blocking.
    TcpLine(int connectedSocket, bool raw);
    ~TcpLine() override;
    TcpLine(const TcpLine&) = delete;
    TcpLine& operator=(const TcpLine&) = delete;

    State Poll() override;
    int Read(std::uint8_t* buffer, int count) override;
    std::size_t Available() const override { return received_.Size(); }
    bool Write(const std::uint8_t* bytes, int count) override;
    std::size_t Queued() const override { return queue_.size(); }
    void DiscardQueued() override { queue_.clear(); }
    void SetReading(bool reading) override;
    // IAC BREAK; a raw line has no break.
    bool SendBreak() override;
    int WaitHandle() const override { return epoll_; }
    const char* Failure() const override { return failure_; }
    // A new size goes to the host at once when it asked for the window size.
    void SetTerminal(const std::string& type, int columns, int rows) override;

private:
    void Opened();
    void Transfer();
    // What epoll_ waits for on the socket (nothing: 0); Unwatch takes the socket out.
    void Watch(std::uint32_t events);
    void Unwatch();
    // Watches the socket for what the line waits for now.
    void UpdateWatch();
    void Received(const char* bytes, std::size_t size);
    // Counts the telnet commands and data bytes of what came from the socket, against the
    // host's credit; false once the host has gone beyond it.
    bool WithinCredit(const char* bytes, std::size_t size);
    void Fail(const char* failure);
    void SendWindowSize();
    static void TelnetEvent(telnet_t* telnet, telnet_event_t* event, void* self);

    bool raw_;
    State state_ = State::Connecting;
    const char* failure_ = nullptr;
    std::unique_ptr<TcpConnect> connect_; // while the connection is being made
    int socket_ = -1;
    int epoll_ = -1;
    bool watching_ = false;     // the socket is in epoll_
    std::uint32_t watched_ = 0; // with these events
    bool reading_ = true;
    telnet_t* telnet_ = nullptr;
    bool binaryOut_ = false;       // the host agreed that the client sends binary
    bool binaryIn_ = false;        // the host said it sends binary
    bool afterCr_ = false;         // the last data byte from the host was a CR (text mode)
    bool windowSizeAsked_ = false; // the host asked for the window size (DO NAWS)
    std::string terminalType_ = kTerminalType;
    int columns_ = kColumns;
    int rows_ = kRows;
    std::vector<std::uint8_t> queue_;      // for the host, after telnet
    ReceivedBytes received_{kReceiveSize}; // from the host, not read yet
    // The host's telnet commands: credit left, data bytes toward the next credit, when the
    // credit was last topped up by time, and whether the last byte read was an IAC.
    int credit_ = kCommandCredit;
    std::size_t dataTowardCredit_ = 0;
    std::chrono::steady_clock::time_point creditTime_{};
    bool afterIac_ = false;
};
