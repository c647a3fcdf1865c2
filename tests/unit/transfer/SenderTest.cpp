// The sender: uploads started through the Upload command, the test playing the receiver on the
// memory line, one 50 ms step at a time.
#include "common/MenuIds.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/TransferWindow.h"
#include "transfer/BlockFormat.h"
#include "transfer/HeaderBlock.h"
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {
const std::string kAck(1, char(Control::ACK));
const std::string kNak(1, char(Control::NAK));
const std::string kEot(1, char(Control::EOT));
const std::string kAbortSequence(2, char(Control::CAN));

// File contents in which every block differs and every byte value occurs.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 1024 * 7 + 3) & 0xFF);
    return bytes;
}

const std::uint8_t* Bytes(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// A 1029-byte STX data block with the given number, carrying fileBytes and padding behind them.
testing::AssertionResult IsDataBlock(const std::string& sent, std::uint8_t number,
                                     std::string_view fileBytes) {
    if (sent.size() != kLongBlockLength)
        return testing::AssertionFailure() << "a block of " << sent.size() << " bytes";
    if (std::uint8_t(sent[0]) != Control::STX) return testing::AssertionFailure() << "not STX";
    if (std::uint8_t(sent[1]) != number || std::uint8_t(sent[2]) != std::uint8_t(255 - number))
        return testing::AssertionFailure() << "number " << int(std::uint8_t(sent[1]))
                                           << ", complement " << int(std::uint8_t(sent[2]));
    if (sent.compare(3, fileBytes.size(), fileBytes) != 0)
        return testing::AssertionFailure() << "the data field does not hold the file's bytes";
    const std::string padding = sent.substr(3 + fileBytes.size(), 1024 - fileBytes.size());
    if (padding != std::string(padding.size(), '\x1a'))
        return testing::AssertionFailure() << "the padding is not 0x1A";
    if (!BlockCrcMatches(Bytes(sent), kLongBlockLength))
        return testing::AssertionFailure() << "bad CRC";
    return testing::AssertionSuccess();
}

HeaderFields HeaderOf(const std::string& sent) {
    EXPECT_EQ(sent.size(), kShortBlockLength);
    if (sent.size() != kShortBlockLength) return {};
    EXPECT_EQ(sent.substr(0, 3), std::string("\x01\x00\xff", 3));
    EXPECT_TRUE(BlockCrcMatches(Bytes(sent), kShortBlockLength));
    return ReadHeaderBlock(Bytes(sent), kShortBlockLength);
}

const std::string kEmptyHeaderBlock = std::string("\x01\x00\xff", 3) + std::string(130, '\0');

class SenderTest : public TransferWindowTest {
protected:
    SenderTest() {
        StartWindow();
        line.TakeSent();
    }

    // Chooses path in the Upload command's file dialog, with the protocol given first.
    void StartUpload(const std::string& path, bool xmodem) {
        if (xmodem)
            window.CmXmodem();
        else
            window.CmYmodem();
        host.ScriptFileDialog([path](FakeHost&, std::string& chosen) {
            chosen = path;
            return true;
        });
        host.ClearCalls();
        window.CmUpload();
    }

    // The receiver sends bytes, then one step passes; what the sender wrote in it.
    std::string Answer(const std::string& bytes) {
        line.PeerSend(bytes);
        host.Advance(50);
        return line.TakeSent();
    }

    // The window is back at the terminal: caption, menu, receive poll.
    void ExpectEnded() { ExpectTransferEnded(TimerId::Upload); }
};

TEST_F(SenderTest, XmodemSendsEachBlockOnceThenEot) {
    const std::string content = Pattern(2 * 1024 + 452);
    const std::string path = files.Write("data.bin", content);
    StartUpload(path, true);
    EXPECT_EQ(host.WindowText(), "Uploading: " + path);

    EXPECT_EQ(host.WakeHandle(TimerId::Upload), MemoryLine::kHandle) << "answers wake the step";
    EXPECT_TRUE(IsDataBlock(Answer("C"), 1, std::string_view(content).substr(0, 1024)));
    EXPECT_EQ(host.WakeHandle(TimerId::Upload), MemoryLine::kHandle);
    EXPECT_TRUE(IsDataBlock(Answer(kAck), 2, std::string_view(content).substr(1024, 1024)));
    EXPECT_EQ(host.WindowText(), "Uploading: " + path + " (1024)");
    EXPECT_TRUE(IsDataBlock(Answer(kAck), 3, std::string_view(content).substr(2048)));
    EXPECT_EQ(Answer(kAck), kEot);
    EXPECT_EQ(host.WindowText(), "Uploading: " + path + " (3072)");
    EXPECT_TRUE(state.TransferActive);

    EXPECT_EQ(Answer(kAck), "") << "the ACK of the EOT ends the upload";
    ExpectEnded();
    EXPECT_EQ(host.WakeHandle(TimerId::Upload), -1);
    EXPECT_TRUE(Messages().empty());
    host.Advance(500);
    EXPECT_EQ(line.TakeSent(), "");
}

TEST_F(SenderTest, YmodemOfExactlyOneBlockSendsNoEmptyDataBlock) {
    const std::string content = Pattern(1024);
    const std::string path = files.Write("one.bin", content);
    StartUpload(path, false);

    const HeaderFields header = HeaderOf(Answer("C"));
    EXPECT_EQ(header.Name, "one.bin");
    EXPECT_EQ(header.Length, 1024u);
    EXPECT_EQ(Answer(kAck), "") << "block 1 waits for the receiver's C";
    EXPECT_TRUE(IsDataBlock(Answer("C"), 1, content));
    EXPECT_EQ(Answer(kAck), kEot);
    EXPECT_EQ(Answer(kAck), "") << "the empty header block waits for the next C";
    EXPECT_EQ(Answer("C"), kEmptyHeaderBlock);
    EXPECT_TRUE(state.TransferActive);
    EXPECT_EQ(Answer(kAck), "");
    ExpectEnded();
    EXPECT_TRUE(Messages().empty());
}

// Files picked together go as one batch: each header after the last file's EOT, blocks
// numbered from 1 again, the progress saying which file it is; one gone by then aborts with its
// name.
TEST_F(SenderTest, YmodemSendsABatchOfFilesPickedTogether) {
    const std::string first = files.Write("a.bin", Pattern(1024));
    const std::string second = files.Write("b.bin", Pattern(300));
    StartUpload(first + "\n" + second, false);
    EXPECT_EQ(HeaderOf(Answer("C")).Name, "a.bin");
    EXPECT_EQ(Answer(kAck), "");
    EXPECT_TRUE(IsDataBlock(Answer("C"), 1, Pattern(1024)));
    EXPECT_EQ(Answer(kAck), kEot);
    EXPECT_EQ(Answer(kAck), "") << "the next header waits for the next C";
    const HeaderFields header = HeaderOf(Answer("C"));
    EXPECT_EQ(header.Name, "b.bin");
    EXPECT_EQ(header.Length, 300u);
    EXPECT_EQ(host.WindowText(), "Uploading: " + second);
    EXPECT_EQ(Answer(kAck), "");
    EXPECT_TRUE(IsDataBlock(Answer("C"), 1, Pattern(300)));
    EXPECT_EQ(Answer(kAck), kEot);
    const std::string progress = host.ProgressText().value_or("");
    EXPECT_NE(progress.find("file 2 of 2, "), std::string::npos) << progress;
    EXPECT_EQ(Answer(kAck), "");
    EXPECT_EQ(Answer("C"), kEmptyHeaderBlock);
    EXPECT_EQ(Answer(kAck), "");
    ExpectEnded();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(host.WindowText().substr(0, 28), "KVTW 1.01 - Sent 2 files (a.");

    // The second file of another batch is gone before its turn.
    const std::string third = files.Write("c.bin", Pattern(10));
    const std::string gone = files.Path() + "/gone.bin";
    StartUpload(third + "\n" + gone, false);
    EXPECT_EQ(HeaderOf(Answer("C")).Name, "c.bin");
    EXPECT_EQ(Answer(kAck), "");
    EXPECT_TRUE(IsDataBlock(Answer("C"), 1, Pattern(10)));
    Answer(kAck);
    ASSERT_FALSE(state.TransferActive);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("TRANSFER ABORT: cannot open " + gone + ": ", 0), 0u)
        << Messages()[0];
}

TEST_F(SenderTest, YmodemOfAnEmptyFileAnswersTheDataRequestWithEot) {
    const std::string path = files.Write("empty.txt", "");
    StartUpload(path, false);

    const std::string sent = Answer("C");
    const HeaderFields header = HeaderOf(sent);
    EXPECT_EQ(header.Name, "empty.txt");
    EXPECT_TRUE(header.HasLength);
    EXPECT_EQ(header.Length, 0u);
    EXPECT_EQ(sent.substr(3, 11), std::string("empty.txt\0000", 11));
    EXPECT_EQ(Answer(kAck), "");
    EXPECT_EQ(Answer("C"), kEot);
    EXPECT_EQ(Answer(kAck), "");
    EXPECT_EQ(Answer("C"), kEmptyHeaderBlock);
    EXPECT_EQ(Answer(kAck), "");
    ExpectEnded();
}

TEST_F(SenderTest, NakRepeatsTheRejectedBlockUnchanged) {
    const std::string content = Pattern(7 * 1024);
    StartUpload(files.Write("seven.bin", content), true);
    std::string block = Answer("C");
    for (int number = 2; number <= 5; ++number)
        block = Answer(kAck);
    ASSERT_TRUE(IsDataBlock(block, 5, std::string_view(content).substr(4 * 1024, 1024)));

    EXPECT_EQ(Answer(kNak), block);
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBeep), 1u);
    EXPECT_EQ(Answer(kNak), block) << "each NAK, up to the limit";
    EXPECT_TRUE(IsDataBlock(Answer(kAck), 6, std::string_view(content).substr(5 * 1024, 1024)));
    EXPECT_EQ(host.WindowText(), "Uploading: " + files / "seven.bin" + " (5120)")
        << "a repeated block is counted once";
}

TEST_F(SenderTest, NakOfTheEotRepeatsTheEot) {
    StartUpload(files.Write("small.txt", "hello"), true);
    EXPECT_TRUE(IsDataBlock(Answer("C"), 1, "hello"));
    EXPECT_EQ(Answer(kAck), kEot);
    EXPECT_EQ(Answer(kNak), kEot);
    EXPECT_EQ(Answer(kNak), kEot);
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBeep), 2u);
    EXPECT_EQ(Answer(kAck), "");
    ExpectEnded();
}

TEST_F(SenderTest, HeaderNamesTheChosenFileAndIsRepeatedOnNak) {
    const std::string path = files.Write("up/report.txt", Pattern(3000));
    StartUpload(path, false);
    const std::string header = Answer("C");
    EXPECT_EQ(HeaderOf(header).Name, "report.txt");
    EXPECT_EQ(HeaderOf(header).Length, 3000u);
    EXPECT_EQ(Answer(kNak), header);
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBeep), 1u);
    EXPECT_EQ(Answer(kAck), "");
    EXPECT_TRUE(IsDataBlock(Answer("C"), 1, Pattern(3000).substr(0, 1024)));
}

// Requests read in one step were all sent before the receiver saw any answer to them: one send
// answers them all; a request in a later step gets the block again.
TEST_F(SenderTest, RequestsQueuedTogetherAreAnsweredByOneSend) {
    StartUpload(files.Write("small.txt", "abc"), true);
    line.PeerSend("CCC");
    const std::string block = Answer("");
    EXPECT_TRUE(IsDataBlock(block, 1, "abc"));
    EXPECT_EQ(Answer(""), "");
    EXPECT_EQ(Answer("C"), block);
}

// Each of these answers puts the upload where it can no longer get on; it ends with a message
// that says why, never waits or repeats for ever.
TEST_F(SenderTest, TheReceiverCancellingEndsTheUpload) {
    StartUpload(files.Write("small.txt", Pattern(5000)), true);
    ASSERT_EQ(Answer("C").size(), kLongBlockLength);
    EXPECT_EQ(Answer("\x18"), "") << "one CAN may be noise";
    EXPECT_TRUE(state.TransferActive);
    EXPECT_EQ(Answer("\x18\x18"), kAbortSequence);
    ExpectEnded();
    EXPECT_EQ(Messages(), std::vector<std::string>{"TRANSFER ABORT: the receiver cancelled"});
}

// On a line that spoils most long blocks, short ones still pass: a 1024-byte block refused three
// times goes out again as 128-byte blocks, under its own number first, and so does the rest.
TEST_F(SenderTest, ALongBlockRefusedThreeTimesGoesOutAsShortBlocks) {
    const std::string content = Pattern(1024 + 300);
    StartUpload(files.Write("data.bin", content), true);
    const std::string block = Answer("C");
    ASSERT_EQ(Answer(kNak), block);
    ASSERT_EQ(Answer(kNak), block);
    std::string small = Answer(kNak);
    std::string received;
    for (int number = 1; number <= 11; ++number) {
        SCOPED_TRACE(number);
        ASSERT_EQ(small.size(), kShortBlockLength);
        EXPECT_EQ(std::uint8_t(small[0]), Control::SOH);
        EXPECT_EQ(std::uint8_t(small[1]), number);
        EXPECT_TRUE(BlockCrcMatches(Bytes(small), kShortBlockLength));
        received += small.substr(3, 128);
        small = Answer(kAck);
    }
    EXPECT_EQ(small, kEot) << "11 short blocks hold the 1324 bytes";
    EXPECT_EQ(received.substr(0, content.size()), content);
    EXPECT_EQ(received.substr(content.size()),
              std::string(received.size() - content.size(), '\x1a'));
    EXPECT_EQ(Answer(kAck), "");
    ExpectEnded();
}

// A receiver that never got block 1 asks again with "C", not NAK: the same rule holds.
TEST_F(SenderTest, RequestsAgainForALongBlockAlsoBringShortBlocks) {
    StartUpload(files.Write("data.bin", Pattern(2000)), true);
    const std::string block = Answer("C");
    ASSERT_EQ(Answer("C"), block);
    ASSERT_EQ(Answer("C"), block);
    const std::string small = Answer("C");
    ASSERT_EQ(small.size(), kShortBlockLength);
    EXPECT_EQ(std::uint8_t(small[1]), 1);
}

TEST_F(SenderTest, ABlockRefusedTenTimesEndsTheUpload) {
    StartUpload(files.Write("small.txt", Pattern(5000)), true);
    Answer("C");
    Answer(kNak);
    Answer(kNak);
    const std::string block = Answer(kNak); // now a short block
    ASSERT_EQ(block.size(), kShortBlockLength);
    for (int i = 2; i <= 10; ++i)
        ASSERT_EQ(Answer(kNak), block) << "send " << i;
    EXPECT_EQ(Answer(kNak), kAbortSequence);
    ExpectEnded();
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"TRANSFER ABORT: the receiver refused block 1 10 times"});
}

// A block with no answer at all is sent again every 2.5 s (its ACK may have been lost); 30 s
// without any answer end the upload. Repeats nobody asked for are no refusals: they do not
// count towards the ten sends a block gets.
TEST_F(SenderTest, ThirtySecondsWithoutAnAnswerEndTheUpload) {
    StartUpload(files.Write("small.txt", Pattern(5000)), true);
    const std::string block = Answer("C");
    ASSERT_EQ(block.size(), kLongBlockLength);
    host.Advance(2500 - 50);
    EXPECT_EQ(line.TakeSent(), "");
    host.Advance(50);
    EXPECT_EQ(line.TakeSent(), block) << "sent again after 2.5 s of silence";
    EXPECT_EQ(Answer(kAck).substr(0, 3), std::string("\x02\x02\xfd")) << "taken: block 2";
    host.Advance(30000 - 100);
    EXPECT_TRUE(state.TransferActive);
    EXPECT_EQ(line.TakeSent().size(), 11u * kLongBlockLength) << "every 2.5 s, 11 times";
    host.Advance(100);
    EXPECT_EQ(line.TakeSent(), kAbortSequence);
    ExpectEnded();
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "TRANSFER ABORT: no answer from the receiver for 30 seconds"});
}

// On a slow line a long block is still going out seconds after it was written: silence counts
// from when the line has taken it, as long as the line takes it; a line that takes nothing
// (stopped by flow control) ends the upload after 30 s.
TEST_F(SenderTest, SilenceCountsOnlyOnceTheLineHasTakenTheBlock) {
    StartUpload(files.Write("small.txt", Pattern(5000)), true);
    const std::string block = Answer("C");
    for (std::uint16_t left = 1000; left > 0; left = std::uint16_t(left - 100)) {
        line.SetOutputQueued(left);
        host.Advance(1000);
    }
    EXPECT_EQ(line.TakeSent(), "") << "10 s going out: nothing is overdue";
    line.SetOutputQueued(0);
    host.Advance(2500);
    EXPECT_EQ(line.TakeSent(), block) << "2.5 s after the line took it";

    line.SetOutputQueued(700); // the line stops
    host.Advance(30000 - 50);
    EXPECT_EQ(line.TakeSent(), "") << "nothing more goes into a stopped line";
    EXPECT_TRUE(state.TransferActive);
    host.Advance(100); // counted from the first step that saw the line stopped
    ExpectEnded();
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"TRANSFER ABORT: the line took nothing for 30 seconds"});
}

// The receiver has the whole file but its ACK of the EOT was lost: the EOT is sent again a few
// times, then the upload ends, saying what is known.
TEST_F(SenderTest, AnEotThatIsNeverAcknowledgedEndsTheUploadWithAMessage) {
    StartUpload(files.Write("small.txt", "hello"), true);
    EXPECT_TRUE(IsDataBlock(Answer("C"), 1, "hello"));
    EXPECT_EQ(Answer(kAck), kEot);
    host.Advance(2500 - 50);
    EXPECT_EQ(line.TakeSent(), "");
    host.Advance(50);
    EXPECT_EQ(line.TakeSent(), kEot) << "sent again after 2.5 s of silence";
    host.Advance(5000);
    EXPECT_EQ(line.TakeSent(), kEot + kEot);
    EXPECT_TRUE(state.TransferActive);
    host.Advance(2500);
    ExpectEnded();
    EXPECT_EQ(Messages(), std::vector<std::string>{"The receiver did not acknowledge the end of "
                                                   "the file; every block of it was "
                                                   "acknowledged."});
}

// A YMODEM receiver that asks for the next header has taken the EOT, even if its ACK was lost.
TEST_F(SenderTest, ARequestAfterTheEotMeansItArrived) {
    StartUpload(files.Write("small.txt", "hello"), false);
    EXPECT_EQ(HeaderOf(Answer("C")).Name, "small.txt");
    EXPECT_TRUE(IsDataBlock(Answer(kAck + "C"), 1, "hello"));
    EXPECT_EQ(Answer(kAck), kEot);
    EXPECT_EQ(Answer("C"), kEmptyHeaderBlock) << "the ACK before it was lost";
    EXPECT_EQ(Answer(kAck), "");
    ExpectEnded();
    EXPECT_TRUE(Messages().empty());
}

// The ACK of the empty header block that ends the batch never comes (rb throws it away when
// it flushes its line at the end): every file was acknowledged, so after the block went a few
// times the upload ends as done, without a message.
TEST_F(SenderTest, AnEndOfBatchThatIsNeverAcknowledgedEndsTheUploadAsDone) {
    StartUpload(files.Write("small.txt", "hello"), false);
    EXPECT_EQ(HeaderOf(Answer("C")).Name, "small.txt");
    EXPECT_TRUE(IsDataBlock(Answer(kAck + "C"), 1, "hello"));
    EXPECT_EQ(Answer(kAck), kEot);
    EXPECT_EQ(Answer(kAck + "C"), kEmptyHeaderBlock);
    host.Advance(5000);
    EXPECT_TRUE(state.TransferActive);
    host.Advance(5000);
    ExpectEnded();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(host.WindowText().substr(0, 26), "KVTW 1.01 - Sent small.txt");
}

// The receiver was started first and its request was shown by the terminal just before the
// upload began: the upload answers it at its first step, without waiting for it to ask again.
TEST_F(SenderTest, ARequestShownJustBeforeTheUploadIsAnsweredAtOnce) {
    struct Case {
        const char* name;
        std::uint8_t last;
        bool recent;
        bool answered;
    };
    const Case cases[] = {
        {"C just before", 'C', true, true},
        {"NAK just before", Control::NAK, true, true},
        {"C long ago", 'C', false, false},
        {"other text", 'x', true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.LastByte = c.last;
        window.LastByteRecent = c.recent;
        StartUpload(files.Write("small.txt", "hello"), false);
        const std::string first = Answer("");
        if (c.answered)
            EXPECT_EQ(HeaderOf(first).Name, "small.txt");
        else
            EXPECT_EQ(first, "");
        window.CmAbort();
        Answer("");
        host.ClearCalls();
    }
}

TEST_F(SenderTest, AnAckForNothingSentIsIgnored) {
    const std::string content = Pattern(3000);
    StartUpload(files.Write("data.bin", content), false);
    EXPECT_EQ(Answer(kAck), "") << "no header was sent yet";
    EXPECT_EQ(HeaderOf(Answer("C")).Name, "data.bin") << "the header is still the first block";
    EXPECT_TRUE(IsDataBlock(Answer(kAck + "C"), 1, std::string_view(content).substr(0, 1024)));
}

TEST_F(SenderTest, BlockNumbersWrapFrom255ToZero) {
    const std::string content = Pattern(257 * 1024);
    StartUpload(files.Write("big.bin", content), true);
    std::string block = Answer("C");
    for (int i = 2; i <= 256; ++i)
        block = Answer(kAck);
    EXPECT_TRUE(IsDataBlock(block, 0, std::string_view(content).substr(255 * 1024, 1024)));
    EXPECT_TRUE(IsDataBlock(Answer(kAck), 1, std::string_view(content).substr(256 * 1024)));
    EXPECT_EQ(Answer(kAck), kEot);
}

TEST_F(SenderTest, OtherBytesAndLineErrorsSendNothing) {
    StartUpload(files.Write("small.txt", "abc"), true);
    const std::string ignored = std::string(1, char(Control::CAN)) + "x" + kEot;
    for (char byte : ignored)
        EXPECT_EQ(Answer(std::string(1, byte)), "") << int(byte);
    line.InjectLineError(CE_FRAME);
    line.PeerSend("C");
    host.Advance(TimerInterval::Upload); // one step
    EXPECT_EQ(line.TakeSent(), "") << "a step with a line error reads nothing";
    EXPECT_TRUE(IsDataBlock(Answer(""), 1, "abc")) << "the C waited for the next step";
    EXPECT_TRUE(state.TransferActive) << "a single CAN is not a cancel";
}

TEST_F(SenderTest, AbortIsActedOnAtTheNextStep) {
    StartUpload(files.Write("small.txt", Pattern(5000)), true);
    ASSERT_EQ(Answer("C").size(), kLongBlockLength);
    window.CmAbort();
    bool endedFirst = false;
    host.ScriptMessageBox([&](FakeHost& h) {
        endedFirst = !state.TransferActive && h.TimerSet(TimerId::ReceivePoll);
        return IDOK;
    });
    EXPECT_EQ(Answer(kAck), kAbortSequence) << "the waiting ACK is not acted on";
    ExpectEnded();
    EXPECT_TRUE(endedFirst) << "the message box comes after the end of the transfer";
    ASSERT_EQ(host.CountOf(HostCall::Kind::MessageBox), 1u);
    const HostCall box = host.CallsOf(HostCall::Kind::MessageBox)[0];
    EXPECT_EQ(box.text, "TRANSFER ABORT: stopped by the user");
    EXPECT_EQ(box.caption, "KVTW 1.01");
    EXPECT_EQ(unsigned(box.a), MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(SenderTest, WithoutAPortTheStepWaitsWithItsTimerSet) {
    StartUpload(files.Write("small.txt", "abc"), true);
    window.CmPort();
    ASSERT_LT(state.PortId, 0);
    host.ClearCalls();
    host.Advance(200);
    EXPECT_EQ(host.CountOf(HostCall::Kind::KillTimer), 0u);
    EXPECT_TRUE(host.TimerSet(TimerId::Upload));
    EXPECT_EQ(line.TakeSent(), "");

    window.CmPort();
    ASSERT_GE(state.PortId, 0);
    EXPECT_TRUE(IsDataBlock(Answer("C"), 1, "abc")) << "the upload goes on where it was";
}

// /proc/self/mem is a regular file whose first page (address 0) is never mapped: opening it
// succeeds, its length reads as 0 and the first read fails with EIO, a real read failure.
TEST_F(SenderTest, AFileThatCannotBeReadEndsTheUploadAsAnAbort) {
    const std::string path = "/proc/self/mem";
    BinaryFile probe;
    std::uint8_t byte;
    if (!probe.OpenForReading(path) || probe.Read(&byte, 1) >= 0)
        GTEST_SKIP() << path << " does not fail to read here";
    probe.Close();
    const std::string message = "TRANSFER ABORT: cannot read " + path + ": " + std::strerror(EIO);

    // XMODEM reads block 1 at the first step, before the receiver asks for anything.
    StartUpload(path, true);
    EXPECT_EQ(Answer(""), kAbortSequence);
    ExpectEnded();
    EXPECT_EQ(Messages(), std::vector<std::string>{message});

    // YMODEM measures the file for the header, and reads it after the header's ACK.
    StartUpload(path, false);
    EXPECT_EQ(HeaderOf(Answer("C")).Name, "mem");
    EXPECT_EQ(Answer(kAck), kAbortSequence) << "block 1 is read as soon as the header is taken";
    ExpectEnded();
    EXPECT_EQ(Messages(), std::vector<std::string>{message});
}

TEST_F(SenderTest, AFileThatWillNotOpenStartsNoUpload) {
    for (const std::string& path : {files / "missing.txt", files.Path()}) {
        SCOPED_TRACE(path);
        StartUpload(path, false);
        EXPECT_FALSE(state.TransferActive);
        EXPECT_EQ(Messages(), std::vector<std::string>{path + " will not open."});
        host.Advance(200);
        EXPECT_EQ(line.TakeSent(), "");
        EXPECT_FALSE(host.TimerSet(TimerId::Upload));
        EXPECT_TRUE(host.TimerSet(TimerId::ReceivePoll));
    }
}
} // namespace
