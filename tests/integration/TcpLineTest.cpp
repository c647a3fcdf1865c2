// The virtual modem's telnet line against a host on the other end of a socket pair: a host that
// negotiates without end (reading what it is answered, or not), a flood of data, and a host
// that negotiates as real ones do; every byte value both ways, in binary and in text mode; then
// the resolver that looks names up for the lines.
#include "lines/tcp/TcpLine.h"
#include "lines/tcp/Resolver.h"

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
using namespace std::string_literals;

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

// The byte values 0 to 255, over and over: size bytes.
std::string AllByteValues(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char(i & 0xFF);
    return bytes;
}

// Each IAC doubled, as telnet carries it.
std::string DoubledIac(const std::string& bytes) {
    std::string wire;
    for (char c : bytes) {
        wire += c;
        if (std::uint8_t(c) == kIac) wire += c;
    }
    return wire;
}

// A NUL behind each CR, as telnet's text mode carries a CR.
std::string NulAfterCr(const std::string& bytes) {
    std::string wire;
    for (char c : bytes) {
        wire += c;
        if (c == '\r') wire += '\0';
    }
    return wire;
}

// The same bytes, or where they first differ.
::testing::AssertionResult SameBytes(const std::string& got, const std::string& expected) {
    if (got == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    auto byte = [](const std::string& bytes, std::size_t i) {
        return i < bytes.size() ? std::to_string(int(std::uint8_t(bytes[i]))) : "none";
    };
    return ::testing::AssertionFailure()
           << got.size() << " bytes for " << expected.size() << ", first different at " << at
           << ": " << byte(got, at) << " for " << byte(expected, at);
}

// A telnet line whose host has answered its opening: binary toward the host (DO BINARY) or
// not (DONT BINARY), binary from the host (WILL BINARY) or not (WONT BINARY).
class NegotiatedLine {
public:
    NegotiatedLine(bool binaryOut, bool binaryIn) {
        opening = Drain();
        host.Send({char(kIac), char(binaryOut ? 253 : 254), 0});
        host.Send({char(kIac), char(binaryIn ? 251 : 252), 0});
        ReadAll();
        Drain(); // answers to the host's negotiation, if any
    }

    // What the host end has received so far.
    std::string Drain() {
        line.Poll();
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = recv(host.hostEnd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            got.append(buffer, std::size_t(n));
        return got;
    }
    // Polls until nothing waits on the line's socket, and returns what the line has for its
    // reader.
    std::string ReadAll() {
        std::string got;
        std::uint8_t buffer[4096];
        for (int round = 0; round < 1000; ++round) {
            EXPECT_EQ(line.Poll(), ModemLine::State::Open);
            for (int n; (n = line.Read(buffer, sizeof buffer)) > 0;)
                got.append(reinterpret_cast<const char*>(buffer), std::size_t(n));
            int waiting = 0;
            if (ioctl(host.lineEnd, FIONREAD, &waiting) == 0 && waiting == 0) break;
        }
        return got;
    }

    SocketHost host;
    TcpLine line{host.lineEnd, false};
    std::string opening; // what the line sent before the host answered
};

TEST(TcpLineBytes, TheLineAsksForBinaryAndGoAheadSuppressedBothWays) {
    NegotiatedLine telnet(true, true);
    for (const std::string& asked :
         {"\xff\xfb\x00"s, "\xff\xfd\x00"s, "\xff\xfb\x03"s, "\xff\xfd\x03"s, "\xff\xfd\x01"s,
          "\xff\xfb\x18"s, "\xff\xfb\x1f"s})
        EXPECT_NE(telnet.opening.find(asked), std::string::npos)
            << "IAC " << int(std::uint8_t(asked[1])) << " " << int(asked[2]);
}

// Each case is written (toward the host) or sent by the host (toward the reader) in pieces,
// one write or one read each; what arrives depends on whether that way is binary.
struct BytesCase {
    const char* name;
    std::vector<std::string> pieces;
    std::string binary; // what arrives in binary mode
    std::string text;   // and in text mode
};

TEST(TcpLineBytes, EveryByteValueReachesTheHostInBinaryAndInTextMode) {
    const std::string all = AllByteValues(4096);
    const BytesCase cases[] = {
        {"all 256 byte values", {all}, DoubledIac(all), DoubledIac(NulAfterCr(all))},
        {"CR NUL", {"\r\0"s}, "\r\0"s, "\r\0\0"s},
        {"CR LF", {"\r\n"}, "\r\n", "\r\0\n"s},
        {"IAC IAC", {"\xff\xff"}, "\xff\xff\xff\xff", "\xff\xff\xff\xff"},
        {"IAC CR", {"\xff\r"}, "\xff\xff\r", "\xff\xff\r\0"s},
        {"a lone CR at the end of a write", {"ab\r", "\ncd"}, "ab\r\ncd", "ab\r\0\ncd"s},
        {"NUL and LF alone", {"\0a\n"s}, "\0a\n"s, "\0a\n"s},
    };
    for (const bool binaryOut : {true, false})
        for (const bool binaryIn : {true, false}) {
            SCOPED_TRACE(std::string(binaryOut ? "binary" : "text") + " toward the host, " +
                         (binaryIn ? "binary" : "text") + " from it");
            NegotiatedLine telnet(binaryOut, binaryIn);
            for (const BytesCase& c : cases) {
                SCOPED_TRACE(c.name);
                for (const std::string& piece : c.pieces)
                    ASSERT_TRUE(telnet.line.Write(
                        reinterpret_cast<const std::uint8_t*>(piece.data()), int(piece.size())));
                EXPECT_TRUE(SameBytes(telnet.Drain(), binaryOut ? c.binary : c.text));
            }
        }
}

TEST(TcpLineBytes, EveryByteValueFromTheHostReachesTheReaderInBinaryAndInTextMode) {
    const std::string all = AllByteValues(4096);
    const BytesCase cases[] = {
        {"all 256 byte values", {DoubledIac(all)}, all, all},
        {"all 256 byte values, CR NUL for CR", {DoubledIac(NulAfterCr(all))}, NulAfterCr(all), all},
        {"CR NUL", {"\r\0"s}, "\r\0"s, "\r"},
        {"CR LF", {"\r\n"}, "\r\n", "\r\n"},
        {"IAC IAC", {"\xff\xff"}, "\xff", "\xff"},
        {"CR at the end of a read, NUL at the start of the next",
         {"ab\r", "\0cd"s},
         "ab\r\0cd"s,
         "ab\rcd"},
        {"CR CR NUL NUL", {"\r\r\0\0"s}, "\r\r\0\0"s, "\r\r\0"s},
        {"NUL alone", {"\0a\0"s}, "\0a\0"s, "\0a\0"s},
    };
    for (const bool binaryOut : {true, false})
        for (const bool binaryIn : {true, false}) {
            SCOPED_TRACE(std::string(binaryOut ? "binary" : "text") + " toward the host, " +
                         (binaryIn ? "binary" : "text") + " from it");
            NegotiatedLine telnet(binaryOut, binaryIn);
            for (const BytesCase& c : cases) {
                SCOPED_TRACE(c.name);
                std::string got;
                for (const std::string& piece : c.pieces) {
                    telnet.host.Send(piece);
                    got += telnet.ReadAll();
                }
                EXPECT_TRUE(SameBytes(got, binaryIn ? c.binary : c.text));
            }
            EXPECT_EQ(telnet.line.Failure(), nullptr);
        }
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
