#pragma once
#include <string>

// A question a port's line has for the user while it connects: whether to trust a host's key,
// or a secret (a password, a passphrase, what a host's login prompt asks). The line posts it
// and waits; the program asks the user when it is free to (never from inside a read or a write
// of the port) and answers it here. The line and the program share it, so either may go first.
struct CommQuestion {
    enum class Kind {
        HostKey, // text says whose key it is; choice: kCancel, kOnce or kRemember
        Secret,  // text is the prompt; the answer goes into answer (echo: may be shown as typed)
    };
    static constexpr int kCancel = 0;
    static constexpr int kOnce = 1;
    static constexpr int kRemember = 2;

    Kind kind = Kind::Secret;
    std::string caption;
    std::string text;
    bool echo = false;

    bool answered = false;
    int choice = kCancel; // HostKey; for a Secret, kCancel or kOnce (answered with OK)
    std::string answer;   // Secret; wiped by the line once used
};
