/*
 * Checks an in-memory serial line that plays both the driver and the peer at the other end. Bytes
 * from PeerSend wait in a bounded queue until ReadComm takes them, and bytes given to WriteComm
 * are kept until TakeSent hands them over. The tests open a device first and pass the id it
 * returned to the later calls. GetCommError reports the queue length and clears the pending error
 * in one go, so the order of checks matters.
 */
#include "platform/fake/MemoryLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::uint8_t* Bytes(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

class MemoryLineTest : public ::testing::Test {
protected:
    std::int16_t Open(const char* name = "COM1") { return line_.OpenComm(name, 2048, 1024); }

    // A negative result fails the expectation but then counts as no bytes, so resize never gets a
    // huge size converted from it.
    std::string Read(std::int16_t id, int count) {
        std::string buffer(static_cast<std::size_t>(count), '\0');
        const int got = line_.ReadComm(id, reinterpret_cast<std::uint8_t*>(buffer.data()), count);
        EXPECT_GE(got, 0);
        buffer.resize(static_cast<std::size_t>(std::max(got, 0)));
        return buffer;
    }

    // This goes through GetCommError and so uses up a pending line error; check the error first
    // where it matters.
    std::uint16_t Queued(std::int16_t id) {
        COMSTAT stat;
        line_.GetCommError(id, &stat);
        return stat.cbInQue;
    }

    MemoryLine line_;
};

TEST_F(MemoryLineTest, PeerBytesAreReadOldestFirstAtMostCountAtATime) {
    const std::int16_t id = Open();
    ASSERT_EQ(id, 0);
    EXPECT_EQ(line_.PeerSend("hello"), 5u);
    EXPECT_EQ(line_.PeerSend(" world"), 6u);

    COMSTAT stat;
    EXPECT_EQ(line_.GetCommError(id, &stat), 0);
    EXPECT_EQ(stat.cbInQue, 11);
    EXPECT_EQ(Read(id, 5), "hello");
    EXPECT_EQ(Queued(id), 6);
    EXPECT_EQ(Read(id, 511), " world");
    EXPECT_EQ(Read(id, 511), "");
}

TEST_F(MemoryLineTest, ASessionLongerThanTheQueuePassesEveryByte) {
    const std::int16_t id = Open();
    // Ten chunks of just over a third of the capacity add up to more than three times the queue.
    // The contents shift by one each round, so bytes left from an earlier round would not match.
    std::string chunk(MemoryLine::kReceiveCapacity / 3 + 17, '\0');
    for (int round = 0; round < 10; ++round) {
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<char>((i + static_cast<std::size_t>(round)) & 0xFF);
        ASSERT_EQ(line_.PeerSend(chunk), chunk.size());
        ASSERT_EQ(Read(id, static_cast<int>(chunk.size())), chunk) << "round " << round;
    }
    EXPECT_EQ(line_.GetCommError(id, nullptr), 0);
}

TEST_F(MemoryLineTest, BytesBeyondTheQueueAreDroppedAndReportedAsOverflow) {
    const std::int16_t id = Open();
    const std::string full(MemoryLine::kReceiveCapacity, 'a');
    EXPECT_EQ(line_.PeerSend(full), full.size());
    EXPECT_EQ(line_.PeerSend("bc"), 0u);

    COMSTAT stat;
    EXPECT_EQ(line_.GetCommError(id, &stat), CE_RXOVER);
    EXPECT_EQ(stat.cbInQue, 65535) << "the count is 16 bits";
    EXPECT_EQ(line_.GetCommError(id, &stat), 0) << "reported once";
    // Asking for two bytes more than the queue holds shows that "bc" was dropped and did not push
    // out older bytes.
    EXPECT_EQ(Read(id, static_cast<int>(full.size()) + 2), full);
}

TEST_F(MemoryLineTest, WrittenBytesAreKeptInOrderUntilTaken) {
    const std::int16_t id = Open();
    EXPECT_EQ(line_.WriteComm(id, Bytes("AT"), 2), 2);
    EXPECT_EQ(line_.WriteComm(id, Bytes("DT5\r"), 4), 4);
    EXPECT_EQ(line_.Sent(), "ATDT5\r");
    EXPECT_EQ(line_.TakeSent(), "ATDT5\r");
    EXPECT_EQ(line_.TakeSent(), "");

    // A negative id, an id that is not open and a closed id are refused in turn. Refused writes
    // leave nothing in Sent but still count, which makes five calls with the two accepted ones.
    EXPECT_LT(line_.WriteComm(-1, Bytes("x"), 1), 0);
    EXPECT_LT(line_.WriteComm(id + 1, Bytes("y"), 1), 0);
    line_.CloseComm(id);
    EXPECT_LT(line_.WriteComm(id, Bytes("z"), 1), 0);
    EXPECT_EQ(line_.Sent(), "");
    EXPECT_EQ(line_.Calls().writeComm, 5);
}

TEST_F(MemoryLineTest, OpenResultsFollowTheScript) {
    EXPECT_EQ(Open("COM3"), 2) << "COMn opens as n-1 by default";
    EXPECT_EQ(Open("COM3"), IE_OPEN);
    EXPECT_EQ(Open("COM1"), IE_OPEN) << "one device at a time";
    line_.CloseComm(2);

    line_.ScriptOpenResult("COM2", IE_HARDWARE);
    EXPECT_EQ(Open("COM2"), IE_HARDWARE);
    EXPECT_EQ(Open("COM2"), IE_HARDWARE) << "the script holds until changed";
    EXPECT_EQ(line_.OpenId(), -1);
    // A scripted result of zero or more becomes the id, so COM2 opens as 7 and its usual id 1
    // stays closed.
    line_.ScriptOpenResult("COM2", 7);
    EXPECT_EQ(Open("COM2"), 7);
    EXPECT_TRUE(line_.IsOpen(7));
    EXPECT_FALSE(line_.IsOpen(1));

    // Device 7 is still open here, so a bad name is refused as such before the one-device rule is
    // applied.
    EXPECT_EQ(Open("COM5"), IE_BADID);
    EXPECT_EQ(line_.OpenComm(nullptr, 2048, 1024), IE_BADID);
    EXPECT_EQ(line_.Calls().openComm, 8);
}

TEST_F(MemoryLineTest, InjectedFailuresHitTheNextCallOnceAndLoseNoBytes) {
    const std::int16_t id = Open();
    line_.PeerSend("abc");

    line_.InjectLineError(CE_FRAME | CE_BREAK);
    COMSTAT stat;
    EXPECT_EQ(line_.GetCommError(id, &stat), CE_FRAME | CE_BREAK);
    EXPECT_EQ(stat.cbInQue, 3);
    EXPECT_EQ(line_.GetCommError(id, &stat), 0);

    line_.ScriptReadError(-5);
    std::uint8_t buffer[8];
    // The fill pattern shows that a failed read leaves the caller's buffer alone.
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(line_.ReadComm(id, buffer, 8), -5);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(Queued(id), 3);
    EXPECT_EQ(Read(id, 8), "abc");
}

TEST_F(MemoryLineTest, StateReadsBackAsSetFromTheDriversDefaults) {
    DCB defaults;
    defaults.fOutxDsrFlow = true;
    defaults.fDtrflow = true;
    line_.SetInitialState(defaults);
    const std::int16_t id = Open("COM2");

    DCB dcb;
    EXPECT_EQ(line_.GetCommState(id, dcb), 0);
    EXPECT_EQ(dcb.Id, id);
    EXPECT_TRUE(dcb.fOutxDsrFlow && dcb.fDtrflow);

    dcb.BaudRate = 2400;
    dcb.Parity = MARKPARITY;
    EXPECT_EQ(line_.SetCommState(dcb), 0);
    EXPECT_EQ(line_.LastSetState(), dcb);
    DCB readBack;
    line_.GetCommState(id, readBack);
    EXPECT_EQ(readBack, dcb);

    dcb.Id = -1;
    // The refused state is counted but not recorded, so the last set state still has 2400.
    EXPECT_LT(line_.SetCommState(dcb), 0);
    EXPECT_EQ(line_.LastSetState().BaudRate, 2400u);
    EXPECT_EQ(line_.Calls().setCommState, 2);
}

TEST_F(MemoryLineTest, FlushAndCloseDiscardUnreadBytes) {
    std::int16_t id = Open();
    line_.PeerSend("old");
    EXPECT_EQ(line_.FlushComm(id, kReceiveQueue), 0);
    EXPECT_EQ(Queued(id), 0);
    line_.PeerSend("new");
    EXPECT_EQ(Read(id, 8), "new");

    line_.PeerSend("unread");
    EXPECT_EQ(line_.CloseComm(id), 0);
    EXPECT_LT(line_.CloseComm(-1), 0);
    EXPECT_EQ(line_.PeerSend("to nobody"), 0u) << "no device open";
    // Neither the unread bytes nor those sent while closed turn up after reopening.
    id = Open();
    EXPECT_EQ(Queued(id), 0);
    EXPECT_EQ(line_.Calls().closeComm, 2);
    EXPECT_EQ(line_.Calls().flushComm, 1);
}

} // namespace
