#pragma once
#include <cstddef>
#include <cstdint>

// Notices a host's ZMODEM program starting in what the terminal receives: `sz` begins with a
// ZRQINIT header ("**", ZDLE, "B00"), `rz` with a ZRINIT header ("**", ZDLE, "B01"). The
// pattern may arrive split across reads; ordinary text never holds ZDLE (CAN, 0x18), so a "**B00"
// typed in a chat is no start.
class ZmodemStartDetector {
public:
    enum class Start : std::uint8_t { None, Download, Upload };
    struct Found {
        Start start = Start::None;
        // The bytes of this call that come before the start's pattern (what the terminal shows);
        // the pattern and what follows are the transfer's.
        std::size_t before = 0;
    };

    // Looks through n bytes, carrying a pattern begun in an earlier call over. With a start
    // found, the detector is as new.
    Found Scan(const std::uint8_t* bytes, std::size_t n);
    void Reset() { matched_ = 0; }

private:
    // "**", ZDLE, 'B', '0', then '0' or '1'.
    static constexpr std::uint8_t kPattern[] = {'*', '*', 0x18, 'B', '0'};
    std::size_t matched_ = 0; // bytes of kPattern (then the last digit) matched so far
};
