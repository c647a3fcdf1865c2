/*
 * Carries one connection from name lookup to close, advanced by Poll. A detached thread resolves
 * the name and signals an eventfd; Poll takes the answer, tries the addresses in turn and, once
 * connected, moves bytes with Transfer. Data to the host passes through libtelnet, whose send
 * events fill queue_, and data from the host passes through it into received_; a raw line bypasses
 * it. epoll_ joins the resolver's signal and the socket in one descriptor, and Watch fits its
 * events to what the line can take. Only the Resolution is shared between threads, under its
 * mutex.
 */
#include "platform/net/TcpLine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libtelnet.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// What the client does with each option the host may bring up: binary both ways, go-ahead
// suppressed both ways, the host echoes (the client does not), terminal type and window size
// told by the client.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},   {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT}, {-1, 0, 0}};

constexpr const char* kTerminalType = "ANSI";
} // namespace

// The resolver's answer, shared with its thread, which may outlive the line (a dial cancelled
// while the resolver waits): the last owner closes the descriptor.
struct TcpLine::Resolution {
    std::mutex mutex;
    // Set under the mutex together with error and addresses, so whoever sees it true has the whole
    // answer.
    bool done = false;
    int error = 0;
    std::vector<std::vector<std::uint8_t>> addresses;
    int signal = -1; // an eventfd, written when done
    ~Resolution() {
        if (signal >= 0) close(signal);
    }
};

TcpLine::TcpLine(const DialTarget& target) : raw_(target.raw) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    resolution_ = std::make_shared<Resolution>();
    resolution_->signal = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Without both descriptors no thread is started; the line is born Unreachable and Poll just
    // repeats that.
    if (epoll_ < 0 || resolution_->signal < 0) {
        state_ = State::Unreachable;
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = resolution_->signal;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, resolution_->signal, &event);
    // The thread holds copies and a share of the Resolution, never the line itself, because the
    // line may be destroyed while getaddrinfo still waits.
    std::thread([resolution = resolution_, host = target.host, port = target.port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* list = nullptr;
        const int error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
        std::vector<std::vector<std::uint8_t>> addresses;
        for (addrinfo* a = list; error == 0 && a != nullptr; a = a->ai_next) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(a->ai_addr);
            // The bytes are copied with their length, since freeaddrinfo releases the list and
            // IPv4 and IPv6 addresses differ in size.
            addresses.emplace_back(bytes, bytes + a->ai_addrlen);
        }
        if (list != nullptr) freeaddrinfo(list);
        // Locked only after the lookup, so Poll never waits here for the network.
        const std::lock_guard lock(resolution->mutex);
        resolution->done = true;
        resolution->error = error;
        resolution->addresses = std::move(addresses);
        const std::uint64_t one = 1;
        if (write(resolution->signal, &one, sizeof one) < 0) {
            // The line polls on its interval all the same.
        }
    }).detach();
}

// The resolver's thread is not waited for, and bytes still in queue_ are lost.
TcpLine::~TcpLine() {
    if (telnet_ != nullptr) telnet_free(telnet_);
    if (socket_ >= 0) close(socket_);
    if (epoll_ >= 0) close(epoll_);
}

// Makes a system call only when the events change. The first call for a socket adds it, later ones
// modify it; a failed call is not recorded, so the next one tries again.
void TcpLine::Watch(std::uint32_t events) {
    if (socket_ < 0 || (watching_ && events == watched_)) return;
    epoll_event event{};
    event.events = events;
    event.data.fd = socket_;
    if (epoll_ctl(epoll_, watching_ ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, socket_, &event) == 0) {
        watching_ = true;
        watched_ = events;
    }
}

// Must come before the socket is closed: clearing watching_ makes Watch add the next socket
// instead of modifying one that is gone.
void TcpLine::Unwatch() {
    if (socket_ >= 0 && watching_) epoll_ctl(epoll_, EPOLL_CTL_DEL, socket_, nullptr);
    watching_ = false;
}

// Starts the next attempt and returns once one is made or under way. next_ moves on before the
// attempt, so an address is tried once. When the list runs out, one refusal is enough for Refused:
// a first address that refuses and a second that times out give Refused, not Unreachable.
void TcpLine::ConnectNext() {
    while (next_ < addresses_.size()) {
        const std::vector<std::uint8_t>& address = addresses_[next_++];
        const auto* socketAddress = reinterpret_cast<const sockaddr*>(address.data());
        socket_ = socket(socketAddress->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket_ < 0) continue;
        if (connect(socket_, socketAddress, socklen_t(address.size())) == 0) {
            Opened();
            return;
        }
        if (errno == EINPROGRESS) {
            // The socket becomes writable when the attempt ends, well or badly; CheckConnect then
            // finds out which.
            Watch(EPOLLOUT);
            return;
        }
        if (errno == ECONNREFUSED) anyRefused_ = true;
        close(socket_);
        socket_ = -1;
    }
    state_ = anyRefused_ ? State::Refused : State::Unreachable;
}

void TcpLine::CheckConnect() {
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR is 0 both for a connection made and for one still pending, so getpeername has to
    // tell them apart: ENOTCONN means keep waiting.
    if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error == 0) {
        // Still under way unless the socket can be written to.
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        if (getpeername(socket_, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
            if (errno == ENOTCONN) return;
            error = errno;
        }
    }
    if (error == 0) {
        Opened();
        return;
    }
    if (error == ECONNREFUSED) anyRefused_ = true;
    Unwatch();
    close(socket_);
    socket_ = -1;
    ConnectNext();
}

void TcpLine::Opened() {
    state_ = State::Open;
    const int one = 1;
    // Small writes such as single keystrokes go out at once instead of being gathered.
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Replaces the EPOLLOUT of the connect; a connected socket is nearly always writable and would
    // keep waking the owner.
    Watch(reading_ ? std::uint32_t(EPOLLIN) : 0u);
    // telnet_ stays null on a raw line, and that is what Transfer, Write and SendBreak test.
    if (raw_) return;
    telnet_ = telnet_init(kOptions, &TcpLine::TelnetEvent, 0, this);
    if (telnet_ == nullptr) {
        state_ = State::Closed;
        return;
    }
    // These offers only fill queue_ through TELNET_EV_SEND; the Transfer that Poll runs next sends
    // them.
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_TTYPE);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_NAWS);
}

// libtelnet calls this from inside telnet_recv, telnet_send and the other calls made here, on the
// same thread; self is the line given to telnet_init.
void TcpLine::TelnetEvent(telnet_t* telnet, telnet_event_t* event, void* self) {
    auto& line = *static_cast<TcpLine*>(self);
    switch (event->type) {
    case TELNET_EV_DATA: line.Received(event->data.buffer, event->data.size); break;
    case TELNET_EV_SEND: {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(event->data.buffer);
        // Only queued, never sent from here: a reply raised while Transfer is receiving leaves
        // with the next Transfer.
        line.queue_.insert(line.queue_.end(), bytes, bytes + event->data.size);
        break;
    }
    case TELNET_EV_DO:
        // The host's DO is its consent to binary from the client; until it comes, Write adds a NUL
        // after each CR.
        if (event->neg.telopt == TELNET_TELOPT_BINARY) line.binaryOut_ = true;
        if (event->neg.telopt == TELNET_TELOPT_NAWS) {
            // Two 16-bit numbers, high byte first: 80 columns is 0, 80 and 25 rows is 0, 25.
            const char size[4] = {0, char(kColumns), 0, char(kRows)};
            telnet_begin_sb(telnet, TELNET_TELOPT_NAWS);
            telnet_send(telnet, size, sizeof size);
            telnet_finish_sb(telnet);
        }
        break;
    case TELNET_EV_DONT:
        if (event->neg.telopt == TELNET_TELOPT_BINARY) line.binaryOut_ = false;
        break;
    case TELNET_EV_TTYPE:
        if (event->ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(telnet, kTerminalType);
        break;
    case TELNET_EV_ERROR: line.state_ = State::Closed; break;
    default: break;
    }
}

void TcpLine::Received(const char* bytes, std::size_t size) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes);
    received_.insert(received_.end(), data, data + size);
}

// Needs an open socket. Sends first, then receives, and last sets what epoll_ waits for.
void TcpLine::Transfer() {
    // Toward the host, as much as the system takes.
    std::size_t sent = 0;
    while (sent < queue_.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the program.
        const ssize_t n = send(socket_, queue_.data() + sent, queue_.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // sent goes back to 0 with the queue, or the erase below would reach past the end of
            // an empty vector.
            queue_.clear();
            sent = 0;
            state_ = State::Closed;
        }
        break;
    }
    // A partial send keeps the rest in order: of 10000 bytes with 4000 taken, 6000 stay for the
    // next call.
    queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(sent));
    if (state_ != State::Open) return;
    // From the host, while the reader keeps up.
    if (receivedHead_ > 0 && receivedHead_ == received_.size()) {
        received_.clear();
        receivedHead_ = 0;
    }
    // The limit is tested before each recv, so one more chunk may land on top: 65535 held bytes
    // can grow to 73727 from plain data.
    while (reading_ && state_ == State::Open && Available() < kReceiveSize) {
        char buffer[8192];
        const ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
        if (n > 0) {
            if (telnet_ != nullptr)
                telnet_recv(telnet_, buffer, std::size_t(n));
            else
                Received(buffer, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        state_ = State::Closed; // the host closed (0) or the connection failed
    }
    // A full buffer: the socket wakes nobody until the reader has taken some.
    Watch(reading_ && Available() < kReceiveSize && state_ == State::Open ? std::uint32_t(EPOLLIN)
                                                                          : 0u);
    // A closed socket stays readable, so left in epoll_ it would wake the owner without end.
    if (state_ != State::Open) Unwatch();
}

ModemLine::State TcpLine::Poll() {
    // No addresses and no attempt yet means the resolver is still at work; next_ leaves 0 with the
    // first attempt.
    if (state_ == State::Connecting && addresses_.empty() && next_ == 0) {
        bool done = false;
        int error = 0;
        {
            const std::lock_guard lock(resolution_->mutex);
            done = resolution_->done;
            error = resolution_->error;
            if (done) addresses_ = std::move(resolution_->addresses);
        }
        if (!done) return state_;
        std::uint64_t count = 0;
        if (read(resolution_->signal, &count, sizeof count) < 0) {
            // Nothing to take: the answer is there all the same.
        }
        // The resolver answers once, so its descriptor has nothing more to wake for.
        epoll_ctl(epoll_, EPOLL_CTL_DEL, resolution_->signal, nullptr);
        if (error != 0 || addresses_.empty()) {
            state_ = State::Unreachable;
            return state_;
        }
        ConnectNext();
    } else if (state_ == State::Connecting && socket_ >= 0) {
        CheckConnect();
    }
    // Not an else: a connection made just above sends its first bytes in the same call.
    if (state_ == State::Open) Transfer();
    return state_;
}

// Works in any state, so the last bytes stay readable after a close. Reading moves receivedHead_
// instead of shifting the vector; the front is erased only when over kReceiveSize bytes of it are
// used up.
int TcpLine::Read(std::uint8_t* buffer, int count) {
    const std::size_t n = std::min(Available(), std::size_t(count < 0 ? 0 : count));
    std::memcpy(buffer, received_.data() + receivedHead_, n);
    receivedHead_ += n;
    if (receivedHead_ == received_.size()) {
        received_.clear();
        receivedHead_ = 0;
    } else if (receivedHead_ > kReceiveSize) {
        received_.erase(received_.begin(), received_.begin() + std::ptrdiff_t(receivedHead_));
        receivedHead_ = 0;
    }
    // Transfer stops waiting for input when the buffer is full; without this the handle would stay
    // silent after the reader made room.
    if (state_ == State::Open && reading_ && Available() < kReceiveSize) Watch(EPOLLIN);
    return int(n);
}

bool TcpLine::Write(const std::uint8_t* bytes, int count) {
    if (state_ != State::Open || count <= 0) return true; // no carrier: nothing reaches a host
    // Escaping at most doubles the bytes; a CR in text mode takes a NUL behind it.
    if (queue_.size() + 2 * std::size_t(count) > kQueueSize) {
        // One attempt to empty the queue before refusing. The test assumes the worst case: 32768
        // bytes just fit an empty queue, 32769 do not.
        Transfer();
        if (queue_.size() + 2 * std::size_t(count) > kQueueSize) return false;
    }
    if (telnet_ == nullptr) {
        queue_.insert(queue_.end(), bytes, bytes + count);
    } else if (binaryOut_) {
        telnet_send(telnet_, reinterpret_cast<const char*>(bytes), std::size_t(count));
    } else {
        static const char kNul = 0;
        // One byte at a time, so the NUL can follow its CR: "a\rb" goes out as a, CR, NUL, b.
        for (int i = 0; i < count; ++i) {
            telnet_send(telnet_, reinterpret_cast<const char*>(bytes + i), 1);
            if (bytes[i] == '\r') telnet_send(telnet_, &kNul, 1);
        }
    }
    // Sends at once instead of at the next Poll; what the system does not take stays counted in
    // Queued.
    Transfer();
    return true;
}

bool TcpLine::SendBreak() {
    if (state_ != State::Open || telnet_ == nullptr) return false;
    // Goes through queue_ like data, so the break keeps its place behind bytes written earlier.
    telnet_iac(telnet_, TELNET_BREAK);
    Transfer();
    return true;
}

void TcpLine::SetReading(bool reading) {
    // Before the connection is made the wish is only noted; Opened applies it.
    reading_ = reading;
    if (state_ == State::Open)
        Watch(reading_ && Available() < kReceiveSize ? std::uint32_t(EPOLLIN) : 0u);
}
