// The progress display's text: bytes, percentage when the whole is known, rate, time left.
#include "common/Timers.h"
#include "platform/fake/FakeHost.h"
#include "transfer/TransferCaption.h"
#include <gtest/gtest.h>
#include <vector>

namespace {
struct ProgressCase {
    const char* name;
    std::uint32_t bytes; // ByteCount: whole data fields so far
    std::uint64_t total; // 0: not known
    std::uint32_t ms;    // since the start
    // Stays at -1 while the total is unknown, since no share can be formed then.
    int percent;
    const char* text;
};

TEST(TransferProgress, TextAndPercent) {
    // The rate is bytes over elapsed time, and the time left is the remainder over that rate: 3 MB
    // in 30 s is 102.4 KB/s, printed as 102, and the other 7 MB need 70 s, shown as 1:10. A last
    // block may carry the count past the total, so 2048 of 1500 is treated as 1500 in size, rate
    // and percentage. At 0 ms there is no time to divide by, so rate and time left are both
    // omitted.
    const ProgressCase cases[] = {
        {"known, half way", 32768, 65536, 10000, 50, "50% 32 KB of 64 KB, 3.2 KB/s, 0:10 left"},
        {"unknown total", 12288, 0, 2000, -1, "12 KB, 6.0 KB/s"},
        {"last block counted whole", 2048, 1500, 1000, 100,
         "100% 1.5 KB of 1.5 KB, 1.5 KB/s, 0:00 left"},
        {"no time yet", 1024, 4096, 0, 25, "25% 1.0 KB of 4.0 KB"},
        {"megabytes", 3u << 20, 10u << 20, 30000, 30, "30% 3.0 MB of 10.0 MB, 102 KB/s, 1:10 left"},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.name);
        TransferState t;
        t.ByteCount = c.bytes;
        t.TotalBytes = c.total;
        t.ElapsedMs = c.ms;
        const TransferProgress progress = ProgressText(t);
        EXPECT_STREQ(progress.text, c.text);
        EXPECT_EQ(progress.percent, c.percent);
    }
}

TEST(TransferProgress, ShownWithTheCaption) {
    FakeHost host{FakeHost::TestFont()};
    TransferState t;
    std::snprintf(t.CaptionBase, sizeof t.CaptionBase, "Downloading: a.txt");
    t.ByteCount = 1024;
    t.TotalBytes = 2048;
    t.ElapsedMs = 1000;
    ShowTransferProgress(host, t);
    EXPECT_EQ(host.WindowText(), "Downloading: a.txt (1024)") << "the caption stays as it was";
    // The 1024 bytes still missing, at 1024 bytes a second, give one second.
    EXPECT_EQ(host.ProgressText(), "50% 1.0 KB of 2.0 KB, 1.0 KB/s, 0:01 left");
    EXPECT_EQ(host.ProgressPercent(), 50);
}
TEST(TransferProgress, TheEndSaysWhatWasDone) {
    using Done = std::vector<TransferState::DoneFile>;
    // Sizes are summed over the files, 999 + 1000 + 12345 = 14344, and thousands are set apart by
    // spaces. A sent path is cut to its last part, and an empty list gives an empty text.
    const struct {
        bool receiving;
        Done files;
        std::uint32_t ms;
        const char* text;
    } cases[] = {
        {true, Done{{"GAME.1.ZIP", 4000000}}, 1500,
         "Received GAME.1.ZIP, 4 000 000 bytes in 1.5 s"},
        {false, Done{{"/home/me/notes/a.txt", 1}}, 40, "Sent a.txt, 1 byte in 0.0 s"},
        {true, Done{{"a", 999}, {"b", 1000}, {"c", 12345}}, 800,
         "Received 3 files (a, b, c), 14 344 bytes in 0.8 s"},
        {true, Done{}, 100, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TransferState t;
        t.Receiving = c.receiving;
        t.DoneFiles = c.files;
        EXPECT_EQ(TransferResultText(t, c.ms), c.text);
    }
}

} // namespace
