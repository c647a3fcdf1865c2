// Plays a telnet host against the virtual modem's real telnet line over a socket pair: arbitrary
// bytes and negotiation from the host (commands repeated into storms among them), the host
// reading or not, the modem reading, writing, pausing and sending breaks. The line must never
// crash, hand the reader more than asked, hold more than its bounds for either way, or open
// again once closed.
#include "lines/tcp/TcpLine.h"
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) return 0;
    const int host = pair[1];
    bool closed = false;
    {
        TcpLine line(pair[0], false);
        std::size_t i = 0;
        auto next = [&] { return i < size ? data[i++] : std::uint8_t(0); };
        while (i < size) {
            const std::uint8_t op = next();
            switch (op % 7) {
            case 0: { // the host sends bytes
                const std::size_t n = std::min<std::size_t>(next() % 64, size - i);
                if (send(host, data + i, n, MSG_NOSIGNAL) < 0) {
                    // full: the host waits, as a real one would
                }
                i += n;
                break;
            }
            case 1: { // the host repeats a telnet command many times
                const std::uint8_t command[3] = {0xFF, next(), next()};
                std::string storm;
                for (int k = 0, times = 1 + next() * 8; k < times; ++k)
                    storm.append(reinterpret_cast<const char*>(command), sizeof command);
                if (send(host, storm.data(), storm.size(), MSG_NOSIGNAL) < 0) {
                }
                break;
            }
            case 2: { // the host reads what it was sent
                char buffer[8192];
                while (recv(host, buffer, sizeof buffer, 0) > 0) {
                }
                break;
            }
            case 3: { // the modem reads
                std::uint8_t buffer[512];
                const int want = next() * 2;
                const int got = line.Read(buffer, want);
                Check(got >= 0 && got <= want);
                break;
            }
            case 4: { // the modem writes
                const std::size_t n = std::min<std::size_t>(next() % 64, size - i);
                line.Write(data + i, int(n));
                i += n;
                break;
            }
            case 5: line.SetReading((next() & 1) != 0); break;
            case 6: line.SendBreak(); break;
            }
            const ModemLine::State state = line.Poll();
            Check(!closed || state == ModemLine::State::Closed);
            closed = state == ModemLine::State::Closed;
            Check(line.Queued() <= 2 * TcpLine::kQueueSize);
            Check(line.Available() <= TcpLine::kReceiveSize + TcpLine::kReadPiece);
        }
    }
    close(host);
    return 0;
}
