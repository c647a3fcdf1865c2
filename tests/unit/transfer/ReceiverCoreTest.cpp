// The receiving protocol alone: bytes and quiet steps in, what it does out, with no port, file
// or window behind it.
#include "transfer/ReceiverCore.h"
#include "transfer/BlockFormat.h"
#include "transfer/HeaderBlock.h"
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {
// Records every effect as a short line of text.
class RecordedEffects : public ReceiveEffects {
public:
    void Send(const std::uint8_t* bytes, int count) override {
        sent.append(reinterpret_cast<const char*>(bytes), std::size_t(count));
        std::string text = "send";
        for (int i = 0; i < count; ++i)
            text += bytes[i] == Control::ACK   ? " ACK"
                    : bytes[i] == Control::NAK ? " NAK"
                    : bytes[i] == Control::CAN ? " CAN"
                                               : " " + std::string(1, char(bytes[i]));
        log.push_back(text);
    }
    void DiscardInput() override { log.push_back("discard"); }
    void Beep() override { log.push_back("beep"); }
    bool CreateFile(std::string& name) override {
        log.push_back("create " + name);
        return createSucceeds;
    }
    bool WriteData(const std::uint8_t* bytes, std::size_t count) override {
        data.append(reinterpret_cast<const char*>(bytes), count);
        log.push_back("write " + std::to_string(count));
        return true;
    }
    bool EndFile(bool cut, std::uint32_t length) override {
        log.push_back(cut ? "end cut " + std::to_string(length) : std::string("end"));
        return true;
    }
    void ShowFile() override { log.push_back("caption"); }
    void ShowProgress() override { log.push_back("progress"); }
    void Finish() override { log.push_back("finish"); }
    void Abort(const std::string& message, bool discardInput) override {
        log.push_back("abort " + message + (discardInput ? " (discard)" : ""));
    }
    void FileFailed(const char* operation) override {
        log.push_back(std::string("file failed ") + operation);
    }

    std::vector<std::string> log;
    std::string sent; // every byte sent, in order
    std::string data;
    bool createSucceeds = true;
};

std::string Block(std::uint8_t number, std::string_view data, std::uint16_t length) {
    std::uint8_t block[kLongBlockLength] = {};
    StartBlock(block, length == kLongBlockLength ? Control::STX : Control::SOH, number);
    // Five bytes of a block are not data: three in front and two of CRC behind. Longer data is cut
    // to fit, and shorter data leaves the zeros of the array as padding.
    std::memcpy(block + kDataOffset, data.data(), std::min<std::size_t>(data.size(), length - 5u));
    StoreBlockCrc(block, length);
    return std::string(reinterpret_cast<const char*>(block), length);
}

std::string Header(std::string_view name, std::uint64_t length) {
    std::uint8_t block[kShortBlockLength];
    MakeHeaderBlock(block, name, length);
    return std::string(reinterpret_cast<const char*>(block), kShortBlockLength);
}

// A burst of noise bytes that falls into one transmission of the sender.
struct Burst {
    int send;           // the transmission it falls into, counted from 0 (a block, an EOT)
    std::size_t offset; // the bytes of that transmission that arrive before the burst
    std::string bytes;
};

// The sending end of a download as XMODEM and YMODEM senders play it. Every NAK is answered with
// a copy of what went last (a copy per NAK, however many come), every ACK with what is next;
// after ten copies of one block it gives up with CAN CAN. What it sends goes on a line that
// carries a set number of bytes per receiver step, with the bursts put in.
class ScriptedSender {
public:
    // blocks: what is sent in order (for YMODEM the header block first); the EOT and, for
    // YMODEM, the empty header block follow.
    ScriptedSender(bool ymodem, std::vector<std::string> blocks, std::vector<Burst> bursts)
        : ymodem_(ymodem), blocks_(std::move(blocks)), bursts_(std::move(bursts)) {}

    // The receiver's answers, in order.
    void Hear(const std::string& answers) {
        for (const char byte : answers) {
            if (done_) return;
            if (byte == Control::NAK || (byte == Control::CRC_REQUEST && waitingForRequest_)) {
                waitingForRequest_ = false;
                if (++copies_ > kMaxCopies) {
                    line_ += "\x18\x18";
                    done_ = true;
                    return;
                }
                Transmit(); // the first request, or a copy of what went last
            } else if (byte == Control::ACK) {
                copies_ = 1;
                if (current_ == blocks_.size() && !endOfBatchSent_) { // the EOT
                    waitingForRequest_ = ymodem_;
                    endOfBatchSent_ = ymodem_;
                    done_ = !ymodem_;
                } else if (endOfBatchSent_) {
                    done_ = true;
                } else {
                    ++current_;
                    // YMODEM: the header is followed by the receiver's "C" for the first block.
                    waitingForRequest_ = ymodem_ && current_ == 1;
                    if (!waitingForRequest_) Transmit();
                }
            }
        }
    }
    // What reaches the receiver in one step: up to count of the bytes on the line.
    std::string Deliver(std::size_t count) {
        const std::string part = line_.substr(0, count);
        line_.erase(0, part.size());
        return part;
    }
    bool Done() const { return done_ && line_.empty(); }

private:
    static constexpr int kMaxCopies = 10;

    void Transmit() {
        std::string bytes;
        if (endOfBatchSent_)
            bytes = Header("", 0);
        else if (current_ == blocks_.size())
            bytes = "\x04";
        else
            bytes = blocks_[current_];
        for (const Burst& burst : bursts_)
            if (burst.send == sends_) bytes.insert(burst.offset, burst.bytes);
        ++sends_;
        line_ += bytes;
    }

    bool ymodem_;
    std::vector<std::string> blocks_;
    std::vector<Burst> bursts_;
    std::size_t current_ = 0;
    int sends_ = 0;
    int copies_ = 0;
    bool waitingForRequest_ = true;
    bool endOfBatchSent_ = false;
    bool done_ = false;
    std::string line_;
};

// Plays a download against sender to its end, into a fresh transfer. Each step the line brings
// what a 38400-baud line carries in one (19 bytes), or nothing: a quiet step. The sender acts on
// a step's answers at the end of that step (lag 0) or of the next (lag 1): how soon an answer
// reaches it and wakes it decides which bytes share a step with the leftovers of a block.
ReceiverCore::Outcome PlayDownload(ScriptedSender& sender, bool xmodem, int lag,
                                   TransferState& transfer, RecordedEffects& effects) {
    constexpr std::size_t kBytesPerStep = 7;
    constexpr int kMaxSteps = 60000 / TimerInterval::Download; // a minute
    transfer.HeaderPending = !xmodem;
    transfer.BlockNumber = xmodem ? 1 : 0;
    transfer.FileOpen = xmodem;
    ReceiverCore core(transfer, effects, xmodem);
    sender.Hear("C"); // the Download command's request
    std::string answers;
    for (int step = 0; step < kMaxSteps; ++step) {
        const std::string bytes = sender.Deliver(kBytesPerStep);
        const std::size_t before = effects.sent.size();
        const ReceiverCore::Outcome outcome =
            bytes.empty()
                ? core.Quiet()
                : core.Receive(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (lag == 0) answers = effects.sent.substr(before);
        sender.Hear(answers);
        if (lag != 0) answers = effects.sent.substr(before);
        if (outcome == ReceiverCore::Outcome::Ended) {
            if (lag != 0) sender.Hear(answers);
            return outcome;
        }
    }
    return ReceiverCore::Outcome::GoOn;
}

class ReceiverCoreTest : public ::testing::Test {
protected:
    // A YMODEM download as the Download command starts it.
    ReceiverCoreTest() { transfer.HeaderPending = true; }
    // Each call builds a new core over the same transfer state. Whatever has to outlast a call,
    // such as half a block or a first EOT, must therefore live in that state and not in the core.
    ReceiverCore::Outcome Feed(const std::string& bytes, bool xmodem = false) {
        ReceiverCore core(transfer, effects, xmodem);
        return core.Receive(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    ReceiverCore::Outcome Quiet(int steps) {
        ReceiverCore core(transfer, effects, false);
        ReceiverCore::Outcome outcome = ReceiverCore::Outcome::GoOn;
        // Stops at the first outcome other than GoOn, so a test may ask for more steps than are
        // left and the log still ends with the effect that ended the transfer.
        for (int i = 0; i < steps && outcome == ReceiverCore::Outcome::GoOn; ++i)
            outcome = core.Quiet();
        return outcome;
    }
    // Hands over the log and leaves it empty, so each expectation covers only what happened since
    // the last one.
    std::vector<std::string> Take() { return std::exchange(effects.log, {}); }

    TransferState transfer;
    RecordedEffects effects;
};

using Log = std::vector<std::string>;

TEST_F(ReceiverCoreTest, AYmodemFileInOneGo) {
    const std::string data(1024, 'd');
    EXPECT_EQ(Feed(Header("a.txt", 1000) + Block(1, data, kLongBlockLength) + "\x04"),
              ReceiverCore::Outcome::GoOn);
    EXPECT_EQ(Take(),
              (Log{"create a.txt", "caption", "send ACK C", "send ACK", "write 1024", "progress"}));
    Quiet(1);
    EXPECT_EQ(Take(), (Log{"send NAK"})) << "an EOT alone on a quiet line is refused once";
    EXPECT_EQ(Feed("\x04"), ReceiverCore::Outcome::GoOn);
    Quiet(1);
    EXPECT_EQ(Take(), (Log{"end cut 1000", "send ACK C"}));
    EXPECT_EQ(Feed(Header("", 0)), ReceiverCore::Outcome::Ended);
    EXPECT_EQ(Take(), (Log{"send ACK", "finish"}));
    EXPECT_EQ(effects.data, data);
}

TEST_F(ReceiverCoreTest, ARejectedBlockThrowsAwayWhatComesUntilTheLineIsQuiet) {
    std::string bad = Block(0, "x", kShortBlockLength);
    bad[50] ^= 1;
    Feed(bad + Header("a.txt", 1));
    EXPECT_EQ(Take(), (Log{"beep", "discard"})) << "the header behind is not taken";
    Feed("\x01\x00\xff\x04");
    EXPECT_TRUE(Take().empty()) << "nor what still comes";
    Quiet(1);
    EXPECT_EQ(Take(), (Log{"send NAK"})) << "one NAK, once the line is quiet";
    Quiet(ReceiverCore::kRepeatInterval - 2);
    EXPECT_TRUE(Take().empty());
    Feed(Header("a.txt", 1));
    EXPECT_EQ(Take(), (Log{"create a.txt", "caption", "send ACK C"}));
}

// An EOT counts only when nothing comes behind it before the line is quiet.
TEST_F(ReceiverCoreTest, AnEotFollowedByBytesIsNoise) {
    Feed(Header("a.txt", 1));
    Take();
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a byte behind it", "\x04x"},
        {"a false block start behind it", "\x04\x01\x07"},
        {"another EOT behind it, then a byte", "\x04\x04x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Feed(c.bytes);
        Quiet(1);
        EXPECT_TRUE(Take().empty());
    }
    Feed("\x04");
    Quiet(1);
    EXPECT_EQ(Take(), (Log{"send NAK"}));
}

TEST_F(ReceiverCoreTest, ABlockSplitAcrossCallsIsTakenWhenWhole) {
    const std::string header = Header("a.txt", 1);
    Feed(header.substr(0, 1));
    Feed(header.substr(1, 60));
    EXPECT_TRUE(Take().empty());
    Feed(header.substr(61));
    EXPECT_EQ(Take(), (Log{"create a.txt", "caption", "send ACK C"}));
}

TEST_F(ReceiverCoreTest, QuietStepsAskAgainThenGiveUp) {
    // One step short of the interval nothing may happen. The single step that follows completes
    // it, which works only because the count of quiet steps is carried from one core to the next.
    Quiet(ReceiverCore::kRepeatInterval - 1);
    EXPECT_TRUE(Take().empty());
    Quiet(1);
    EXPECT_EQ(Take(), (Log{"beep", "send C"}));
    EXPECT_EQ(Quiet(ReceiverCore::kGiveUp), ReceiverCore::Outcome::Ended);
    const Log log = Take();
    EXPECT_EQ(log.back(), "abort TRANSFER ABORT: nothing from the sender for 30 seconds");
}

TEST_F(ReceiverCoreTest, AFileThatWillNotOpenEndsTheTransfer) {
    effects.createSucceeds = false;
    EXPECT_EQ(Feed(Header("a.txt", 1)), ReceiverCore::Outcome::Ended);
    // No caption and no answer to the header: the failure is noticed before anything is shown or
    // acknowledged.
    EXPECT_EQ(Take(), (Log{"create a.txt", "abort a.txt will not open."}));
}
} // namespace

namespace {
// A file's data field by field, with the given byte at every period-th place (from place
// period - 1 on) and 'd' elsewhere.
std::string Pattern(std::size_t size, std::size_t period, char byte) {
    std::string data(size, 'd');
    for (std::size_t i = period - 1; i < size; i += period)
        data[i] = byte;
    return data;
}

std::vector<std::string> Blocks(const std::string& data, std::uint16_t length) {
    std::vector<std::string> blocks;
    const std::size_t field = length - kBlockOverhead;
    for (std::size_t at = 0; at < data.size(); at += field)
        blocks.push_back(Block(std::uint8_t(blocks.size() + 1), data.substr(at, field), length));
    return blocks;
}

// Noise bursts on the line: the file arrives whole and each damaged block is asked for once.
TEST_F(ReceiverCoreTest, NoiseBurstsCostOneNakPerDamagedBlock) {
    const struct {
        const char* name;
        bool ymodem;
        std::uint16_t length;
        std::string data;
        int lag;
        std::vector<Burst> bursts;
        int naks; // damaged blocks
    } cases[] = {
        // The leftover 0x04 was refused as an EOT, the resend's start thrown away behind it, and
        // a 0x04 in the resend's data taken for the repeated EOT: an empty file, no message.
        {"XMODEM: an 0x04 behind a longer block, 0x04s in the data",
         false,
         kShortBlockLength,
         Pattern(3 * 128, 16, '\x04'),
         0,
         {{0, 60, "\x55\x66\x77"}},
         1},
        // The leftover 0x04 drew a second NAK, the sender sent two copies, both were
        // acknowledged, and the next damaged block found the sender a block ahead.
        {"XMODEM: a burst at the end of a block, another block damaged later",
         false,
         kShortBlockLength,
         Pattern(20 * 128, 200, '\x04'),
         1,
         {{9, 132, "\x55\x04"}, {14, 60, "\x55"}},
         2},
        // An SOH or STX among the leftovers started a block that read into the resend and was
        // refused in its middle; behind that an STX of the data did the same with the next
        // copy, until the sender gave up.
        {"1K blocks: an SOH behind a longer block, STXs in the data",
         false,
         kLongBlockLength,
         Pattern(10 * 1024, 64, '\x02'),
         0,
         {{3, 1028, "\x55\x01\x66"}},
         1},
        {"1K blocks: an STX behind a longer block, STXs in the data",
         false,
         kLongBlockLength,
         Pattern(10 * 1024, 64, '\x02'),
         0,
         {{3, 1028, "\x55\x02\x66"}},
         1},
        {"YMODEM-1K: an STX in the burst, STXs in the data",
         true,
         kLongBlockLength,
         Pattern(10 * 1024, 64, '\x02'),
         0,
         {{3, 1000, "\x55\x02\x66"}},
         1},
        {"a burst between blocks is dropped",
         false,
         kShortBlockLength,
         Pattern(3 * 128, 16, '\x04'),
         0,
         {{1, 0, "\x04\x01\x02\x18"}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TransferState transfer;
        RecordedEffects effects;
        std::vector<std::string> blocks = Blocks(c.data, c.length);
        if (c.ymodem) blocks.insert(blocks.begin(), Header("f.bin", c.data.size()));
        ScriptedSender sender(c.ymodem, blocks, c.bursts);
        EXPECT_EQ(PlayDownload(sender, !c.ymodem, c.lag, transfer, effects),
                  ReceiverCore::Outcome::Ended);
        EXPECT_TRUE(sender.Done());
        EXPECT_TRUE(effects.data.compare(0, c.data.size(), c.data) == 0)
            << effects.data.size() << " bytes written";
        EXPECT_EQ(std::count(effects.sent.begin(), effects.sent.end(), char(Control::NAK)),
                  c.naks + 1)
            << "and the EOT refused once";
        EXPECT_EQ(effects.log.back(), "finish");
    }
}
} // namespace
