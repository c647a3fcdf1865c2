#pragma once
#include "platform/CommQuestion.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Where a dial of the virtual modem goes: a host name or address and a TCP port, spoken to
// with telnet, as a plain socket, or with SSH.
struct DialTarget {
    std::string host;
    std::uint16_t port = 23;
    bool raw = false; // a plain TCP stream: no telnet negotiation, no IAC escaping
    bool ssh = false; // an SSH session (port 22 unless given)
    std::string user; // SSH: the user to log in as; "" for the login name
    bool operator==(const DialTarget&) const = default;
};

// Reads "host", "host:port", "[v6 address]:port", each optionally followed by "/raw" (any
// case), or "ssh://[user@]host[:port]" (the scheme in any case, a "/" after it allowed).
// Returns false for anything else: an empty or malformed name, a port out of 1..65535, a user
// name with a character outside letters, digits and "._-" (or one starting with "-"), or a
// name without a letter that is not a dotted IPv4 address ("5551234", "555-1234": a
// telephone number is not a host, and the resolver would read digits as an address).
bool ParseDialTarget(const std::string& text, DialTarget& target);

// The phone line of the virtual modem: one connection, from the dial to the hang-up. It never
// waits: Poll moves what can be moved now and says where the connection stands. Destroying it
// hangs up.
class ModemLine {
public:
    enum class State {
        Connecting,  // resolving the name or waiting for the connection
        Open,        // connected
        Refused,     // every address refused the connection
        Unreachable, // the name did not resolve, or no address could be reached
        Closed,      // the host closed the connection, or it failed after it was made
    };
    virtual ~ModemLine() = default;

    // Moves bytes both ways as far as the host and the buffers take them; the state after it.
    // Once Closed, what was received before the close is still there to Read.
    virtual State Poll() = 0;
    // Takes up to count received bytes (the host's data, protocol bytes removed).
    virtual int Read(std::uint8_t* buffer, int count) = 0;
    // Bytes received and not yet read.
    virtual std::size_t Available() const = 0;
    // Queues bytes for the host, whole or not at all (false: no room now). A line that is not
    // open takes them and drops them, as a line without a carrier does.
    virtual bool Write(const std::uint8_t* bytes, int count) = 0;
    // Bytes queued for the host and not yet taken by the system.
    virtual std::size_t Queued() const = 0;
    // Discards what is queued for the host.
    virtual void DiscardQueued() = 0;
    // Whether the line reads from the host at all. While not, the host's bytes wait in the
    // system (the connection's own flow control holds the host) and WaitHandle does not wake
    // for them.
    virtual void SetReading(bool reading) = 0;
    // Sends the line's break signal to the host (telnet's BREAK); false when the line has none.
    virtual bool SendBreak() { return false; }
    // A descriptor that becomes readable when Poll has something new to do (an answer of the
    // resolver, the connection made, bytes from the host); -1 when there is none.
    virtual int WaitHandle() const = 0;
    // Once Closed: why, when the line itself gave up on a host that broke the protocol (a
    // sentence for the user); nullptr when the host simply closed or the connection failed.
    virtual const char* Failure() const { return nullptr; }
    // A question the line waits to have answered by the user before it goes on (a host's key, a
    // password), or nullptr. While one is pending the line is still Connecting.
    virtual std::shared_ptr<CommQuestion> Question() const { return nullptr; }
    // The terminal to tell the host of (see CommDriver::SetTerminal); a line that tells the
    // host nothing ignores it.
    virtual void SetTerminal(const std::string& type, int columns, int rows) {
        (void)type;
        (void)columns;
        (void)rows;
    }
};
