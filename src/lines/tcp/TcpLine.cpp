/*
 * Bytes pass between a host and the line's reader over a non-blocking socket, either raw or
 * through libtelnet. Poll first drives the connect, then calls Transfer, which sends what queue_
 * holds and then reads from the socket. Received bytes go through WithinCredit and telnet_recv,
 * which calls back into TelnetEvent: data lands in received_, and protocol answers join queue_
 * behind what is already there. Raw lines have a null telnet_ and skip those steps. Whatever
 * changes the buffers or the reading flag ends in UpdateWatch, so that epoll wakes the caller for
 * what can be done next.
 */
#include "lines/tcp/TcpLine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libtelnet.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// What the client does with each option the host may bring up: binary both ways, go-ahead
// suppressed both ways, the host echoes (the client does not), terminal type and window size
// told by the client.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},   {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT}, {-1, 0, 0}};

} // namespace

TcpLine::TcpLine(const DialTarget& target, Resolver& resolver) : raw_(target.raw) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    // If the epoll descriptor could not be made, TcpConnect starts out Unreachable and the first
    // Poll reports that.
    connect_ = std::make_unique<TcpConnect>(target.host, target.port, resolver, epoll_);
}

TcpLine::TcpLine(int connectedSocket, bool raw) : raw_(raw), socket_(connectedSocket) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0 || socket_ < 0) {
        state_ = State::Closed;
        return;
    }
    // Transfer sends and receives until the system says EAGAIN, so a blocking socket would hang
    // it.
    fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK);
    Opened();
}

TcpLine::~TcpLine() {
    // The pending connect removes its descriptors from epoll_ as it is destroyed, so it has to go
    // before epoll_ is closed.
    connect_.reset();
    if (telnet_ != nullptr) telnet_free(telnet_);
    if (socket_ >= 0) close(socket_);
    if (epoll_ >= 0) close(epoll_);
}

void TcpLine::Watch(std::uint32_t events) {
    if (socket_ < 0 || (watching_ && events == watched_)) return;
    epoll_event event{};
    event.events = events;
    event.data.fd = socket_;
    // watched_ changes only on success, so after a failed call the next one with the same events
    // tries again.
    if (epoll_ctl(epoll_, watching_ ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, socket_, &event) == 0) {
        watching_ = true;
        watched_ = events;
    }
}

void TcpLine::UpdateWatch() {
    if (state_ != State::Open) return;
    // A full buffer: the socket wakes nobody until the reader has taken some. Bytes queued for
    // the host wake when the system can take them.
    std::uint32_t events = 0;
    if (reading_ && Available() < kReceiveSize) events |= EPOLLIN;
    if (!queue_.empty()) events |= EPOLLOUT;
    Watch(events);
}

void TcpLine::Unwatch() {
    if (socket_ >= 0 && watching_) epoll_ctl(epoll_, EPOLL_CTL_DEL, socket_, nullptr);
    watching_ = false;
}

void TcpLine::Opened() {
    state_ = State::Open;
    creditTime_ = std::chrono::steady_clock::now();
    UpdateWatch();
    if (raw_) return;
    telnet_ = telnet_init(kOptions, &TcpLine::TelnetEvent, 0, this);
    if (telnet_ == nullptr) {
        state_ = State::Closed;
        return;
    }
    // These calls put the offers into queue_ through TELNET_EV_SEND; nothing reaches the socket
    // until Transfer runs. After a dial that happens in the same Poll.
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_TTYPE);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_NAWS);
}

// libtelnet calls this from inside telnet_recv, telnet_send and the other calls that produce
// output, so queue_ can grow during each of them. Failing here must not free telnet_, which is
// still in use further up the stack; the destructor frees it.
void TcpLine::TelnetEvent(telnet_t* telnet, telnet_event_t* event, void* self) {
    auto& line = *static_cast<TcpLine*>(self);
    switch (event->type) {
    case TELNET_EV_DATA: line.Received(event->data.buffer, event->data.size); break;
    case TELNET_EV_SEND: {
        // Reading stops while the queue has less than kReplyRoom left, so only a host that
        // makes one piece's answers outgrow that gets here, and is not served.
        if (line.queue_.size() + event->data.size > 2 * kQueueSize) {
            line.Fail("The host's telnet negotiation asked for more answers than it reads.");
            break;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(event->data.buffer);
        line.queue_.insert(line.queue_.end(), bytes, bytes + event->data.size);
        break;
    }
    case TELNET_EV_DO:
        // Until the host agrees with DO, output stays in text mode and Write puts a NUL behind
        // each CR. The incoming direction is settled separately by WILL and WONT.
        if (event->neg.telopt == TELNET_TELOPT_BINARY) line.binaryOut_ = true;
        if (event->neg.telopt == TELNET_TELOPT_NAWS) {
            // Remembering the request lets SetTerminal report later resizes without being asked
            // again.
            line.windowSizeAsked_ = true;
            line.SendWindowSize();
        }
        break;
    case TELNET_EV_DONT:
        if (event->neg.telopt == TELNET_TELOPT_BINARY) line.binaryOut_ = false;
        if (event->neg.telopt == TELNET_TELOPT_NAWS) line.windowSizeAsked_ = false;
        break;
    case TELNET_EV_WILL:
        if (event->neg.telopt == TELNET_TELOPT_BINARY) line.binaryIn_ = true;
        break;
    case TELNET_EV_WONT:
        if (event->neg.telopt == TELNET_TELOPT_BINARY) line.binaryIn_ = false;
        break;
    case TELNET_EV_TTYPE:
        if (event->ttype.cmd == TELNET_TTYPE_SEND)
            telnet_ttype_is(telnet, line.terminalType_.c_str());
        break;
    case TELNET_EV_ERROR: line.Fail("The host broke the telnet protocol."); break;
    default: break;
    }
}

void TcpLine::SendWindowSize() {
    if (telnet_ == nullptr) return;
    // Each dimension goes as two bytes, high byte first: 300 columns by 25 rows gives 1, 44, 0,
    // 25. telnet_send doubles a byte of 255, as in a width of 255, so it is not taken for a
    // command.
    const char size[4] = {char(columns_ >> 8), char(columns_ & 0xFF), char(rows_ >> 8),
                          char(rows_ & 0xFF)};
    telnet_begin_sb(telnet_, TELNET_TELOPT_NAWS);
    telnet_send(telnet_, size, sizeof size);
    telnet_finish_sb(telnet_);
}

void TcpLine::SetTerminal(const std::string& type, int columns, int rows) {
    // A terminal type is a short name of printable characters; anything else keeps the old.
    if (!type.empty() && type.size() <= 40 &&
        type.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                               "-_.+") == std::string::npos)
        terminalType_ = type;
    // The upper bound is what the two bytes in SendWindowSize can carry.
    columns = std::clamp(columns, 1, 0xFFFF);
    rows = std::clamp(rows, 1, 0xFFFF);
    const bool resized = columns != columns_ || rows != rows_;
    columns_ = columns;
    rows_ = rows;
    // Before the host has asked, the size is just stored, and the answer to its DO carries the
    // latest one.
    if (resized && windowSizeAsked_ && state_ == State::Open) {
        SendWindowSize();
        Transfer();
    }
}

void TcpLine::Fail(const char* failure) {
    // The first failure wins; a later one cannot overwrite its text. Bytes already in received_
    // stay readable after the line closes.
    if (state_ == State::Closed) return;
    state_ = State::Closed;
    failure_ = failure;
    queue_.clear();
    Unwatch();
}

// Weighs a host's telnet commands against an allowance that refills with time and with ordinary
// data, up to kCommandCredit. It scans the raw bytes before libtelnet sees them. For 41 FF FF 42
// FF FD 01 (hex) it takes one credit for FF FD and counts four data bytes: 41, the doubled FF, 42
// and the trailing 01.
bool TcpLine::WithinCredit(const char* bytes, std::size_t size) {
    const auto now = std::chrono::steady_clock::now();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - creditTime_);
    if (seconds.count() > 0) {
        // Only whole seconds are paid out and the rest carries over: after 2.7 seconds two are
        // credited and 0.7 still counts toward the next.
        creditTime_ += seconds;
        const long long topUp = seconds.count() * kCreditsPerSecond;
        credit_ = int(std::min<long long>(kCommandCredit, credit_ + topUp));
    }
    const char* end = bytes + size;
    const char* p = bytes;
    while (p < end) {
        // The flag outlives the call, so an IAC that ends one piece is paired with the first byte
        // of the next.
        if (!afterIac_) {
            const char* iac = static_cast<const char*>(std::memchr(p, char(0xFF), end - p));
            const std::size_t data = std::size_t((iac != nullptr ? iac : end) - p);
            dataTowardCredit_ += data;
            if (iac == nullptr) break;
            afterIac_ = true;
            p = iac + 1;
            continue;
        }
        afterIac_ = false;
        if (std::uint8_t(*p++) == 0xFF) { // a doubled IAC is a data byte
            ++dataTowardCredit_;
            continue;
        }
        --credit_;
    }
    if (dataTowardCredit_ >= kDataPerCredit) {
        const std::size_t earned = dataTowardCredit_ / kDataPerCredit;
        // The remainder is kept, so small pieces add up to a credit just as one large piece does.
        dataTowardCredit_ %= kDataPerCredit;
        credit_ = int(std::min<long long>(kCommandCredit, credit_ + (long long)earned));
    }
    return credit_ >= 0;
}

void TcpLine::Received(const char* bytes, std::size_t size) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes);
    if (telnet_ == nullptr || binaryIn_) {
        // Forgetting the CR keeps a later return to text mode from dropping a NUL on account of
        // old data.
        afterCr_ = false;
        received_.Add(data, size);
        return;
    }
    // Text mode: the NUL of a CR NUL is no data, also when the two came in different reads.
    for (std::size_t i = 0; i < size; ++i) {
        // Just one NUL is dropped per CR: CR NUL NUL A is stored as CR NUL A.
        const bool dropped = afterCr_ && data[i] == 0;
        afterCr_ = data[i] == '\r';
        if (!dropped) received_.Add(data[i]);
    }
}

void TcpLine::Transfer() {
    // Toward the host, as much as the system takes.
    std::size_t sent = 0;
    while (sent < queue_.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that could end the process.
        const ssize_t n = send(socket_, queue_.data() + sent, queue_.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            queue_.clear();
            // The queue is now empty, so the erase below must be given a count of zero.
            sent = 0;
            state_ = State::Closed;
        }
        break;
    }
    queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(sent));
    if (state_ != State::Open) {
        Unwatch();
        return;
    }
    // From the host, while the reader keeps up and the answers fit, a budget's worth.
    received_.Settle();
    // The budget keeps a fast host from holding the caller in this loop. What is left stays in the
    // socket, which epoll reports again as readable.
    std::size_t budget = kReadBudget;
    while (reading_ && state_ == State::Open && budget > 0 && Available() < kReceiveSize &&
           queue_.size() + kReplyRoom <= kQueueSize) {
        char buffer[kReadPiece];
        const ssize_t n = recv(socket_, buffer, std::min(sizeof buffer, budget), 0);
        if (n > 0) {
            budget -= std::size_t(n);
            if (telnet_ == nullptr) {
                Received(buffer, std::size_t(n));
            } else if (!WithinCredit(buffer, std::size_t(n))) {
                Fail("The host would not stop its telnet negotiation.");
            } else {
                telnet_recv(telnet_, buffer, std::size_t(n));
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        state_ = State::Closed; // the host closed (0) or the connection failed
    }
    UpdateWatch();
    // UpdateWatch does nothing on a closed line, so the socket is removed here; its end-of-stream
    // would otherwise keep waking epoll.
    if (state_ != State::Open) Unwatch();
}

ModemLine::State TcpLine::Poll() {
    if (state_ == State::Connecting && connect_) {
        switch (connect_->Poll()) {
        case TcpConnect::State::Connecting: return state_;
        case TcpConnect::State::Refused: state_ = State::Refused; break;
        case TcpConnect::State::Unreachable: state_ = State::Unreachable; break;
        case TcpConnect::State::Connected:
            socket_ = connect_->TakeSocket();
            Opened();
            break;
        }
        // Reached once the dial is settled either way. After a success the socket has already been
        // taken out, so this does not close it.
        connect_.reset();
    }
    if (state_ == State::Open) Transfer();
    return state_;
}

int TcpLine::Read(std::uint8_t* buffer, int count) {
    const std::size_t n = received_.Read(buffer, std::size_t(count < 0 ? 0 : count));
    if (n == 0) return 0;
    // Taking bytes may bring the buffer back under kReceiveSize, and reading from the socket has
    // to be watched for again.
    UpdateWatch();
    return int(n);
}

bool TcpLine::Write(const std::uint8_t* bytes, int count) {
    // Bytes written without a connection are dropped and reported as taken, so the caller does not
    // hold them for a retry.
    if (state_ != State::Open || count <= 0) return true; // no carrier: nothing reaches a host
    // Escaping at most doubles the bytes; a CR in text mode takes a NUL behind it.
    if (queue_.size() + 2 * std::size_t(count) > kQueueSize) {
        Transfer();
        if (queue_.size() + 2 * std::size_t(count) > kQueueSize) return false;
    }
    if (telnet_ == nullptr) {
        queue_.insert(queue_.end(), bytes, bytes + count);
    } else if (binaryOut_) {
        telnet_send(telnet_, reinterpret_cast<const char*>(bytes), std::size_t(count));
    } else {
        static const char kNul = 0;
        for (int i = 0; i < count; ++i) {
            // Bytes go one at a time so that the NUL lands directly behind its CR: a CR b leaves
            // as a CR NUL b.
            telnet_send(telnet_, reinterpret_cast<const char*>(bytes + i), 1);
            if (bytes[i] == '\r') telnet_send(telnet_, &kNul, 1);
        }
    }
    Transfer();
    return true;
}

bool TcpLine::SendBreak() {
    // A raw line has no telnet command to carry a break, so the caller is told that it was not
    // sent.
    if (state_ != State::Open || telnet_ == nullptr) return false;
    telnet_iac(telnet_, TELNET_BREAK);
    Transfer();
    return true;
}

void TcpLine::SetReading(bool reading) {
    // Pausing stops reads alone; queued bytes still go out. Unread data collects in the socket
    // until TCP's flow control slows the host.
    reading_ = reading;
    UpdateWatch();
}
