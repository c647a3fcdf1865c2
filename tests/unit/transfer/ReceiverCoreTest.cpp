// The receiving protocol alone: bytes and quiet steps in, what it does out, with no port, file
// or window behind it.
#include "transfer/ReceiverCore.h"
#include "transfer/BlockFormat.h"
#include "transfer/HeaderBlock.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {
// Records every effect as a short line of text.
class RecordedEffects : public ReceiveEffects {
public:
    // The three control bytes are spelled out and any other byte is logged as its own character,
    // so an ACK followed by the letter C reads "send ACK C". One call makes one line, which keeps
    // answers sent together apart from answers sent one after the other.
    void Send(const std::uint8_t* bytes, int count) override {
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
    // The name comes by reference so that an implementation can change it. This one leaves it
    // alone, so the log and any later message carry the name from the header.
    bool CreateFile(std::string& name) override {
        log.push_back("create " + name);
        return createSucceeds;
    }
    // The data gathers in one string while the log keeps only the size, so a test can check the
    // order of effects and the contents separately.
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
    // The suffix shows whether the core asked for the input to be thrown away; an expected line
    // without it also checks that it did not.
    void Abort(const std::string& message, bool discardInput) override {
        log.push_back("abort " + message + (discardInput ? " (discard)" : ""));
    }
    void FileFailed(const char* operation) override {
        log.push_back(std::string("file failed ") + operation);
    }

    std::vector<std::string> log;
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
    // The header gives the first three lines and the block the next three. The EOT is the first
    // one, so it is refused: the input is discarded and NAK sent, with the file still open.
    EXPECT_EQ(Take(), (Log{"create a.txt", "caption", "send ACK C", "send ACK", "write 1024",
                           "progress", "discard", "send NAK"}));
    EXPECT_EQ(Feed("\x04"), ReceiverCore::Outcome::GoOn);
    // Only the repeated EOT closes the file. 1024 bytes were written and the header said 1000,
    // hence the cut; then the next header is asked for.
    EXPECT_EQ(Take(), (Log{"end cut 1000", "send ACK C"}));
    EXPECT_EQ(Feed(Header("", 0)), ReceiverCore::Outcome::Ended);
    EXPECT_EQ(Take(), (Log{"send ACK", "finish"}));
    EXPECT_EQ(effects.data, data);
}

TEST_F(ReceiverCoreTest, ARejectedBlockThrowsAwayWhatCameBehindIt) {
    std::string bad = Block(0, "x", kShortBlockLength);
    // Byte 50 lies in the data field, so the number and its complement still agree and only the
    // CRC gives the damage away.
    bad[50] ^= 1;
    Feed(bad + Header("a.txt", 1));
    EXPECT_EQ(Take(), (Log{"beep", "discard", "send NAK"})) << "the header behind is not taken";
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
