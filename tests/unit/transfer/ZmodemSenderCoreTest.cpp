// The ZMODEM sending protocol alone: a receiver's frames and steps of time in, what the core
// sends and does out, with the files in memory. The receiver's frames are fed whole and one
// byte at a time.
#include "transfer/ZmodemSenderCore.h"
#include "ZmodemTestSupport.h"
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Zmodem;
using namespace ZmodemTest;

namespace {
using Log = std::vector<std::string>;

class RecordedEffects : public ZmodemSendEffects {
public:
    void Send(const std::uint8_t* bytes, std::size_t count) override {
        reader.Read(bytes, count, log);
        raw.insert(raw.end(), bytes, bytes + count);
    }
    void FlushOutput() override {
        log.push_back("flush");
        reader.Flushed();
    }
    bool NextFile(ZmodemSendFile& file) override {
        if (next_ == files.size()) return false;
        file.name = "f" + std::to_string(next_);
        file.length = files[next_].size();
        file.mtime = 8;
        file.mode = 0640;
        current_ = files[next_++];
        return true;
    }
    long ReadFile(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) override {
        const std::size_t n = std::min<std::size_t>(count, current_.size() - offset);
        std::memcpy(bytes, current_.data() + offset, n);
        return long(n);
    }
    void CloseFile(bool skipped) override { log.push_back(skipped ? "skipped" : "close"); }
    void ShowProgress(std::uint64_t) override {}
    void Finish() override { log.push_back("finish"); }
    void Abort(const std::string& message) override { log.push_back("abort " + message); }

    std::vector<std::string> files;
    Log log;
    Bytes raw;
    Reader reader;

private:
    std::size_t next_ = 0;
    std::string current_;
};

struct Step {
    Bytes in;             // what the receiver sent
    std::size_t room = 0; // then one step with this much room on the line (0: none)
    Log out;
};

void RunUpload(const char* what, const std::vector<std::string>& files,
               const std::vector<Step>& steps, bool telnet = false) {
    for (const bool bytewise : {false, true}) {
        RecordedEffects effects;
        effects.files = files;
        ZmodemSenderCore core(effects, telnet);
        core.Start();
        ASSERT_EQ(effects.log, (Log{"ZRQINIT 0"})) << what;
        bool ended = false;
        for (std::size_t s = 0; s < steps.size(); ++s) {
            effects.log.clear();
            const Bytes& in = steps[s].in;
            if (bytewise) {
                for (std::size_t i = 0; i < in.size() && !ended; ++i)
                    ended = core.Receive(&in[i], 1) == ZmodemSenderCore::Outcome::Ended;
            } else if (!in.empty()) {
                ended = core.Receive(in.data(), in.size()) == ZmodemSenderCore::Outcome::Ended;
            }
            if (!ended && steps[s].room > 0)
                ended = core.Tick(steps[s].room) == ZmodemSenderCore::Outcome::Ended;
            EXPECT_EQ(effects.log, steps[s].out)
                << what << ", step " << s << " bytewise " << bytewise;
        }
    }
}

constexpr std::uint8_t kInit = CANFDX | CANOVIO | CANFC32;

TEST(ZmodemSenderCore, SendsABatchOfFiles) {
    const std::string big(2500, 'x');
    RunUpload(
        "clean", {"hello", "", big},
        {
            {Peer().HexFlags(ZRINIT, kInit).Take(), 0, {"ZFILE 16777216", "data 17 k"}},
            {Peer().Hex(ZRPOS, 0).Take(), 0, {"ZDATA 0"}},
            {{}, 100000, {"data 5 h", "ZEOF 5"}},
            {Peer().HexFlags(ZRINIT, kInit).Take(), 0, {"close", "ZFILE 16777216", "data 17 k"}},
            {Peer().Hex(ZRPOS, 0).Take(), 100000, {"ZDATA 0", "data 0 h", "ZEOF 0"}},
            {Peer().HexFlags(ZRINIT, kInit).Take(), 0, {"close", "ZFILE 16777216", "data 20 k"}},
            // No more than the first window goes before the receiver acknowledges it.
            {Peer().Hex(ZRPOS, 0).Take(), 100000, {"ZDATA 0", "data 1024 j", "data 1024 j"}},
            {Peer().Hex(ZACK, 2048).Take(), 100000, {"data 452 h", "ZEOF 2500"}},
            {Peer().HexFlags(ZRINIT, kInit).Take(), 0, {"close", "ZFIN 0"}},
            {Peer().Hex(ZFIN).Take(), 0, {"OO", "finish"}},
        });
}

// A receiver may send ZRINIT unasked and again for our ZRQINIT: the second, right behind our
// ZFILE, does not have the ZFILE sent again (the receiver would ask for the data twice, and
// the second request cut the data begun on the first); one that comes a second later does.
TEST(ZmodemSenderCore, AZrinitRightBehindTheFileHeaderDoesNotRepeatIt) {
    RecordedEffects effects;
    effects.files = {"abc"};
    ZmodemSenderCore core(effects);
    core.Start();
    const Bytes init = Peer().HexFlags(ZRINIT, kInit).Take();
    core.Receive(init.data(), init.size());
    EXPECT_EQ(effects.log, (Log{"ZRQINIT 0", "ZFILE 16777216", "data 17 k"}));
    effects.log.clear();
    core.Tick(0, ZmodemSenderCore::kFileAnswerTicks - 1);
    core.Receive(init.data(), init.size());
    EXPECT_EQ(effects.log, Log{});
    core.Tick(0, 1);
    core.Receive(init.data(), init.size());
    EXPECT_EQ(effects.log, (Log{"ZFILE 16777216", "data 17 k"}));
}

TEST(ZmodemSenderCore, RestartsFromTheAskedPositionAndFlushesWhatIsQueued) {
    RunUpload(
        "ZRPOS", {std::string(3000, 'y')},
        {
            {Peer().HexFlags(ZRINIT, kInit).Take(), 0, {"ZFILE 16777216", "data 20 k"}},
            {Peer().Hex(ZRPOS, 0).Take(), 1, {"ZDATA 0", "data 1024 j"}},
            {{}, 1, {"data 1024 j"}},
            // Each error halves the subpackets.
            {Peer().Hex(ZRPOS, 1024).Take(), 0, {"flush", "ZDATA 1024"}},
            {{}, 100000, {"data 512 j", "data 512 j", "data 512 j", "data 440 h", "ZEOF 3000"}},
            // The ZEOF was not taken: the receiver asks from where it is.
            {Peer().Hex(ZRPOS, 2048).Take(),
             100000,
             {"flush", "ZDATA 2048", "data 256 i", "data 256 j", "data 256 i", "data 184 h",
              "ZEOF 3000"}},
            {Peer().Hex(ZSKIP).Take(), 0, {"flush", "skipped", "ZFIN 0"}},
        });
}

TEST(ZmodemSenderCore, WaitsAtTheEndOfTheReceiversBuffer) {
    // A buffer of 2048 bytes (0x0800): two subpackets, the second ending ZCRCW, which ends the
    // frame; behind the ZACK a new ZDATA frame.
    RunUpload(
        "window", {std::string(5000, 'w')},
        {
            {Peer().HexFlags(ZRINIT, kInit, 0x00, 0x08).Take(), 0, {"ZFILE 16777216", "data 20 k"}},
            {Peer().Hex(ZRPOS, 0).Take(), 100000, {"ZDATA 0", "data 1024 i", "data 1024 k"}},
            {{}, 100000, {}},
            {Peer().Hex(ZACK, 2048).Take(), 100000, {"ZDATA 2048", "data 1024 i", "data 1024 k"}},
            {Peer().Hex(ZACK, 4096).Take(), 100000, {"ZDATA 4096", "data 904 h", "ZEOF 5000"}},
        });
}

// A receiver that streams is sent no more than a window ahead of its last ZACK, with a ZCRCQ
// every quarter window that asks for the next one; when a full window's ZACK does not come,
// the frame ends after a while, and the data goes on from where the receiver says it is.
TEST(ZmodemSenderCore, StreamsAWindowAheadOfTheReceiversAcknowledgements) {
    ASSERT_EQ(ZmodemSenderCore::kFirstWindow, 2 * ZmodemSenderCore::kSubpacketSize);
    RecordedEffects effects;
    effects.files = {std::string(10000, 'q')};
    ZmodemSenderCore core(effects);
    core.Start();
    const Bytes start = Peer().HexFlags(ZRINIT, kInit).Hex(ZRPOS, 0).Take();
    core.Receive(start.data(), start.size());
    effects.log.clear();
    core.Tick(1000000);
    EXPECT_EQ(effects.log, (Log{"data 1024 j", "data 1024 j"}));
    effects.log.clear();
    const Bytes ack = Peer().Hex(ZACK, 1024).Take();
    core.Receive(ack.data(), ack.size());
    core.Tick(1000000);
    EXPECT_EQ(effects.log, (Log{"data 1024 j"}));
    effects.log.clear();
    core.Tick(1000000, ZmodemSenderCore::kAckWaitTicks - 1);
    EXPECT_EQ(effects.log, Log{});
    // The frame ends, and the data goes on where the receiver says it is.
    core.Tick(1000000, 1);
    EXPECT_EQ(effects.log, (Log{"data 0 k"}));
    effects.log.clear();
    const Bytes atEnd = Peer().Hex(ZACK, 3072).Take();
    core.Receive(atEnd.data(), atEnd.size());
    core.Tick(1000000);
    ASSERT_FALSE(effects.log.empty());
    EXPECT_EQ(effects.log.front(), "ZDATA 3072");
}

TEST(ZmodemSenderCore, CancelsAndIsCancelled) {
    RunUpload("cancelled by the receiver", {"abc"},
              {{Peer().HexFlags(ZRINIT, kInit).Take(), 0, {"ZFILE 16777216", "data 17 k"}},
               {Peer().Raw("\x18\x18\x18\x18\x18\x18\x18\x18\x08\x08\x08").Take(),
                0,
                {"abort TRANSFER ABORT: the receiver cancelled"}}});
    RecordedEffects effects;
    effects.files = {"abc"};
    ZmodemSenderCore core(effects);
    core.Start();
    effects.log.clear();
    EXPECT_EQ(core.Stop(), ZmodemSenderCore::Outcome::Ended);
    EXPECT_EQ(effects.log, (Log{"flush", "cancel", "abort TRANSFER ABORT: stopped by the user"}));
    EXPECT_EQ(Bytes(effects.raw.end() - 16, effects.raw.end()),
              B("\x18\x18\x18\x18\x18\x18\x18\x18\x08\x08\x08\x08\x08\x08\x08\x08"));
}

TEST(ZmodemSenderCore, EscapesControlsWhenTheReceiverAsks) {
    std::string file;
    for (int i = 0; i < 256; ++i)
        file += char(i);
    for (const bool telnet : {false, true}) {
        RecordedEffects effects;
        effects.files = {file};
        ZmodemSenderCore core(effects, telnet);
        core.Start();
        Bytes in = Peer().HexFlags(ZRINIT, kInit | ESCCTL).Hex(ZRPOS, 0).Take();
        core.Receive(in.data(), in.size());
        effects.raw.clear();
        core.Tick(100000);
        ASSERT_EQ(effects.log.back(), "ZEOF 256");
        EXPECT_EQ(effects.reader.lastData, Bytes(file.begin(), file.end()));
        for (const std::uint8_t b : effects.raw) {
            EXPECT_TRUE((b & 0x60) != 0 || b == ZDLE) << int(b);
            if (telnet) {
                EXPECT_NE(b, 0xff);
            }
        }
    }
}

TEST(ZmodemSenderCore, RepeatsWhatWasNotAnswered) {
    const unsigned repeat = ZmodemSenderCore::kRepeatTicks;
    RecordedEffects effects;
    effects.files = {"z"};
    ZmodemSenderCore core(effects);
    core.Start();
    for (int i = 0; i < ZmodemSenderCore::kMaxRepeats; ++i) {
        effects.log.clear();
        for (unsigned t = 0; t < repeat; ++t)
            core.Tick(0);
        EXPECT_EQ(effects.log, (Log{"ZRQINIT 0"})) << i;
    }
    effects.log.clear();
    for (unsigned t = 0; t < repeat; ++t)
        core.Tick(0);
    EXPECT_EQ(effects.log,
              (Log{"flush", "cancel", "abort TRANSFER ABORT: no answer from the receiver"}));
}
// What goes when an answer does not come: an empty subpacket that ends the frame and wants a
// ZACK, which a receiver in step acknowledges and one that lost the frame (hunting for a
// header) takes as an error and answers with its position. The data never goes on from a
// place ahead of the receiver.
bool EndsAFrameWantingAnAck(const Bytes& raw) {
    const Bytes frameEnd = {ZDLE, ZCRCW};
    return std::search(raw.begin(), raw.end(), frameEnd.begin(), frameEnd.end()) != raw.end();
}

TEST(ZmodemSenderCore, AnUnansweredEndOfFileGoesAgainBehindAFrameEnd) {
    RecordedEffects effects;
    effects.files = {"abc"};
    ZmodemSenderCore core(effects);
    core.Start();
    const Bytes start = Peer().HexFlags(ZRINIT, kInit).Hex(ZRPOS, 0).Take();
    core.Receive(start.data(), start.size());
    core.Tick(100000);
    ASSERT_EQ(effects.log.back(), "ZEOF 3");
    effects.log.clear();
    effects.raw.clear();
    core.Tick(0, ZmodemSenderCore::kRepeatTicks);
    EXPECT_EQ(effects.log, (Log{"ZEOF 3"}));
    EXPECT_TRUE(EndsAFrameWantingAnAck(effects.raw));
    effects.log.clear();
    const Bytes rpos = Peer().Hex(ZRPOS, 1).Take();
    core.Receive(rpos.data(), rpos.size());
    core.Tick(100000);
    EXPECT_EQ(effects.log, (Log{"flush", "ZDATA 1", "data 2 h", "ZEOF 3"}));
}

TEST(ZmodemSenderCore, AWindowWhoseAckIsLostIsAskedForAgain) {
    RecordedEffects effects;
    effects.files = {std::string(5000, 'w')};
    ZmodemSenderCore core(effects);
    core.Start();
    const Bytes init = Peer().HexFlags(ZRINIT, kInit, 0x00, 0x08).Take();
    core.Receive(init.data(), init.size());
    const Bytes rpos = Peer().Hex(ZRPOS, 0).Take();
    core.Receive(rpos.data(), rpos.size());
    core.Tick(100000);
    effects.log.clear();
    effects.raw.clear();
    for (unsigned t = 0; t + 1 < ZmodemSenderCore::kRepeatTicks; ++t)
        core.Tick(100000);
    EXPECT_TRUE(effects.raw.empty()) << "the window is waited for";
    core.Tick(100000);
    EXPECT_TRUE(EndsAFrameWantingAnAck(effects.raw));
    effects.log.clear();
    const Bytes ack = Peer().Hex(ZACK, 2048).Take();
    core.Receive(ack.data(), ack.size());
    core.Tick(100000);
    ASSERT_FALSE(effects.log.empty());
    EXPECT_EQ(effects.log.front(), "ZDATA 2048");
}

} // namespace
