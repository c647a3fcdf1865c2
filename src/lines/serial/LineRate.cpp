/*
 * Reads and writes a tty's settings through termios2 ioctls, with Save and Restore passing them
 * through a plain byte buffer so that callers need no kernel header.
 */
#include "lines/serial/LineRate.h"

#include <asm/termbits.h>
#include <cstring>
#include <sys/ioctl.h>

namespace line_rate {

static_assert(sizeof(termios2) <= sizeof(Saved::bytes));
static_assert(alignof(termios2) <= alignof(Saved));

bool Save(int fd, Saved& saved) {
    termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0) return false;
    std::memcpy(saved.bytes, &line, sizeof line);
    return true;
}

bool Restore(int fd, const Saved& saved) {
    termios2 line{};
    std::memcpy(&line, saved.bytes, sizeof line);
    return ioctl(fd, TCSETS2, &line) == 0;
}

bool Set(int fd, std::uint32_t rate) {
    termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0) return false;
    // BOTHER is itself a value within the CBAUD bits, so the old rate's bits must go first or the
    // two would mix.
    line.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT)); // no input rate: it follows the output's
    line.c_cflag |= BOTHER;
    line.c_ospeed = rate;
    line.c_ispeed = rate;
    return ioctl(fd, TCSETS2, &line) == 0;
}

bool Get(int fd, std::uint32_t& rate) {
    termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0) return false;
    rate = line.c_ospeed;
    return true;
}

} // namespace line_rate
