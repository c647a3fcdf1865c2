#pragma once
#include "lines/tcp/Resolver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A TCP connection being made without blocking: the name looked up by the resolver given,
// then each of its addresses tried in turn until one takes the connection.
//
// It waits on the epoll descriptor given (the line's own): the resolver's answer, then the
// socket's connect. Poll moves it on and says where it stands; once Connected, TakeSocket hands
// the non-blocking socket over (out of the epoll set).
class TcpConnect {
public:
    enum class State { Connecting, Connected, Refused, Unreachable };

    TcpConnect(const std::string& host, std::uint16_t port, Resolver& resolver, int epoll);
    ~TcpConnect();
    TcpConnect(const TcpConnect&) = delete;
    TcpConnect& operator=(const TcpConnect&) = delete;

    State Poll();
    // Whether the name was looked up at all (Unreachable for a name that does not resolve).
    bool Resolved() const { return resolved_; }
    // The connected socket, now the caller's; -1 before Connected or once taken.
    int TakeSocket();

private:
    void ConnectNext();
    void CheckConnect();
    void Connected();

    int epoll_;
    State state_ = State::Connecting;
    std::shared_ptr<Resolver::Lookup> lookup_;
    bool resolved_ = false;
    std::vector<std::vector<std::uint8_t>> addresses_; // sockaddr bytes, in the resolver's order
    std::size_t next_ = 0;
    bool anyRefused_ = false;
    int socket_ = -1;
    bool watching_ = false;
};
