#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Host keys in OpenSSH's known_hosts format: a line per key, "names keytype base64 [comment]",
// names a comma-separated list of host patterns ("*" and "?" wildcards, "!" negating) or one
// hashed name ("|1|salt|hash", HMAC-SHA1 of the name keyed with the salt). A host on a port
// other than 22 is named "[host]:port". Lines marked @revoked name keys never to trust;
// @cert-authority lines (certificates) are not used here.

// The name a host is looked up and written under.
std::string KnownHostsName(const std::string& host, std::uint16_t port);

// What the files say of a host's key.
struct HostKeyCheck {
    enum class Verdict {
        Known,   // a line of the files holds this key for the host
        Unknown, // no line names the host with a key of this type
        Changed, // the host has a different key of this type: file and line name the first
        Revoked, // the key is marked @revoked: file and line name where
    };
    Verdict verdict = Verdict::Unknown;
    std::string file;
    int line = 0;
    bool otherTypes = false; // Unknown: the host is known, with keys of other types
};

// Looks for name's key (its type, as "ssh-ed25519", and its base64 blob) in the files, in
// order; a file that does not exist or cannot be read holds nothing.
HostKeyCheck CheckHostKey(const std::vector<std::string>& files, const std::string& name,
                          const std::string& keyType, const std::string& keyBase64);

// Appends "name keytype base64" to file (made, with its directory, readable by the user alone
// when missing), as OpenSSH's own tools read it. False with the reason in error.
bool AddKnownHost(const std::string& file, const std::string& name, const std::string& keyType,
                  const std::string& keyBase64, std::string& error);
