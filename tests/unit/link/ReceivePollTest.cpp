// The receive poll on timer 1: what it reads, when, and what it does with the caret.
#include "ModemLinkTest.h"
#include <gtest/gtest.h>
#include <string>

namespace {
class ReceivePollTest : public ModemLinkTest {};

TEST_F(ReceivePollTest, WithNoPortThePollReadsNothingAndKeepsRunning) {
    window.CmPort();
    ASSERT_LT(state.PortId, 0);
    const MemoryLine::CallCounts before = line.Calls();
    host.Advance(500);
    EXPECT_EQ(line.Calls().getCommError, before.getCommError);
    EXPECT_EQ(line.Calls().readComm, before.readComm);
    EXPECT_EQ(host.TimerInterval(TimerId::ReceivePoll), 50u);
    EXPECT_EQ(host.CountOf(HostCall::Kind::KillTimer), 0u);

    window.CmPort();
    Receive("hi");
    EXPECT_EQ(Text(0), "hi") << "polling goes on once a port is open";
}

TEST_F(ReceivePollTest, ALineErrorCostsOneTickAndTheBytesComeAtTheNext) {
    line.PeerSend("abc");
    line.InjectLineError(CE_FRAME);
    host.Advance(50);
    EXPECT_EQ(Text(0), "");
    EXPECT_EQ(line.QueuedCount(), 3u);
    EXPECT_TRUE(host.TimerSet(TimerId::ReceivePoll));
    host.Advance(50);
    EXPECT_EQ(Text(0), "abc");
}

// 20 lines of 59 letters and a line feed; each line its own letter, so a cut shows.
std::string Lines(int count) {
    std::string data;
    for (int n = 0; n < count; ++n)
        data += std::string(59, char('A' + n % 26)) + "\n";
    return data;
}

TEST_F(ReceivePollTest, OneTickTakesWhatWaitsIn511ByteBatches) {
    const std::string data = Lines(20);
    ASSERT_EQ(data.size(), 1200u);
    line.PeerSend(data);
    const int readsBefore = line.Calls().readComm;
    host.Advance(50);
    EXPECT_EQ(line.Calls().readComm, readsBefore + 1) << "one read takes up to four batches";
    EXPECT_EQ(line.QueuedCount(), 0u);
    EXPECT_EQ(Text(19), std::string(59, 'T'));
    EXPECT_EQ(host.WakeHandle(TimerId::ReceivePoll), MemoryLine::kHandle)
        << "more than a batch came: the next poll comes as soon as bytes are there";

    // The terminal gets them in batches of 511, 511 and 178 bytes, each painted at its end:
    // text without a line feed is painted only there.
    window.ResetTerminal();
    host.ClearCalls();
    line.PeerSend(std::string(1200, 'x'));
    host.Advance(50);
    EXPECT_EQ(line.QueuedCount(), 0u);
    EXPECT_EQ(host.CountOf(HostCall::Kind::UpdateWindow), 3u);
}

// A line that trickles (less than a batch since the last poll) is polled again soon, to take
// what came meanwhile in one batch, not woken for every byte; on a quiet line the poll waits
// its interval, or for bytes to arrive.
TEST_F(ReceivePollTest, ATrickleIsPolledSoonAQuietLineIsWoken) {
    Receive("ab");
    EXPECT_EQ(host.TimerInterval(TimerId::ReceivePoll), ReceivePoller::kFlowingPollMs);
    EXPECT_EQ(host.WakeHandle(TimerId::ReceivePoll), -1);
    line.PeerSend("c");
    host.Advance(ReceivePoller::kFlowingPollMs);
    EXPECT_EQ(Text(0), "abc");
    host.Advance(ReceivePoller::kFlowingPollMs);
    EXPECT_EQ(host.TimerInterval(TimerId::ReceivePoll), ReceivePoller::kPollIntervalMs);
    EXPECT_EQ(host.WakeHandle(TimerId::ReceivePoll), MemoryLine::kHandle);
}

TEST_F(ReceivePollTest, AFloodIsTakenAFewBatchesAPollSoKeysAreAnsweredBetween) {
    const std::string data = Lines(80); // 4800 bytes: more than one poll takes
    line.PeerSend(data);
    host.Advance(50);
    const std::size_t taken = std::size_t(ReceivePoller::kMaxBatches) * ReceivePoller::kMaxRead;
    EXPECT_EQ(line.QueuedCount(), data.size() - taken);
    EXPECT_TRUE(host.FireNow(TimerId::ReceivePoll)) << "as its wake would";
    EXPECT_EQ(line.QueuedCount(), 0u);
    EXPECT_EQ(Text(23), std::string(59, char('A' + 79 % 26))) << "the last line, scrolled up";
}

TEST_F(ReceivePollTest, AShortBatchRightAfterAFloodIsNoTrickle) {
    // The driver may pass on a fast line's bytes in pieces: a poll after one that took a batch
    // or more and finding only a few bytes is woken by the next, not made to wait as a trickle
    // would; after one that took less, a few bytes are a trickle again.
    const std::size_t whole = std::size_t(ReceivePoller::kMaxBatches) * ReceivePoller::kMaxRead;
    for (const std::size_t flood : {whole, std::size_t(700)}) {
        line.PeerSend(std::string(flood, 'a'));
        host.Advance(50);
        ASSERT_EQ(line.QueuedCount(), 0u);
        line.PeerSend("bc");
        EXPECT_TRUE(host.FireNow(TimerId::ReceivePoll));
        EXPECT_EQ(host.WakeHandle(TimerId::ReceivePoll), MemoryLine::kHandle) << flood;
        EXPECT_EQ(host.TimerInterval(TimerId::ReceivePoll), ReceivePoller::kPollIntervalMs);
        line.PeerSend("d");
        EXPECT_TRUE(host.FireNow(TimerId::ReceivePoll));
        EXPECT_EQ(host.TimerInterval(TimerId::ReceivePoll), ReceivePoller::kFlowingPollMs);
        EXPECT_EQ(host.WakeHandle(TimerId::ReceivePoll), -1);
        host.Advance(50); // the trickle ends: back to the interval
    }
}

TEST_F(ReceivePollTest, PaintedByFramesAPollTakesTheFloodAndSaysWhenTheLineIsEmpty) {
    // Batches cost only their interpreting then: a poll takes more than it would painting each,
    // a few bytes are no trickle to wait for, and the host hears when a read found nothing.
    host.SetFramePainting(true);
    const std::string data = Lines(80); // 4800 bytes: more than a poll takes painting at once
    line.PeerSend(data);
    host.Advance(50);
    EXPECT_EQ(line.QueuedCount(), 0u);
    EXPECT_EQ(Text(23), std::string(59, char('A' + 79 % 26)));
    EXPECT_EQ(host.OutputSettledCount(), 1);
    Receive("ab");
    EXPECT_EQ(host.OutputSettledCount(), 2);
    EXPECT_EQ(host.TimerInterval(TimerId::ReceivePoll), ReceivePoller::kPollIntervalMs);
    EXPECT_EQ(host.WakeHandle(TimerId::ReceivePoll), MemoryLine::kHandle);
    host.Advance(500);
    EXPECT_EQ(host.OutputSettledCount(), 2) << "polls that find nothing say nothing";
}

TEST_F(ReceivePollTest, APollWhoseBatchesTakeLongStopsAfterItsBudget) {
    // Each read takes a millisecond to read and show: in the poll's first millisecond a read
    // asks for several batches, then for one at a time, and none once the budget has passed;
    // the next poll, which comes at once, goes on where it stopped.
    line.OnRead([this] { host.PassTime(1); });
    const std::string data = Lines(80);
    line.PeerSend(data);
    const int readsBefore = line.Calls().readComm;
    host.Advance(50);
    const int batches = ReceivePoller::kBatchesPerRead + int(ReceivePoller::kPollBudgetMs) - 1;
    EXPECT_EQ(line.Calls().readComm, readsBefore + int(ReceivePoller::kPollBudgetMs));
    EXPECT_EQ(line.QueuedCount(), data.size() - std::size_t(batches * ReceivePoller::kMaxRead));
    EXPECT_EQ(host.WakeHandle(TimerId::ReceivePoll), MemoryLine::kHandle);
    EXPECT_TRUE(host.FireNow(TimerId::ReceivePoll));
    while (line.QueuedCount() > 0 && host.FireNow(TimerId::ReceivePoll)) {
    }
    EXPECT_EQ(line.QueuedCount(), 0u);
    EXPECT_EQ(Text(23), std::string(59, char('A' + 79 % 26))) << "every line, in order";
    EXPECT_EQ(Text(22), std::string(59, char('A' + 78 % 26)));
}

// A write the driver refused (the line is not taking data) is said once, until the line has
// taken everything again; the bytes that arrived are shown in the same tick.
TEST_F(ReceivePollTest, LostOutputIsSaidOnceUntilTheLineTakesDataAgain) {
    const std::string kLost = "Data to send was lost: the line is not taking it (the other side "
                              "reads nothing, or flow control holds the line).";
    line.SetOutputQueued(16000);
    line.InjectLineError(CE_TXFULL);
    Receive("ab");
    EXPECT_EQ(Text(0), "ab");
    EXPECT_EQ(Messages(), std::vector<std::string>{kLost});
    line.InjectLineError(CE_TXFULL);
    host.Advance(50);
    EXPECT_EQ(Messages().size(), 1u) << "not again while the line holds the queue";
    line.SetOutputQueued(0);
    host.Advance(50);
    line.InjectLineError(CE_TXFULL);
    host.Advance(50);
    EXPECT_EQ(Messages().size(), 2u);
}

// How long a byte counts as the last one just received is time, however often the poll runs.
TEST_F(ReceivePollTest, TheLastByteIsRecentForTenSeconds) {
    std::uint8_t byte = 0;
    EXPECT_FALSE(window.Poller.RecentLastByte(byte)) << "nothing received yet";
    Receive("xC");
    for (int i = 0; i < 50; ++i)
        host.FireNow(TimerId::ReceivePoll);
    host.Advance(ReceivePoller::kRecentMs - 100);
    EXPECT_TRUE(window.Poller.RecentLastByte(byte));
    EXPECT_EQ(byte, 'C');
    host.Advance(100);
    EXPECT_FALSE(window.Poller.RecentLastByte(byte));
}

TEST_F(ReceivePollTest, TheCaretGoesAroundEachReadUnlessADialogHasIt) {
    Receive("abc");
    std::vector<HostCall::Kind> kinds;
    for (const HostCall& call : host.Calls())
        if (call.kind != HostCall::Kind::InvalidateRect && call.kind != HostCall::Kind::TextOut &&
            call.kind != HostCall::Kind::UpdateWindow)
            kinds.push_back(call.kind);
    using K = HostCall::Kind;
    EXPECT_EQ(kinds, (std::vector<K>{K::KillTimer, K::DestroyCaret, K::CreateCaret, K::SetCaretPos,
                                     K::ShowCaret, K::SetTimer}));
    EXPECT_TRUE(host.Caret().visible);
    EXPECT_EQ(host.Caret().x, 3 * 8) << "at the cursor after the bytes";

    host.Advance(ReceivePoller::kFlowingPollMs); // the quick poll after data: the line is quiet
    host.ClearCalls();
    host.Advance(200);
    EXPECT_TRUE(host.Calls().empty()) << "a tick with nothing waiting does nothing";

    state.ModalActive = true;
    const FakeHost::CaretState caret = host.Caret();
    Receive("de");
    EXPECT_EQ(Text(0), "abcde") << "still shown while a dialog runs";
    EXPECT_EQ(host.CountOf(HostCall::Kind::DestroyCaret), 0u);
    EXPECT_EQ(host.CountOf(HostCall::Kind::CreateCaret), 0u);
    EXPECT_EQ(host.CountOf(HostCall::Kind::ShowCaret), 0u);
    EXPECT_EQ(host.Caret().x, caret.x);
    EXPECT_TRUE(host.TimerSet(TimerId::ReceivePoll));
}

TEST_F(ReceivePollTest, AFailedReadShowsAndMatchesNothing) {
    SelectOnly({2});
    window.StartDialing(IDOK);
    host.Advance(1000);
    line.TakeSent();
    line.PeerSend("BUSY\r\n");
    line.ScriptReadError(-1);
    host.ClearCalls();
    host.Advance(50);
    EXPECT_EQ(NonBlankCells(), 0);
    EXPECT_FALSE(host.TimerSet(TimerId::Redial));
    EXPECT_TRUE(host.TimerSet(TimerId::ReceivePoll));
    EXPECT_TRUE(host.Caret().visible);
    host.Advance(50);
    EXPECT_EQ(Text(0), "BUSY") << "the bytes still waiting come at the next tick";
    EXPECT_TRUE(host.TimerSet(TimerId::Redial));
}
} // namespace
