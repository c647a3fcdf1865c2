// Whether a device that reports a rate runs at the one asked for.
#include "lines/serial/LineRate.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct RateCase {
    std::uint32_t asked;
    std::uint32_t reported;
    bool taken;
};

TEST(LineRateTaken, AcceptsWhatADriverRoundsByTwoPercentAtMost) {
    const RateCase cases[] = {
        {9600, 9600, true},
        {250000, 250000, true},
        {250000, 245000, true},  // 2% under
        {250000, 255000, true},  // 2% over
        {250000, 244999, false}, // just past
        {250000, 255001, false},
        {921600, 9600, false}, // a UART that cannot: back to its fallback
        {12345, 12000, false}, // rounded to the nearest of a few fixed rates
        {4000000000u, 4000000000u, true},
        {4000000000u, 0, false},
        {0, 0, false}, // no rate at all
    };
    for (const RateCase& row : cases) {
        SCOPED_TRACE(testing::Message() << row.asked << " reported as " << row.reported);
        EXPECT_EQ(line_rate::Taken(row.asked, row.reported), row.taken);
    }
}

} // namespace
