/*
 * A dial moves here from a name to a connected socket, one step per Poll. While lookup_ is set,
 * Poll asks for the resolver's answer; after that socket_ holds the attempt under way and
 * CheckConnect judges it. ConnectNext walks the addresses, and a failed attempt comes back to it
 * until one connects or the list ends. The epoll set belongs to the caller and must outlive this
 * object.
 */
#include "lines/tcp/TcpConnect.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

TcpConnect::TcpConnect(const std::string& host, std::uint16_t port, Resolver& resolver, int epoll)
    : epoll_(epoll) {
    lookup_ = resolver.Resolve(host, port);
    if (epoll_ < 0 || lookup_->Signal() < 0) {
        lookup_.reset();
        state_ = State::Unreachable;
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = lookup_->Signal();
    epoll_ctl(epoll_, EPOLL_CTL_ADD, lookup_->Signal(), &event);
}

TcpConnect::~TcpConnect() {
    // The worker may still hold the lookup and keep its eventfd open, so it has to be taken out of
    // the epoll set explicitly.
    if (lookup_) epoll_ctl(epoll_, EPOLL_CTL_DEL, lookup_->Signal(), nullptr);
    if (socket_ >= 0) {
        if (watching_) epoll_ctl(epoll_, EPOLL_CTL_DEL, socket_, nullptr);
        close(socket_);
    }
}

TcpConnect::State TcpConnect::Poll() {
    if (state_ != State::Connecting) return state_;
    if (lookup_) {
        int error = 0;
        if (!lookup_->Take(error, addresses_)) return state_;
        epoll_ctl(epoll_, EPOLL_CTL_DEL, lookup_->Signal(), nullptr);
        lookup_.reset();
        if (error != 0 || addresses_.empty()) {
            state_ = State::Unreachable;
            return state_;
        }
        resolved_ = true;
        ConnectNext();
    } else if (socket_ >= 0) {
        CheckConnect();
    }
    return state_;
}

int TcpConnect::TakeSocket() {
    if (state_ != State::Connected) return -1;
    const int taken = socket_;
    // Giving up the descriptor here keeps the destructor from closing a socket that the caller now
    // owns.
    socket_ = -1;
    return taken;
}

void TcpConnect::ConnectNext() {
    // next_ survives between calls: if the first of three addresses fails later in CheckConnect,
    // the loop resumes at the second.
    while (next_ < addresses_.size()) {
        const std::vector<std::uint8_t>& address = addresses_[next_++];
        const auto* socketAddress = reinterpret_cast<const sockaddr*>(address.data());
        socket_ = socket(socketAddress->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket_ < 0) continue;
        if (connect(socket_, socketAddress, socklen_t(address.size())) == 0) {
            Connected();
            return;
        }
        if (errno == EINPROGRESS) {
            epoll_event event{};
            event.events = EPOLLOUT;
            event.data.fd = socket_;
            watching_ = epoll_ctl(epoll_, EPOLL_CTL_ADD, socket_, &event) == 0;
            return;
        }
        if (errno == ECONNREFUSED) anyRefused_ = true;
        close(socket_);
        socket_ = -1;
    }
    // One refusal outweighs other failures: a timeout on one address and a refusal on another end
    // as Refused.
    state_ = anyRefused_ ? State::Refused : State::Unreachable;
}

void TcpConnect::CheckConnect() {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error == 0) {
        // Still under way unless the socket can be written to.
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        // SO_ERROR is 0 both while connecting and once connected; having a peer tells the two
        // apart.
        if (getpeername(socket_, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
            if (errno == ENOTCONN) return;
            error = errno;
        }
    }
    if (error == 0) {
        Connected();
        return;
    }
    if (error == ECONNREFUSED) anyRefused_ = true;
    if (watching_) epoll_ctl(epoll_, EPOLL_CTL_DEL, socket_, nullptr);
    watching_ = false;
    close(socket_);
    socket_ = -1;
    ConnectNext();
}

void TcpConnect::Connected() {
    // The line adds the socket to the same epoll set itself, which would fail with EEXIST if it
    // were still registered.
    if (watching_) epoll_ctl(epoll_, EPOLL_CTL_DEL, socket_, nullptr);
    watching_ = false;
    state_ = State::Connected;
    const int one = 1;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}
