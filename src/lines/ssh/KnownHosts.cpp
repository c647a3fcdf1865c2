/*
 * Looks up and records SSH host keys in known_hosts files. CheckHostKey reads the files line by
 * line, lets NamesMatch decide whether a line speaks of the host, and boils all lines down to one
 * verdict; AddKnownHost appends a line that the same reader understands. Both lower-case the name,
 * so callers should pass the form KnownHostsName builds, port included.
 */
#include "lines/ssh/KnownHosts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Decodes base64 (padding optional); false for anything else.
bool Base64Decode(const std::string& text, std::string& bytes) {
    // A character's position in this string is its six-bit value, so the order must stay.
    static const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    bytes.clear();
    unsigned value = 0;
    int bits = 0;
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '=')
        --end;
    for (std::size_t i = 0; i < end; ++i) {
        const std::size_t digit = kAlphabet.find(text[i]);
        if (digit == std::string::npos) return false;
        // Four digits make three bytes. For "TWE=" the digits are 19, 22 and 4: after the second,
        // 12 bits are in and 1238 >> 4 gives 77, 'M'; after the third, 'a' follows and the 2 bits
        // left over are dropped. Older bits run off the top of value harmlessly, as only the
        // lowest ones are read.
        value = (value << 6) | unsigned(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += char((value >> bits) & 0xFF);
        }
    }
    return true;
}

// "*" and "?" as OpenSSH's host patterns have them.
bool Wildcard(const char* pattern, const char* text) {
    for (;; ++pattern, ++text) {
        if (*pattern == '\0') return *text == '\0';
        // Tested before the end of the text, so that "ab*" also matches "ab". Each tail of the
        // text is tried, the empty one last. Square brackets are ordinary characters here, which
        // lets "[host]:2222" match itself.
        if (*pattern == '*') {
            for (const char* rest = text;; ++rest) {
                if (Wildcard(pattern + 1, rest)) return true;
                if (*rest == '\0') return false;
            }
        }
        if (*text == '\0') return false;
        if (*pattern != '?' && *pattern != *text) return false;
    }
}

// A hashed name "|1|salt|hash" that is name's.
bool HashedMatch(const std::string& entry, const std::string& name) {
    if (entry.rfind("|1|", 0) != 0) return false;
    const std::size_t bar = entry.find('|', 3);
    if (bar == std::string::npos) return false;
    std::string salt, hash;
    // The length of the decoded hash is checked here because the memcmp below reads 20 bytes, the
    // size of a SHA-1 digest.
    if (!Base64Decode(entry.substr(3, bar - 3), salt) ||
        !Base64Decode(entry.substr(bar + 1), hash) || hash.size() != 20)
        return false;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (HMAC(EVP_sha1(), salt.data(), int(salt.size()),
             reinterpret_cast<const unsigned char*>(name.data()), name.size(), digest,
             &length) == nullptr ||
        length != 20)
        return false;
    return std::memcmp(digest, hash.data(), 20) == 0;
}

// Whether the names field of a line names name: a hashed name, or a list of patterns of which
// one matches and no negated one does.
bool NamesMatch(const std::string& names, const std::string& name) {
    // A hashed field goes on with its case untouched: base64 tells upper from lower case, and the
    // lower-casing below would spoil it.
    if (names.rfind("|1|", 0) == 0) return HashedMatch(names, name);
    bool matched = false;
    std::stringstream list(names);
    std::string pattern;
    while (std::getline(list, pattern, ',')) {
        const bool negated = !pattern.empty() && pattern[0] == '!';
        if (negated) pattern.erase(0, 1);
        if (!Wildcard(Lower(pattern).c_str(), name.c_str())) continue;
        // A negated match decides at once, wherever it stands: "*.lan,!bad.lan" first matches
        // bad.lan and is then refused by the second pattern.
        if (negated) return false;
        matched = true;
    }
    return matched;
}
} // namespace

std::string KnownHostsName(const std::string& host, std::uint16_t port) {
    const std::string lower = Lower(host);
    // "Example.org" gives "example.org" on port 22 and "[example.org]:2222" on port 2222.
    if (port == 22) return lower;
    return "[" + lower + "]:" + std::to_string(port);
}

// A match does not end the search, because a later line or file may still revoke the key. Revoked
// wins over Known, Known over Changed, and Changed over Unknown, so a host listed with an old and
// a new key of one type is Known by either.
HostKeyCheck CheckHostKey(const std::vector<std::string>& files, const std::string& name,
                          const std::string& keyType, const std::string& keyBase64) {
    HostKeyCheck changed, result;
    bool known = false, sameType = false;
    const std::string lower = Lower(name);
    for (const std::string& path : files) {
        std::ifstream file(path);
        std::string text;
        int number = 0;
        while (std::getline(file, text)) {
            // Comments and blank lines count too, so the number reported is the one an editor
            // shows.
            ++number;
            std::istringstream fields(text);
            std::string first, names, type, blob;
            fields >> first;
            if (first.empty() || first[0] == '#') continue;
            const bool revoked = first == "@revoked";
            if (first[0] == '@') {
                if (!revoked) continue; // @cert-authority, or a marker unknown here
                fields >> names;
            } else {
                names = first;
            }
            fields >> type >> blob;
            if (revoked) {
                // The names field is not compared: a revoked key is refused for whatever host
                // presents it.
                if (blob == keyBase64 && type == keyType)
                    return {HostKeyCheck::Verdict::Revoked, path, number, false};
                continue;
            }
            if (blob.empty() || !NamesMatch(names, lower)) continue;
            if (type != keyType) {
                result.otherTypes = true;
                continue;
            }
            if (blob == keyBase64) {
                known = true;
            } else if (!sameType) {
                // Only the first differing key is kept, as the place to point the user to.
                sameType = true;
                changed = {HostKeyCheck::Verdict::Changed, path, number, false};
            }
        }
    }
    if (known) return {HostKeyCheck::Verdict::Known, "", 0, false};
    if (sameType) return changed;
    return result;
}

bool AddKnownHost(const std::string& file, const std::string& name, const std::string& keyType,
                  const std::string& keyBase64, std::string& error) {
    const std::size_t slash = file.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string directory = file.substr(0, slash);
        struct stat status {};
        // Makes just the last directory of the path; its parent must exist.
        if (stat(directory.c_str(), &status) != 0 && mkdir(directory.c_str(), 0700) != 0) {
            error = "cannot make " + directory + ": " + std::strerror(errno);
            return false;
        }
    }
    const int fd = open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open " + file + ": " + std::strerror(errno);
        return false;
    }
    // A last line without its line end gets one first, so the new line stands on its own.
    const off_t size = lseek(fd, 0, SEEK_END);
    char last = '\n';
    // Since last starts as a line end, an empty file or a failed read adds no extra one. This read
    // is why the file is opened for reading as well as appending.
    const bool unended = size > 0 && pread(fd, &last, 1, size - 1) == 1 && last != '\n';
    const std::string line =
        std::string(unended ? "\n" : "") + Lower(name) + " " + keyType + " " + keyBase64 + "\n";
    const bool written = write(fd, line.data(), line.size()) == ssize_t(line.size());
    if (!written) error = "cannot write " + file + ": " + std::strerror(errno);
    close(fd);
    return written;
}
