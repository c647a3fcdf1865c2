// The virtual modem's telnet line against a host on the other end of a socket pair: a host that
// negotiates without end (reading what it is answered, or not), a flood of data, and a host
// that negotiates as real ones do; then the resolver that looks names up for the lines.
#include "platform/net/TcpLine.h"
#include "platform/net/Resolver.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <netdb.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;

constexpr std::uint8_t kIac = 255;

// IAC DO, WILL, DONT and WONT for every option: one round of an option storm.
std::string StormRound() {
    std::string round;
    for (int command : {253, 251, 254, 252})
        for (int option = 0; option < 256; ++option)
            round += {char(kIac), char(command), char(option)};
    return round;
}

// The host's end of a socket pair whose other end is a TcpLine.
class SocketHost {
public:
    SocketHost() {
        int pair[2] = {-1, -1};
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        lineEnd = pair[0];
        hostEnd = pair[1];
    }
    ~SocketHost() {
        stop = true;
        for (std::thread& t : threads)
            t.join();
        close(hostEnd);
    }
    SocketHost(const SocketHost&) = delete;
    SocketHost& operator=(const SocketHost&) = delete;

    // Sends bytes over and over on a thread of its own until the line goes.
    void SendForever(const std::string& bytes) {
        threads.emplace_back([this, bytes] {
            while (!stop) {
                pollfd fd{hostEnd, POLLOUT, 0};
                if (poll(&fd, 1, 10) <= 0) continue;
                if (send(hostEnd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                    errno != EAGAIN)
                    return;
            }
        });
    }
    // Reads and drops what the line sends, on a thread of its own.
    void ReadForever() {
        threads.emplace_back([this] {
            char buffer[65536];
            while (!stop) {
                pollfd fd{hostEnd, POLLIN, 0};
                if (poll(&fd, 1, 10) <= 0) continue;
                const ssize_t n = recv(hostEnd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN)) return;
                read += std::size_t(std::max<ssize_t>(n, 0));
            }
        });
    }
    // Sends bytes once, on a thread of its own (the line reads them meanwhile).
    void SendOnce(const std::string& bytes) {
        threads.emplace_back([this, bytes] {
            std::size_t done = 0;
            while (!stop && done < bytes.size()) {
                pollfd fd{hostEnd, POLLOUT, 0};
                if (poll(&fd, 1, 10) <= 0) continue;
                const ssize_t n = send(hostEnd, bytes.data() + done, bytes.size() - done,
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno != EAGAIN) return;
                done += std::size_t(std::max<ssize_t>(n, 0));
            }
        });
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(send(hostEnd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }

    int lineEnd = -1;
    int hostEnd = -1;
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> read{0};
    std::vector<std::thread> threads;
};

// Polls the line (reading what it has, as the modem does) until it closes or seconds pass;
// checks on each round that nothing on the line has grown past its bounds.
void PollUntilClosed(TcpLine& line, int seconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::uint8_t buffer[4096];
    while (line.Poll() != ModemLine::State::Closed && std::chrono::steady_clock::now() < limit) {
        ASSERT_LE(line.Queued(), 2 * TcpLine::kQueueSize);
        ASSERT_LE(line.Available(), TcpLine::kReceiveSize + TcpLine::kReadPiece);
        while (line.Read(buffer, sizeof buffer) > 0) {
        }
        pollfd fd{line.WaitHandle(), POLLIN, 0};
        poll(&fd, 1, 5);
    }
}

TEST(TcpLineStorm, AHostThatNeverStopsNegotiatingIsHungUpWithAReason) {
    for (const bool hostReads : {true, false}) {
        SCOPED_TRACE(hostReads ? "the host reads its answers" : "the host reads nothing");
        SocketHost host;
        if (hostReads) host.ReadForever();
        host.SendForever(StormRound());
        TcpLine line(host.lineEnd, false);
        PollUntilClosed(line, 20);
        EXPECT_EQ(line.Poll(), ModemLine::State::Closed);
        ASSERT_NE(line.Failure(), nullptr);
        EXPECT_STREQ(line.Failure(), "The host would not stop its telnet negotiation.");
        EXPECT_EQ(line.Queued(), 0u) << "nothing more is sent to a host given up on";
    }
}

TEST(TcpLineStorm, OnePollTakesABoundedShareOfAFlood) {
    SocketHost host;
    int size = 1 << 20;
    setsockopt(host.hostEnd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    TcpLine line(host.lineEnd, true);
    host.Send(std::string(200 * 1024, 'x'));
    line.Poll();
    EXPECT_EQ(line.Available(), TcpLine::kReadBudget);
    // Unread, the line stops taking more once its buffer is full, however often it is polled.
    for (int i = 0; i < 20; ++i)
        line.Poll();
    EXPECT_LE(line.Available(), TcpLine::kReceiveSize);
    EXPECT_EQ(line.Poll(), ModemLine::State::Open);
}

TEST(TcpLineStorm, AHostThatNegotiatesAsRealOnesDoKeepsItsLine) {
    SocketHost host;
    host.ReadForever();
    TcpLine line(host.lineEnd, false);
    // A long opening negotiation, then data with a command now and then (echo off for a
    // password, a keep-alive), and a doubled IAC in the data, which is no command.
    std::string opening;
    for (int option = 0; option < 200; ++option)
        opening += {char(kIac), char(251), char(option % 40)};
    std::string sent = opening, expected;
    for (int i = 0; i < 400; ++i) {
        const std::string data(500, char('a' + i % 26));
        sent += data + std::string{char(kIac), char(kIac), char(kIac), char(241)};
        expected += data + char(kIac);
    }
    host.SendOnce(sent);
    std::string got;
    const auto limit = std::chrono::steady_clock::now() + 20s;
    std::uint8_t buffer[4096];
    while (got.size() < expected.size() && std::chrono::steady_clock::now() < limit) {
        ASSERT_EQ(line.Poll(), ModemLine::State::Open) << (line.Failure() ? line.Failure() : "");
        for (int n; (n = line.Read(buffer, sizeof buffer)) > 0;)
            got.append(reinterpret_cast<const char*>(buffer), std::size_t(n));
        pollfd fd{line.WaitHandle(), POLLIN, 0};
        poll(&fd, 1, 5);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(line.Failure(), nullptr);
}

// What the host end has received so far, read without waiting (after the line was polled).
std::string Received(SocketHost& host) {
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = recv(host.hostEnd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
        got.append(buffer, std::size_t(n));
    return got;
}

TEST(TcpLineTerminal, TheHostIsToldTheTerminalTypeAndEveryNewSize) {
    SocketHost host;
    TcpLine line(host.lineEnd, false);
    line.SetTerminal("xterm-256color", 132, 50);
    line.SetTerminal("bad type\r", 132, 50); // not a terminal name: the old one stays
    // DO NAWS, DO TTYPE, SB TTYPE SEND.
    host.Send("\xff\xfd\x1f\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0");
    for (int i = 0; i < 20; ++i) {
        line.Poll();
        pollfd fd{line.WaitHandle(), POLLIN, 0};
        poll(&fd, 1, 5);
    }
    const std::string first = Received(host);
    EXPECT_NE(first.find("\xff\xfa\x1f\x00\x84\x00\x32\xff\xf0"), std::string::npos)
        << "the window size, 132 x 50";
    EXPECT_NE(first.find("\xff\xfa\x18\x00xterm-256color\xff\xf0"), std::string::npos);
    // A new size goes at once; the same size again sends nothing.
    line.SetTerminal("xterm-256color", 100, 30);
    line.SetTerminal("xterm-256color", 100, 30);
    line.Poll();
    EXPECT_EQ(Received(host), std::string("\xff\xfa\x1f\x00\x64\x00\x1e\xff\xf0", 9));
}

TEST(ResolverTest, AnswersInTurnAndSkipsWhatWasGivenUp) {
    Resolver resolver;
    const auto first = resolver.Resolve("localhost", 23);
    const auto wanted = resolver.Resolve("127.0.0.1", 2323);
    std::weak_ptr<Resolver::Lookup> dropped = resolver.Resolve("localhost", 24);
    pollfd fd{wanted->Signal(), POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, 10000), 1);
    int error = -1;
    std::vector<std::vector<std::uint8_t>> addresses;
    ASSERT_TRUE(wanted->Take(error, addresses));
    EXPECT_EQ(error, 0);
    ASSERT_FALSE(addresses.empty());
    char host[64], port[16];
    ASSERT_EQ(getnameinfo(reinterpret_cast<const sockaddr*>(addresses[0].data()),
                          socklen_t(addresses[0].size()), host, sizeof host, port, sizeof port,
                          NI_NUMERICHOST | NI_NUMERICSERV),
              0);
    EXPECT_STREQ(host, "127.0.0.1");
    EXPECT_STREQ(port, "2323");
    EXPECT_TRUE(dropped.expired()) << "nobody holds a lookup its dial gave up";
    // A name that is no name is answered as failed.
    const auto bad = resolver.Resolve("no such host..", 23);
    fd.fd = bad->Signal();
    ASSERT_EQ(poll(&fd, 1, 10000), 1);
    ASSERT_TRUE(bad->Take(error, addresses));
    EXPECT_NE(error, 0);
    EXPECT_TRUE(addresses.empty());
}

TEST(ResolverTest, GoingAwayWithLookupsWaitingJoinsItsWorker) {
    std::vector<std::shared_ptr<Resolver::Lookup>> kept;
    {
        Resolver resolver;
        for (int i = 0; i < int(Resolver::kMaxWaiting) + 4; ++i)
            kept.push_back(resolver.Resolve("localhost", std::uint16_t(1000 + i)));
    }
    // The lookups outlive their resolver; those never made stay unanswered.
    int error = 0;
    std::vector<std::vector<std::uint8_t>> addresses;
    for (const auto& lookup : kept)
        lookup->Take(error, addresses);
    SUCCEED();
}

} // namespace
