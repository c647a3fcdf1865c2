// The sending protocol alone: the receiver's answers and quiet steps in, what it does out, with
// a file of bytes in memory and no port or window behind it.
#include "transfer/SenderCore.h"
#include "transfer/BlockFormat.h"
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {
// Checks SenderCore as a scripted conversation: each test lists the bytes that arrive in a step
// and the exact effects expected back. RecordedEffects takes the place of line, file and window
// and turns the sender's calls into text. RunUpload feeds the exchanges to one core in order, so
// each step builds on the state the earlier ones left. File reads and progress updates are not
// logged, so no expectation covers them.
class RecordedEffects : public SendEffects {
public:
    explicit RecordedEffects(std::string file) : file_(std::move(file)) {}
    void Send(const std::uint8_t* bytes, int count) override {
        if (count == 1 && bytes[0] == Control::EOT)
            log.push_back("EOT");
        else if (count == 2 && bytes[0] == Control::CAN)
            log.push_back("CAN CAN");
        else
            log.push_back("block " + std::to_string(bytes[kNumberOffset]) + " of " +
                          std::to_string(count));
    }
    void Beep() override { log.push_back("beep"); }
    long long FileLength() override { return (long long)file_.size(); }
    long ReadFile(std::uint8_t* bytes, std::size_t count) override {
        // Near the end the count comes out short, then 0: of 1500 bytes, reads of 1024 give 1024,
        // 476 and 0. position_ never passes the size, so the subtraction cannot wrap.
        const std::size_t n = std::min(count, file_.size() - position_);
        std::memcpy(bytes, file_.data() + position_, n);
        position_ += n;
        return long(n);
    }
    bool CloseFile() override {
        log.push_back("close");
        return true;
    }
    void ShowProgress() override {}
    void Finish(const std::string& message) override { log.push_back("finish " + message); }
    void Abort(const std::string& message) override { log.push_back("abort " + message); }
    void FileFailed(const char* operation) override {
        log.push_back(std::string("failed ") + operation);
    }
    std::vector<std::string> log;

private:
    std::string file_;
    std::size_t position_ = 0;
};

using Log = std::vector<std::string>;

struct Exchange {
    std::string answers; // what the receiver sent in one step ("" a quiet step)
    Log effects;         // what the sender did in it
};

void RunUpload(bool xmodem, const std::string& file, const std::vector<Exchange>& exchanges) {
    TransferState transfer;
    // Only YMODEM opens with a header, so its first block is number 0 and XMODEM's is 1.
    transfer.HeaderPending = !xmodem;
    transfer.FileName = "f.bin";
    RecordedEffects effects(file);
    SenderCore core(transfer, effects, xmodem);
    for (const Exchange& e : exchanges) {
        SCOPED_TRACE(e.answers);
        core.Step(reinterpret_cast<const std::uint8_t*>(e.answers.data()), e.answers.size());
        // Emptying the log here keeps one step's effects out of the next comparison.
        EXPECT_EQ(std::exchange(effects.log, {}), e.effects);
    }
}

TEST(SenderCore, AnXmodemFileOfTwoBlocks) {
    RunUpload(true, std::string(1500, 'x'),
              {{"C", {"block 1 of 1029"}},
               {"\x06", {"block 2 of 1029"}},
               {"\x06", {"close", "EOT"}},
               {"\x15", {"beep", "EOT"}},
               {"\x06", {"finish "}}});
}

// The literals are split because "\x06C" would be read as one hex escape, not ACK followed by C.
TEST(SenderCore, AYmodemFileWithItsAnswersTogether) {
    RunUpload(false, "abc",
              {{"C", {"block 0 of 133"}},
               {"\x06"
                "C",
                {"block 1 of 1029"}},
               {"\x06", {"close", "EOT"}},
               {"\x06"
                "C",
                {"block 0 of 133"}},
               {"\x06", {"finish "}}});
}

// No "CAN CAN" is expected: the core only calls Abort here.
TEST(SenderCore, TheReceiversCancelEndsIt) {
    RunUpload(true, "abc",
              {{"C", {"block 1 of 1029"}},
               {"\x18\x18", {"abort TRANSFER ABORT: the receiver cancelled"}}});
}
} // namespace
