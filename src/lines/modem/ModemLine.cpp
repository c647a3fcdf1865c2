/*
 * Splits the text of a dial target into host, port, user and protocol, refusing whatever does not
 * fit. ParseDialTarget cuts pieces off rest in a fixed order: scheme and user, then "/raw", then
 * host and port. It fills a local DialTarget and copies it out at the end, so a refused text
 * leaves the caller's target unchanged.
 */
#include "lines/modem/ModemLine.h"

#include <cctype>
#include <strings.h>

namespace {
bool IsHostCharacter(char c) {
    // The cast is needed because isalnum is undefined for negative char values.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}
// A user name as a host takes it: letters, digits, '.', '_' and '-', not starting with '-'.
bool IsUserName(const std::string& user) {
    if (user.empty() || user.size() > 64 || user.front() == '-') return false;
    for (char c : user)
        if (!IsHostCharacter(c)) return false;
    return true;
}
} // namespace

bool ParseDialTarget(const std::string& text, DialTarget& target) {
    std::string rest = text;
    DialTarget parsed;
    if (strncasecmp(rest.c_str(), "ssh://", 6) == 0) {
        parsed.ssh = true;
        parsed.port = 22;
        rest.erase(0, 6);
        if (!rest.empty() && rest.back() == '/') rest.pop_back();
        // With "a@b@host" the last '@' makes the user "a@b", which IsUserName then refuses.
        const std::size_t at = rest.rfind('@');
        if (at != std::string::npos) {
            parsed.user = rest.substr(0, at);
            rest.erase(0, at + 1);
            if (!IsUserName(parsed.user)) return false;
        }
        if (rest.find('/') != std::string::npos) return false;
    }
    const std::size_t slash = parsed.ssh ? std::string::npos : rest.rfind('/');
    if (slash != std::string::npos) {
        if (strcasecmp(rest.c_str() + slash + 1, "raw") != 0) return false;
        parsed.raw = true;
        rest.erase(slash);
    }
    std::string port;
    if (!rest.empty() && rest[0] == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) return false;
        // For "[::1]:23" close is 4: the host is "::1" and ":23" remains.
        parsed.host = rest.substr(1, close - 1);
        if (parsed.host.empty() ||
            parsed.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
            return false;
        rest.erase(0, close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return false;
            port = rest.substr(1);
            if (port.empty()) return false;
        }
    } else {
        // An IPv6 address without brackets fails: "fe80::1" splits into host "fe80" and port ":1",
        // which is not a number.
        const std::size_t colon = rest.find(':');
        parsed.host = rest.substr(0, colon);
        if (colon != std::string::npos) {
            port = rest.substr(colon + 1);
            if (port.empty()) return false;
        }
        if (parsed.host.empty()) return false;
        bool anyLetter = false;
        int dots = 0;
        for (char c : parsed.host) {
            if (!IsHostCharacter(c)) return false;
            if (std::isalpha(static_cast<unsigned char>(c))) anyLetter = true;
            if (c == '.') ++dots;
        }
        // Without a letter only a dotted IPv4 address is a host: "5551234" or "555-1234" is a
        // telephone number.
        if (!anyLetter &&
            (dots != 3 || parsed.host.find_first_not_of("0123456789.") != std::string::npos))
            return false;
        if (parsed.host.front() == '.' || parsed.host.front() == '-') return false;
    }
    if (!port.empty()) {
        // Five digits at most keep stol from overflowing; "70000" passes here and fails the range
        // check. Without a port the default, 23 or 22, stays.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const long value = std::stol(port);
        if (value < 1 || value > 65535) return false;
        parsed.port = std::uint16_t(value);
    }
    target = parsed;
    return true;
}
