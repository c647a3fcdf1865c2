#pragma once
#include "platform/net/ModemLine.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct telnet_t;
union telnet_event_t;

// The virtual modem's line over TCP, as a telnet client (libtelnet) or a plain socket.
//
// The name is resolved on a thread of its own (the resolver may wait on the network); the
// connection is made without blocking, to each address the name has in turn. Nothing here
// ever waits: Poll moves what is ready.
//
// Telnet: the client offers and asks for binary mode both ways (file transfers need all 256
// byte values), asks the host to suppress go-ahead and to echo, answers a terminal-type
// request with "ANSI" and a window-size request with 80 x 25. An IAC byte in the data is doubled
// toward the host, and a doubled one from the host is one data byte. While the client is not in
// binary mode a carriage return goes out as CR NUL, as the protocol's text mode wants.
class TcpLine : public ModemLine {
public:
    // Bytes held for the host beyond what the system took; a write that would not fit is
    // refused. Four of the largest blocks of a transfer, doubled by IAC escaping, fit.
    static constexpr std::size_t kQueueSize = 64 * 1024;
    // Received bytes kept for the reader before the socket is read again.
    static constexpr std::size_t kReceiveSize = 64 * 1024;
    // The window size told to the host.
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;

    explicit TcpLine(const DialTarget& target);
    ~TcpLine() override;
    TcpLine(const TcpLine&) = delete;
    TcpLine& operator=(const TcpLine&) = delete;

    State Poll() override;
    int Read(std::uint8_t* buffer, int count) override;
    std::size_t Available() const override { return received_.size() - receivedHead_; }
    bool Write(const std::uint8_t* bytes, int count) override;
    std::size_t Queued() const override { return queue_.size(); }
    void DiscardQueued() override { queue_.clear(); }
    void SetReading(bool reading) override;
    // IAC BREAK; a raw line has no break.
    bool SendBreak() override;
    int WaitHandle() const override { return epoll_; }

private:
    struct Resolution; // shared with the resolver thread

    void ConnectNext();
    void CheckConnect();
    void Opened();
    void Transfer();
    // What epoll_ waits for on the socket (nothing: 0); Unwatch takes the socket out.
    void Watch(std::uint32_t events);
    void Unwatch();
    void Received(const char* bytes, std::size_t size);
    static void TelnetEvent(telnet_t* telnet, telnet_event_t* event, void* self);

    bool raw_;
    State state_ = State::Connecting;
    std::shared_ptr<Resolution> resolution_;
    std::vector<std::vector<std::uint8_t>> addresses_; // sockaddr bytes, in the resolver's order
    std::size_t next_ = 0;
    bool anyRefused_ = false;
    int socket_ = -1;
    int epoll_ = -1;
    bool watching_ = false;     // the socket is in epoll_
    std::uint32_t watched_ = 0; // with these events
    bool reading_ = true;
    telnet_t* telnet_ = nullptr;
    bool binaryOut_ = false;             // the host agreed that the client sends binary
    std::vector<std::uint8_t> queue_;    // for the host, after telnet
    std::vector<std::uint8_t> received_; // from the host, from receivedHead_ on
    std::size_t receivedHead_ = 0;
};
