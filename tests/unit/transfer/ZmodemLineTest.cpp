// The ZMODEM sender and receiver cores talking to each other through an in-memory line that
// flips bits, drops bytes and inserts bursts of noise (seeded, so each case is the same every
// run). Whatever the line does, the transfer ends, and every file the receiver took as complete
// is the sender's file, byte for byte: a damaged line may abort a transfer, never corrupt it.
#include "transfer/ZmodemReceiverCore.h"
#include "transfer/ZmodemSenderCore.h"
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {
// Bytes each direction carries in a step of 5 ms: about 115200 baud.
constexpr std::size_t kBytesPerStep = 58;
// What the sender may have queued on the line.
constexpr std::size_t kLineQueue = 4096;
// A bound far past any transfer here (ten minutes of virtual time): reaching it is a hang.
constexpr unsigned kStepLimit = 120000;

// One direction of the line. The generator moves on with every byte drawn for, so each direction
// needs its own object: sharing one would make the damage one way depend on the traffic the other
// way.
class NoisyLine {
public:
    NoisyLine(unsigned seed, double errorRate) : random_(seed), rate_(errorRate) {}
    // Moves up to kBytesPerStep bytes from from to to, damaging some on the way.
    void Carry(std::deque<std::uint8_t>& from, std::vector<std::uint8_t>& to) {
        std::uniform_real_distribution<double> chance(0, 1);
        // The count is of bytes taken off the queue, lost ones included. Noise comes on top of it,
        // so one step can deliver more than 58 bytes.
        for (std::size_t n = 0; n < kBytesPerStep && !from.empty(); ++n) {
            std::uint8_t byte = from.front();
            from.pop_front();
            // With a rate of 0 the first test fails before a number is drawn, and the bytes pass
            // unchanged.
            if (rate_ > 0 && chance(random_) < rate_) {
                switch (random_() % 3) {
                case 0: byte ^= std::uint8_t(1u << (random_() % 8)); break; // a flipped bit
                // This continues the for loop, not the switch, so the byte skips the push_back at
                // the end. The other two cases reach it.
                case 1: continue;                                           // a lost byte
                default:                                                    // a burst of noise
                    // One to eight random bytes go in ahead of the real byte, which then arrives
                    // whole behind them.
                    for (unsigned i = 0, k = 1 + random_() % 8; i < k; ++i)
                        to.push_back(std::uint8_t(random_()));
                }
            }
            to.push_back(byte);
        }
    }

private:
    std::mt19937 random_;
    double rate_;
};

// What the receiver core does to the outside, kept in memory. A file grows in file and moves to
// done only when the core ends it, so the remains of an aborted transfer are not compared with
// anything.
struct Receiving : ZmodemReceiveEffects {
    void Send(const std::uint8_t* bytes, std::size_t count) override {
        toSender.insert(toSender.end(), bytes, bytes + count);
    }
    // Offset 0 and an emptied buffer go together: a file opened again starts over, and nothing
    // from an earlier attempt stays in front of its data.
    Open OpenFile(ZmodemFileInfo& info, std::uint64_t& offset) override {
        name = info.name;
        file.clear();
        offset = 0;
        return Open::Opened;
    }
    bool WriteData(const std::uint8_t* bytes, std::size_t count) override {
        file.append(reinterpret_cast<const char*>(bytes), count);
        return true;
    }
    bool EndFile(const ZmodemFileInfo& info) override {
        done[info.name] = file;
        return true;
    }
    void ShowProgress(std::uint64_t) override {}
    void Finish() override { finished = true; }
    void Abort(const std::string& message) override { aborted = message; }
    std::deque<std::uint8_t> toSender;
    std::string name, file;
    std::map<std::string, std::string> done;
    bool finished = false;
    std::string aborted;
};

// The sender's side: bytes queue in toReceiver until the line carries them, and files come from
// the vector that Transfer fills before the start.
struct Sending : ZmodemSendEffects {
    void Send(const std::uint8_t* bytes, std::size_t count) override {
        toReceiver.insert(toReceiver.end(), bytes, bytes + count);
    }
    // Drops only what is still queued. Bytes already carried have reached the receiver, which must
    // cope with a frame cut off in the middle.
    void FlushOutput() override { toReceiver.clear(); }
    // The number in the name is the index into files, which ExpectNothingSilentlyWrong reads back
    // to find the original.
    bool NextFile(ZmodemSendFile& file) override {
        if (next == files.size()) return false;
        file.name = "file" + std::to_string(next);
        file.length = files[next].size();
        current = files[next++];
        return true;
    }
    long ReadFile(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) override {
        // This check comes before the subtraction below, which is unsigned and would wrap. An
        // offset right at the end is valid and reads 0 bytes; in the file of 1025 bytes, offset
        // 1024 reads 1.
        if (offset > current.size()) return -1;
        const std::size_t n = std::min<std::size_t>(count, current.size() - offset);
        std::copy_n(current.data() + offset, n, bytes);
        return long(n);
    }
    void CloseFile(bool) override {}
    void ShowProgress(std::uint64_t) override {}
    void Finish() override { finished = true; }
    void Abort(const std::string& message) override { aborted = message; }
    std::deque<std::uint8_t> toReceiver;
    std::vector<std::string> files;
    std::size_t next = 0;
    std::string current;
    bool finished = false;
    std::string aborted;
};

// Seven files: all byte values in order, then six sizes, among them empty, one byte, and one
// below, at and above 1024. The same seed gives the same contents.
std::vector<std::string> TestFiles(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> files;
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    files.push_back(all);
    for (const std::size_t size : {0u, 1u, 1023u, 1024u, 1025u, 20000u}) {
        std::string file(size, '\0');
        for (char& c : file)
            c = char(random());
        // ZMODEM's own bytes and what a line takes for itself, in a row.
        const char touchy[] = "\x18\x18\x18\x18\x18\x11\x13\x91\x93\x10\x90@\r\xff*\x18"
                              "B";
        // sizeof counts the closing zero, which i + 1 leaves out, so 17 bytes are laid over the
        // start. The second bound serves the short files: the empty one stays empty and the
        // one-byte file becomes a single 0x18.
        for (std::size_t i = 0; i + 1 < sizeof touchy && i < size; ++i)
            file[i] = touchy[i];
        files.push_back(file);
    }
    return files;
}

// Ended and finished differ: a side that aborts has ended too, but only a receiver whose Finish
// was called has finished.
struct Outcome {
    bool receiverFinished;
    bool receiverEnded;
    bool senderEnded;
};

Outcome Transfer(unsigned seed, double errorRate, Receiving& receiving, Sending& sending) {
    sending.files = TestFiles(seed);
    ZmodemReceiverCore receiver(receiving);
    ZmodemSenderCore sender(sending);
    // Seeds 2n+1 and 2n+2 keep all lines apart: seed 1 uses 3 and 4, seed 2 uses 5 and 6.
    NoisyLine toReceiver(seed * 2 + 1, errorRate), toSender(seed * 2 + 2, errorRate);
    receiver.Start();
    sender.Start();
    bool receiverEnded = false, senderEnded = false;
    std::vector<std::uint8_t> arrived;
    // Runs until both sides have ended, since one may still need time after the other is done. At
    // the step limit a flag is left false, which the noisy test reports as a hang.
    for (unsigned step = 0; step < kStepLimit && !(receiverEnded && senderEnded); ++step) {
        arrived.clear();
        // The line goes on carrying after the receiver has ended; what arrives is then thrown away
        // and the core is not called again.
        toReceiver.Carry(sending.toReceiver, arrived);
        if (!receiverEnded && !arrived.empty())
            receiverEnded = receiver.Receive(arrived.data(), arrived.size()) ==
                            ZmodemReceiverCore::Outcome::Ended;
        if (!receiverEnded) receiverEnded = receiver.Tick() == ZmodemReceiverCore::Outcome::Ended;
        arrived.clear();
        toSender.Carry(receiving.toSender, arrived);
        if (!senderEnded && !arrived.empty())
            senderEnded =
                sender.Receive(arrived.data(), arrived.size()) == ZmodemSenderCore::Outcome::Ended;
        const std::size_t queued = sending.toReceiver.size();
        // Send appends without looking at the limit, so the queue can be longer than kLineQueue;
        // the test keeps the unsigned difference from wrapping. With 4000 bytes queued the sender
        // gets room for 96.
        if (!senderEnded)
            senderEnded = sender.Tick(queued < kLineQueue ? kLineQueue - queued : 0) ==
                          ZmodemSenderCore::Outcome::Ended;
    }
    return {receiving.finished, receiverEnded, senderEnded};
}

void ExpectNothingSilentlyWrong(const Receiving& receiving, const Sending& sending,
                                const std::string& what) {
    for (const auto& [name, contents] : receiving.done) {
        const std::size_t index = std::stoul(name.substr(4));
        ASSERT_LT(index, sending.files.size()) << what;
        // Compared inside EXPECT_TRUE, so a mismatch prints the file's name and not up to 20000
        // binary bytes.
        EXPECT_TRUE(contents == sending.files[index]) << what << ": " << name << " differs";
    }
}

TEST(ZmodemLine, ACleanLineCarriesTheWholeBatch) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        Receiving receiving;
        Sending sending;
        const Outcome outcome = Transfer(seed, 0, receiving, sending);
        EXPECT_TRUE(outcome.receiverFinished) << seed << " " << receiving.aborted;
        EXPECT_TRUE(outcome.senderEnded && sending.finished) << seed << " " << sending.aborted;
        EXPECT_EQ(receiving.done.size(), sending.files.size()) << seed;
        ExpectNothingSilentlyWrong(receiving, sending, "clean " + std::to_string(seed));
    }
}

TEST(ZmodemLine, ANoisyLineEndsEveryTransferAndNeverCorruptsAFile) {
    struct Case {
        double rate;
        bool mustFinish; // noise up to one byte in 200 is recovered from, always
    };
    // The files hold 23329 bytes together, so the lowest rate damages two or three bytes of a
    // batch and the highest more than 400. At the highest an abort is accepted, a hang or a wrong
    // file is not.
    const Case cases[] = {{1e-4, true}, {1e-3, true}, {5e-3, true}, {2e-2, false}};
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 5; ++seed) {
            const std::string what = std::to_string(c.rate) + " seed " + std::to_string(seed);
            Receiving receiving;
            Sending sending;
            const Outcome outcome = Transfer(seed, c.rate, receiving, sending);
            EXPECT_TRUE(outcome.receiverEnded) << what << ": the receiver hung";
            EXPECT_TRUE(outcome.senderEnded) << what << ": the sender hung";
            if (c.mustFinish) {
                EXPECT_TRUE(outcome.receiverFinished) << what << ": " << receiving.aborted;
                EXPECT_EQ(receiving.done.size(), sending.files.size()) << what;
            }
            // Holds at the highest rate too: a receiver that reports a finish with a file missing
            // would have lost it silently.
            if (outcome.receiverFinished) {
                EXPECT_EQ(receiving.done.size(), sending.files.size()) << what;
            }
            ExpectNothingSilentlyWrong(receiving, sending, what);
        }
    }
}
} // namespace
