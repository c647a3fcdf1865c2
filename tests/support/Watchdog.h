#pragma once
#include <unistd.h>

// For a test whose failure would be to block for ever in a system call (opening a pipe that has
// no reader): should the test still run after the given seconds, the alarm ends its process, so
// it fails at once instead of hanging until the test runner gives up on it.
class Watchdog {
public:
    explicit Watchdog(unsigned seconds) { alarm(seconds); }
    ~Watchdog() { alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};
