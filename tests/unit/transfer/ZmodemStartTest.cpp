// A host's ZMODEM program noticed in what the terminal receives, whole or split anywhere.
#include "transfer/ZmodemStart.h"
#include <gtest/gtest.h>
#include <string>

namespace {
using Start = ZmodemStartDetector::Start;

// Takes the detector by reference, so a second call goes on from what the first one left in it;
// the split scans below need that.
ZmodemStartDetector::Found ScanAll(ZmodemStartDetector& detector, const std::string& text) {
    return detector.Scan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(ZmodemStartTest, TheStartsOfSzAndRzAndNothingElse) {
    const struct {
        const char* name;
        std::string text;
        Start start;
        // Counts the bytes ahead of the first of the two stars that belong to the pattern: 22 for
        // "rz waiting to receive.", and 1 for three stars, where the first is plain text.
        std::size_t before;
    } cases[] = {
        {"sz",
         "**\x18"
         "B00000000000000\r\n",
         Start::Download, 0},
        {"rz after its message",
         "rz waiting to receive.**\x18"
         "B0100000023be50\r\n",
         Start::Upload, 22},
        {"a third star",
         "***\x18"
         "B00",
         Start::Download, 1},
        {"text with stars",
         "**B00 is no start, nor is *\x18"
         "B00",
         Start::None, 0},
        {"another frame type",
         "**\x18"
         "B0200000000",
         Start::None, 0},
        {"cut short",
         "**\x18"
         "B",
         Start::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZmodemStartDetector whole;
        const auto found = ScanAll(whole, c.text);
        EXPECT_EQ(found.start, c.start);
        // Without a start there is no pattern to count up to, so the 0 in those rows is only a
        // filler.
        if (c.start != Start::None) {
            EXPECT_EQ(found.before, c.before);
        }
        // Split at every place: found in the part where the pattern ends.
        for (std::size_t cut = 1; cut < c.text.size(); ++cut) {
            // A new detector for each cut, so that nothing half matched carries over from the cut
            // before.
            ZmodemStartDetector split;
            const auto first = ScanAll(split, c.text.substr(0, cut));
            const auto second =
                first.start != Start::None ? first : ScanAll(split, c.text.substr(cut));
            // Only the start is compared, as the pattern may have begun in the earlier part.
            EXPECT_EQ(second.start, c.start) << "cut at " << cut;
        }
    }
}

} // namespace
