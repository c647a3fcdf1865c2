// The receiver: XMODEM and YMODEM downloads started with the Download command and driven by
// timer 3 in virtual time, the far end played on the in-memory line.
#include "common/MenuIds.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/TransferWindow.h"
#include "transfer/BlockFormat.h"
#include "transfer/DownloadName.h"
#include "transfer/HeaderBlock.h"
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Kind = HostCall::Kind;
namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kAck = "\x06";
const std::string kNak = "\x15";
// Written as two literals because C is a hexadecimal digit: in one literal it would be read as
// part of the escape before it.
const std::string kAckRequest = "\x06"
                                "C";
const std::string kCanCan = "\x18\x18";
const std::string kEot = "\x04";
const std::string kGaveUp = "TRANSFER ABORT: nothing from the sender for 30 seconds";
constexpr unsigned kStepMs = 50;

// A data field whose bytes differ from block to block and include every control byte.
std::string Field(int seed, std::size_t size) {
    std::string bytes(size, '\0');
    // 13 is odd, so i * 13 takes 256 different values before it repeats, and i / 256 then shifts
    // the pattern by one. With seed 1, byte 0 is 37 and byte 256 is 38, so a 1024-byte field does
    // not repeat every 256 bytes and a misplaced piece shows.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char((seed * 37 + i * 13 + i / 256) & 0xFF);
    return bytes;
}

// A block as a sender puts it on the line: start byte, number, complement, the data field
// (padded with zeros), CRC.
std::string Block(std::uint8_t number, std::string_view data,
                  std::uint16_t length = kShortBlockLength) {
    std::uint8_t block[kLongBlockLength] = {};
    block[0] = length == kLongBlockLength ? Control::STX : Control::SOH;
    block[1] = number;
    // The number and this byte add up to 255: block 1 carries 254 and block 0 carries 255. The
    // receiver tests the pair before it trusts the number.
    block[2] = std::uint8_t(255 - number);
    std::memcpy(block + 3, data.data(), std::min<std::size_t>(data.size(), length - 5u));
    StoreBlockCrc(block, length);
    return std::string(reinterpret_cast<const char*>(block), length);
}

// The header block this terminal's sender makes (the empty one for an empty path).
std::string Header(std::string_view path, std::uint64_t length) {
    std::uint8_t block[kShortBlockLength];
    MakeHeaderBlock(block, path, length);
    return std::string(reinterpret_cast<const char*>(block), kShortBlockLength);
}

class ReceiverTest : public TransferWindowTest {
protected:
    // The directory is changed before the window starts, because a name from a YMODEM header is
    // created in the current directory.
    ReceiverTest() {
        fs::current_path(downloads.Path());
        StartWindow();
    }

    void StartYmodem() {
        // No protocol is chosen here: a new window downloads by YMODEM. After a test has chosen
        // XMODEM it has to call CmYmodem first.
        window.CmDownload();
        ASSERT_TRUE(state.TransferActive);
        // Takes the opening request off the line, so that later answers are compared without it.
        ASSERT_EQ(line.TakeSent(), "C");
        host.ClearCalls();
    }
    // Downloads into the file name in the download directory, chosen in the file dialog.
    void StartXmodem(const std::string& name = "x.bin") {
        window.CmXmodem();
        xmodemPath = downloads / name;
        // The dialog is answered while CmDownload runs, so the path is set before that call. It is
        // kept in a member because the tests read the finished file through it.
        host.ScriptFileDialog([this](FakeHost&, std::string& path) {
            path = xmodemPath;
            return true;
        });
        window.CmDownload();
        ASSERT_TRUE(state.TransferActive);
        ASSERT_EQ(line.TakeSent(), "C");
        host.ClearCalls();
    }
    void Send(const std::string& bytes) { line.PeerSend(bytes); }
    // Virtual time: this runs the timer steps due in count times 50 ms and does not wait for real.
    void Steps(int count = 1) { host.Advance(std::uint64_t(count) * kStepMs); }
    // Sends bytes, gives the receiver one step, and returns what it wrote.
    std::string Exchange(const std::string& bytes) {
        Send(bytes);
        Steps();
        return line.TakeSent();
    }
    // The sender's EOT, refused once as a stray byte would be, then sent again as a sender
    // does: what the receiver answered to the repeat.
    std::string EndOfFile() {
        EXPECT_EQ(Exchange(kEot), kNak) << "a first EOT is answered with NAK";
        return Exchange(kEot);
    }
    // The window is back at the terminal: caption, menu, receive poll.
    void ExpectTerminalAgain() { ExpectTransferEnded(TimerId::Download); }

    TempDir downloads;
    // Declared after the download directory and so destroyed before it, while that directory still
    // exists.
    CurrentDirectoryGuard keepDirectory;
    std::string xmodemPath;
};

TEST_F(ReceiverTest, XmodemBlocksAndARepeatedEotMakeTheFile) {
    StartXmodem();
    EXPECT_FALSE(host.TimerSet(TimerId::ReceivePoll));
    EXPECT_EQ(host.WakeHandle(TimerId::Download), MemoryLine::kHandle) << "bytes wake the step";
    const std::string first = Field(1, 128), second = Field(2, 1024), third = Field(3, 128);
    // Mixes short and long blocks in one file: each start byte tells the length of its own block,
    // so the receiver must not settle on the first length it sees.
    Send(Block(1, first) + Block(2, second, kLongBlockLength) + Block(3, third) + kEot);

    Steps();
    EXPECT_EQ(line.TakeSent(), kAck + kAck + kAck + kNak) << "every whole block in one step";
    EXPECT_EQ(host.WakeHandle(TimerId::Download), MemoryLine::kHandle) << "and the next one";
    // The count is of data bytes, 128 + 1024 + 128 = 1280, without the five bytes of framing
    // around each field.
    EXPECT_EQ(host.WindowText(), "Downloading: " + xmodemPath + " (1280)");
    EXPECT_TRUE(state.TransferActive) << "a single EOT does not end the file";
    EXPECT_EQ(Exchange(kEot), kAck);
    EXPECT_EQ(ReadAll(xmodemPath), first + second + third) << "XMODEM keeps whole fields";
    ExpectTerminalAgain();
    EXPECT_EQ(host.WakeHandle(TimerId::Download), -1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ReceiverTest, RepeatedBlockIsAcknowledgedAndNotWrittenAgain) {
    StartXmodem();
    const std::string first = Field(1, 128), second = Field(2, 128), third = Field(3, 128);
    Send(Block(1, first) + Block(2, second) + Block(2, second) + Block(3, third) + kEot);
    Steps();
    // Four ACKs for blocks 1, 2, 2 and 3, and NAK for the first EOT. The repeat needs its ACK too,
    // or a sender that missed the first one would go on sending block 2.
    EXPECT_EQ(line.TakeSent(), std::string(4, '\x06') + kNak);
    EXPECT_EQ(Exchange(kEot), kAck);
    EXPECT_EQ(ReadAll(xmodemPath), first + second + third);
}

// 257 blocks: 1 to 255, then 0 and 1 again, with a repeat of 255 where 0 is expected.
TEST_F(ReceiverTest, BlockNumbersWrapFrom255To0InsideAFile) {
    for (const bool xmodem : {true, false}) {
        SCOPED_TRACE(xmodem ? "XMODEM" : "YMODEM");
        std::string expected, blocks;
        for (int i = 1; i <= 257; ++i) {
            const std::string field = Field(i, 128);
            expected += field;
            // The cast does the wrapping: 256 becomes 0 and 257 becomes 1.
            blocks += Block(std::uint8_t(i), field);
            // Sent just when 0 is expected, so telling a repeat by "expected minus one" has to
            // wrap as well: 0 - 1 must come out as 255.
            if (i == 255) blocks += Block(255, field);
        }
        std::string path;
        if (xmodem) {
            StartXmodem("wrap.x");
            path = xmodemPath;
        } else {
            // The round before chose XMODEM and the window keeps that choice.
            window.CmYmodem();
            StartYmodem();
            EXPECT_EQ(Exchange(Header("wrap.y", expected.size())), kAckRequest);
            path = downloads / "wrap.y";
        }
        Send(blocks);
        Steps();
        // 257 blocks and one repeat, all acknowledged in a single step.
        EXPECT_EQ(line.TakeSent(), std::string(258, '\x06'));
        // The last block was number 257, sent as 1, so 2 is expected next.
        EXPECT_EQ(window.Transfer.BlockNumber, 2);
        EXPECT_EQ(EndOfFile(), xmodem ? kAck : kAckRequest);
        EXPECT_EQ(ReadAll(path), expected);
        EXPECT_TRUE(host.CallsOf(Kind::MessageBeep).empty());
        // A YMODEM batch goes on after a file until an empty header comes; an XMODEM transfer is
        // over with its one file.
        if (!xmodem) {
            EXPECT_EQ(Exchange(Header("", 0)), kAck);
        }
        EXPECT_FALSE(state.TransferActive);
    }
}

struct RejectCase {
    const char* name;
    const char* file;
    // Damages a sound block in place, after its CRC was stored, so the CRC no longer fits changed
    // data.
    void (*spoil)(std::string& block);
};

TEST_F(ReceiverTest, BadBlocksAreRejectedAndTheQueueFlushed) {
    const RejectCase cases[] = {
        {"crc wrong", "crc.bin", [](std::string& b) { b[131] ^= 0x01; }},
        {"data spoilt", "data.bin", [](std::string& b) { b[40] ^= char(0x80); }},
        {"number and complement spoilt", "number.bin",
         [](std::string& b) { b[1] = 3, b[2] = char(252), b[40] ^= 1; }},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartXmodem(c.file);
        std::string bad = Block(1, Field(1, 128));
        c.spoil(bad);
        // What follows the bad block in the queue is flushed with it, and the NAK goes once
        // the line is quiet.
        EXPECT_EQ(Exchange(bad + Block(1, Field(1, 128))), kNak);
        EXPECT_EQ(host.CountOf(Kind::MessageBeep), 1u);
        EXPECT_EQ(line.QueuedCount(), 0u);
        // The expected number stays.
        EXPECT_EQ(Exchange(Block(1, Field(1, 128))), kAck);
        EXPECT_EQ(EndOfFile(), kAck);
        EXPECT_EQ(ReadAll(xmodemPath), Field(1, 128));
    }
}

// A start byte is a block only with the number and its complement behind it: else it is noise,
// or a block whose header was damaged, and the NAK for that comes when a part block's would.
TEST_F(ReceiverTest, AStartByteWithoutTheComplementBehindItIsNoBlock) {
    StartXmodem();
    EXPECT_EQ(Exchange(Block(1, Field(1, 128))), kAck);
    std::string bad = Block(2, Field(2, 128));
    bad[2] ^= 0x10;
    EXPECT_EQ(Exchange(bad), "");
    host.Advance(ReceiverCore::kPartBlockTimeout * TimerInterval::Download);
    EXPECT_EQ(line.TakeSent(), kNak);
    EXPECT_EQ(Exchange("\x01\x02" + Block(2, Field(2, 128))), kAck)
        << "a stray start byte right in front of a block";
    EXPECT_EQ(EndOfFile(), kAck);
    EXPECT_EQ(ReadAll(xmodemPath), Field(1, 128) + Field(2, 128));
}

// A sound block with a number that is neither the one expected nor the last: the sender has
// skipped blocks, and asking again would repeat the wrong one for ever.
TEST_F(ReceiverTest, ASoundBlockOutOfStepEndsTheTransferWithAMessage) {
    StartXmodem();
    EXPECT_EQ(Exchange(Block(1, Field(1, 128))), kAck);
    // Block 3 is sound, so NAK would only bring it again; two CANs tell the sender to stop.
    EXPECT_EQ(Exchange(Block(3, Field(3, 128))), kCanCan);
    ExpectTerminalAgain();
    EXPECT_EQ(Messages(),
              std::vector<std::string>{
                  "TRANSFER ABORT: out of step with the sender (block 3 instead of 2)"});
    EXPECT_EQ(ReadAll(xmodemPath), Field(1, 128)) << "what arrived stays";
}

// After a damaged block the rest of it is still arriving; a 0x04 in that tail is not the end
// of the file, in either protocol.
TEST_F(ReceiverTest, AStray0x04AfterABadBlockDoesNotEndTheFile) {
    for (const bool xmodem : {true, false}) {
        SCOPED_TRACE(xmodem ? "XMODEM" : "YMODEM");
        std::string path;
        if (xmodem) {
            StartXmodem("stray.x");
            path = xmodemPath;
        } else {
            window.CmYmodem();
            StartYmodem();
            EXPECT_EQ(Exchange(Header("stray.y", 3 * 1024)), kAckRequest);
            path = downloads / "stray.y";
        }
        const std::string a = Field(1, 1024), b = Field(2, 1024), c = Field(3, 1024);
        EXPECT_EQ(Exchange(Block(1, a, kLongBlockLength) + Block(2, b, kLongBlockLength)),
                  kAck + kAck);
        std::string damaged = Block(3, c, kLongBlockLength);
        damaged[500] ^= 0x40;
        EXPECT_EQ(Exchange(damaged), kNak);
        EXPECT_EQ(Exchange("\x55\x04\x55"), "") << "neither taken for the end nor refused again";
        EXPECT_TRUE(state.TransferActive);
        EXPECT_EQ(Exchange(Block(3, c, kLongBlockLength)), kAck) << "the block sent again";
        EXPECT_EQ(EndOfFile(), xmodem ? kAck : kAckRequest);
        EXPECT_EQ(ReadAll(path), a + b + c);
        if (!xmodem) {
            EXPECT_EQ(Exchange(Header("", 0)), kAck);
        }
        EXPECT_FALSE(state.TransferActive);
        EXPECT_TRUE(Messages().empty());
        host.ClearCalls();
    }
}

TEST_F(ReceiverTest, YmodemFileIsCutToTheLengthInItsHeader) {
    StartYmodem();
    EXPECT_EQ(host.ProgressText(), "waiting for the sender") << "shown while no header came";
    EXPECT_EQ(Exchange(Header("c:\\dl\\report.txt", 1000)), kAckRequest);
    EXPECT_EQ(host.WindowText(), "Downloading: report.txt");
    const std::string field = Field(7, 1024);
    EXPECT_EQ(Exchange(Block(1, field, kLongBlockLength)), kAck);
    // The caption counts the whole field received, 1024, while the progress stops at the 1000
    // bytes the header announced.
    EXPECT_EQ(host.WindowText(), "Downloading: report.txt (1024)");
    EXPECT_EQ(host.ProgressPercent(), 100) << "the header's length is the whole";
    // Only the first 24 characters are compared, up to the blank behind the total.
    EXPECT_EQ(host.ProgressText()->substr(0, 24), "100% 1000 bytes of 1000 ");
    EXPECT_EQ(EndOfFile(), kAckRequest);
    EXPECT_EQ(ReadAll(downloads / "report.txt"), field.substr(0, 1000));
    EXPECT_TRUE(state.TransferActive) << "waiting for the next header";
    EXPECT_EQ(host.WindowText(), "Downloading: report.txt (1024)") << "kept until the next";

    EXPECT_EQ(Exchange(Header("", 0)), kAck);
    ExpectTerminalAgain();
    EXPECT_FALSE(host.ProgressText()) << "the progress goes with the transfer";
    EXPECT_TRUE(Messages().empty());
}

// Header fields as the receiver reads them, each followed by one 1024-byte block and EOT.
struct HeaderCase {
    const char* name;
    // Holds a zero byte between name and length, so it has to be a std::string made from an s
    // literal; a plain C string would end at the name.
    std::string field; // the header's data field
    std::uint16_t headerLength;
    // A name is shortened to eight characters before the extension, so 124 times c and ".txt"
    // arrive as cccccccc.txt.
    const char* file;     // the name it is created under
    std::size_t fileSize; // of the 1024 bytes sent
};

TEST_F(ReceiverTest, HeaderLengthDecidesWhereTheFileEnds) {
    // The literals are split behind \0 because digits that follow would be read as part of the
    // octal escape. In the row past 32 bits, 4294967297 is 2^32 + 1: cut down to 32 bits it would
    // be 1 and leave a file of one byte, where all 1024 are expected.
    const HeaderCase cases[] = {
        {"length in a long header block",
         "a.txt\0"s
         "1000",
         kLongBlockLength, "a.txt", 1000},
        {"empty length field keeps every byte", "b.txt\0"s, kShortBlockLength, "b.txt", 1024},
        {"name to the end of the field, no length", std::string(124, 'c') + ".txt",
         kShortBlockLength, "cccccccc.txt", 1024},
        {"length 0 gives an empty file",
         "d.txt\0"s
         "0",
         kShortBlockLength, "d.txt", 0},
        {"more announced than arrives",
         "e.txt\0"s
         "5000",
         kShortBlockLength, "e.txt", 1024},
        {"length ends at a blank",
         "f.txt\0"s
         "123 456",
         kShortBlockLength, "f.txt", 123},
        {"a blank is part of the name",
         "g h.txt\0"s
         "77",
         kShortBlockLength, "g h.txt", 77},
        {"the fields behind the length are not read",
         "h.txt\0"s
         "100 14757172131 100644 0 1 100",
         kShortBlockLength, "h.txt", 100},
        {"a length that is no number keeps every byte",
         "i.txt\0"s
         "x100",
         kShortBlockLength, "i.txt", 1024},
        {"a length past 32 bits keeps every byte",
         "j.txt\0"s
         "4294967297",
         kShortBlockLength, "j.txt", 1024},
        {"control bytes in the name become underscores",
         "\x1b[2Jk.txt\0"s
         "10",
         kShortBlockLength, "_[2Jk.txt", 10},
    };
    // One batch runs through every row: after each file the receiver waits for a header again, and
    // nothing ends the batch.
    StartYmodem();
    int seed = 0;
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A header is block 0. The data behind it starts at 1 for every file, so the expected
        // number has to go back each time.
        EXPECT_EQ(Exchange(Block(0, c.field, c.headerLength)), kAckRequest);
        EXPECT_EQ(host.WindowText(), "Downloading: "s + c.file);
        // A new seed for each row, so data left over from an earlier file would not pass for this
        // one's.
        const std::string field = Field(++seed, 1024);
        EXPECT_EQ(Exchange(Block(1, field, kLongBlockLength)), kAck);
        EXPECT_EQ(EndOfFile(), kAckRequest);
        EXPECT_EQ(ReadAll(downloads / c.file), field.substr(0, c.fileSize));
    }
    EXPECT_TRUE(state.TransferActive);
}

// An EOT counts only alone on a quiet line: one with the next header right behind it is noise,
// and the header, which only the answer to the EOT asks for, is not the block expected.
TEST_F(ReceiverTest, EachFilesEotIsTakenAloneThenTheNextHeader) {
    StartYmodem();
    EXPECT_EQ(Exchange(Header("one.txt", 3)), kAckRequest);
    EXPECT_EQ(Exchange(Block(1, "abc")), kAck);
    EXPECT_EQ(Exchange(kEot), kNak);
    EXPECT_EQ(Exchange(kEot), kAckRequest);
    EXPECT_EQ(Exchange(Header("two.txt", 2)), kAckRequest);
    EXPECT_EQ(host.WindowText(), "Downloading: two.txt");
    EXPECT_EQ(Exchange(Block(1, "de")), kAck);
    EXPECT_EQ(EndOfFile(), kAckRequest);
    EXPECT_EQ(Exchange(Header("", 0)), kAck);
    EXPECT_EQ(ReadAll(downloads / "one.txt"), "abc");
    EXPECT_EQ(ReadAll(downloads / "two.txt"), "de");
    ExpectTerminalAgain();
    // The caption says what arrived, long enough to be read, then goes.
    const std::string said = host.WindowText();
    EXPECT_EQ(said.substr(0, said.find(" in ")),
              "KVTW 1.01 - Received 2 files (one.txt, two.txt), 5 bytes");
    EXPECT_EQ(window.Transfers.ResultText(), said.substr(std::string("KVTW 1.01 - ").size()));
    host.Advance(TransferControl::kResultShownMs - 100);
    window.Transfers.WatchResult();
    EXPECT_EQ(host.WindowText(), said);
    host.Advance(100);
    window.Transfers.WatchResult();
    EXPECT_EQ(host.WindowText(), "KVTW 1.01");
}

TEST_F(ReceiverTest, EmptyHeaderEndsTheBatchWithOneAck) {
    StartYmodem();
    EXPECT_EQ(Exchange(Header("", 0)), kAck);
    ExpectTerminalAgain();
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(fs::is_empty(downloads.Path()));
}

TEST_F(ReceiverTest, ReceivedNamesLoseTheirDirectory) {
    StartYmodem();
    // The length 11 is given because the text holds a zero byte: 9 characters of path, the zero
    // and the digit.
    EXPECT_EQ(Exchange(Block(0, std::string("dir/a.txt\0"
                                            "5",
                                            11))),
              kAckRequest);
    EXPECT_EQ(Exchange(Block(1, "hello")), kAck);
    EXPECT_EQ(EndOfFile(), kAckRequest);
    EXPECT_EQ(ReadAll(downloads / "a.txt"), "hello");
    EXPECT_FALSE(fs::exists(downloads / "dir"));

    // A path far longer than any name still reduces to its file name.
    const std::string deep = "../../" + std::string(200, 'x') + "/up.txt";
    EXPECT_EQ(Exchange(Block(0,
                             deep + std::string("\0"
                                                "2",
                                                2),
                             kLongBlockLength)),
              kAckRequest);
    EXPECT_EQ(Exchange(Block(1, "ok")), kAck);
    EXPECT_EQ(EndOfFile(), kAckRequest);
    EXPECT_EQ(ReadAll(downloads / "up.txt"), "ok");
}

// What takes the name a header gives stays as it was; the file arrives under the first free
// numbered name, which the caption shows.
TEST_F(ReceiverTest, ANameAlreadyTakenIsNeverReplacedButNumbered) {
    // Holds what the links point to. Writing through a link would change target.txt or make
    // nowhere.txt, and both are checked after every round.
    TempDir outside;
    outside.Write("target.txt", "kept");
    // Open only in the round with the pipe; -1 tells the other rounds that there is nothing to
    // read or close.
    int reader = -1;
    const struct {
        const char* what;
        // Each of these must leave taken.1.txt free. Following the link to /dev/full would show as
        // a failed write, since that device answers every write with ENOSPC.
        std::function<void()> take; // takes "taken.txt" in the download directory
    } cases[] = {
        {"a file", [&] { downloads.Write("taken.txt", "old contents"); }},
        {"a directory", [&] { fs::create_directory(downloads / "taken.txt"); }},
        {"a link to a file outside",
         [&] { fs::create_symlink(outside / "target.txt", downloads / "taken.txt"); }},
        {"a link to nothing outside",
         [&] { fs::create_symlink(outside / "nowhere.txt", downloads / "taken.txt"); }},
        {"a link to a device", [&] { fs::create_symlink("/dev/full", downloads / "taken.txt"); }},
        {"a pipe with a reader",
         [&] {
             ASSERT_EQ(mkfifo((downloads / "taken.txt").c_str(), 0600), 0);
             // O_NONBLOCK lets the open return although no writer is there. With a reader in
             // place, opening the pipe for writing would succeed too, so a receiver that used it
             // would not be stopped by the open and the read below can tell.
             reader = open((downloads / "taken.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             ASSERT_GE(reader, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the last round's taken.1.txt as well, or this round's file would be numbered 2.
        for (const auto& entry : fs::directory_iterator(downloads.Path()))
            fs::remove_all(entry.path());
        c.take();
        // Noted without following links, so that the check at the end would notice a link replaced
        // by a plain file.
        const fs::file_type taken = fs::symlink_status(downloads / "taken.txt").type();

        StartYmodem();
        EXPECT_EQ(Exchange(Header("taken.txt", 5)), kAckRequest);
        EXPECT_EQ(host.WindowText(), "Downloading: taken.1.txt");
        EXPECT_EQ(Exchange(Block(1, "hello")), kAck);
        // The caption counts the padded field, 128 bytes; the file is cut to 5 only at its end.
        EXPECT_EQ(host.WindowText(), "Downloading: taken.1.txt (128)");
        EXPECT_EQ(EndOfFile(), kAckRequest);
        EXPECT_EQ(Exchange(Header("", 0)), kAck);
        ExpectTerminalAgain();
        EXPECT_TRUE(Messages().empty());

        EXPECT_EQ(ReadAll(downloads / "taken.1.txt"), "hello");
        EXPECT_EQ(fs::symlink_status(downloads / "taken.txt").type(), taken);
        if (taken == fs::file_type::regular) {
            EXPECT_EQ(ReadAll(downloads / "taken.txt"), "old contents");
        }
        EXPECT_EQ(ReadAll(outside / "target.txt"), "kept");
        EXPECT_FALSE(fs::exists(outside / "nowhere.txt"));
        if (reader >= 0) {
            char byte;
            // End of file: no writer has it open and nothing is in it.
            EXPECT_EQ(read(reader, &byte, 1), 0) << "the pipe was written to";
            close(reader);
            reader = -1;
        }
    }
}

TEST_F(ReceiverTest, LongNamesThatShortenAlikeAllArrive) {
    StartYmodem();
    const char* const names[] = {"longfilename1.txt", "longfilename2.txt", "longfilename3.txt"};
    // All three names are cut to longfile.txt. The first download takes that name, so the other
    // two are numbered, and none overwrites the one before.
    const char* const created[] = {"longfile.txt", "longfile.1.txt", "longfile.2.txt"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(Exchange(Header(names[i], 4)), kAckRequest);
        EXPECT_EQ(host.WindowText(), "Downloading: "s + created[i]);
        // "abc" and one digit make the 4 bytes the header announced, different in each file.
        EXPECT_EQ(Exchange(Block(1, "abc" + std::to_string(i))), kAck);
        EXPECT_EQ(EndOfFile(), kAckRequest);
    }
    EXPECT_EQ(Exchange(Header("", 0)), kAck);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadAll(downloads / created[i]), "abc" + std::to_string(i)) << created[i];
}

// A header naming the directory itself or its parent: a taken name, numbered, and the batch
// goes on.
TEST_F(ReceiverTest, HeadersNamingTheDirectoryOrItsParentGetNumberedNames) {
    StartYmodem();
    const struct {
        const char* name;
        const char* created;
    } cases[] = {{".", "..1"}, {"..", "..1."}, {"b.txt", "b.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Exchange(Header(c.name, 2)), kAckRequest);
        EXPECT_EQ(host.WindowText(), "Downloading: "s + c.created);
        EXPECT_EQ(Exchange(Block(1, "ok")), kAck);
        EXPECT_EQ(EndOfFile(), kAckRequest);
        EXPECT_EQ(ReadAll(downloads / c.created), "ok");
    }
    EXPECT_EQ(Exchange(Header("", 0)), kAck);
    ExpectTerminalAgain();
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ReceiverTest, HeaderNamingAFileThatCannotBeCreatedEndsTheTransfer) {
    const struct {
        const char* what;
        const char* name; // in the header
        int taken;        // how many of name, name.1, ... are there already
    } cases[] = {
        {"every numbered name taken", "full.txt", 1 + 999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 0; n < c.taken; ++n)
            downloads.Write(n == 0 ? c.name : NumberedName(c.name, n), "there");
        const auto before = std::distance(fs::directory_iterator(downloads.Path()), {});

        host.ClearCalls();
        StartYmodem();
        EXPECT_EQ(Exchange(Header(c.name, 10)), kCanCan);
        ExpectTerminalAgain();
        const std::vector<HostCall> boxes = host.CallsOf(Kind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.name + " will not open."s);
        EXPECT_EQ(boxes[0].caption, "KVTW 1.01");
        EXPECT_EQ(boxes[0].a, int(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(std::distance(fs::directory_iterator(downloads.Path()), {}), before);
        if (c.taken > 0) {
            EXPECT_EQ(ReadAll(downloads / c.name), "there");
        }
    }
}

TEST_F(ReceiverTest, SilenceWaitingForAHeaderRepeatsTheRequestThenGivesUp) {
    StartYmodem();
    // 1950 ms, one step short of the first repeat.
    host.Advance(2000 - kStepMs);
    EXPECT_EQ(line.TakeSent(), "");
    Steps();
    EXPECT_EQ(line.TakeSent(), "C") << "asked again every 2 s";
    EXPECT_EQ(host.CountOf(Kind::MessageBeep), 1u);
    host.Advance(2000);
    EXPECT_EQ(line.TakeSent(), "C");
    EXPECT_EQ(host.CountOf(Kind::MessageBeep), 2u);
    // 4000 ms have passed, and this goes on to 29950. The requests fall at 6, 8 and so on up to 28
    // seconds, which makes 12; the next step reaches 30 seconds and gives up.
    host.Advance(26000 - kStepMs);
    EXPECT_EQ(line.TakeSent(), std::string(12, 'C'));
    EXPECT_TRUE(state.TransferActive);
    Steps();
    EXPECT_EQ(line.TakeSent(), kCanCan);
    EXPECT_EQ(Messages(), std::vector<std::string>{kGaveUp});
    ExpectTerminalAgain();
}

TEST_F(ReceiverTest, SilenceInsideAFileAsksAgainDropsThePartBlockAndKeepsThePartFile) {
    StartXmodem();
    EXPECT_EQ(Exchange(Block(1, Field(1, 128))), kAck);
    Send(Block(2, Field(2, 128)).substr(0, 60)); // half a block, then the sender falls silent
    Steps();
    // 250 ms, one step short of the limit inside a block, which is far shorter than the 2 seconds
    // allowed between blocks.
    host.Advance(300 - kStepMs);
    EXPECT_EQ(line.TakeSent(), "");
    Steps();
    EXPECT_EQ(line.TakeSent(), kNak) << "a block that stops part way is asked for after 300 ms";
    EXPECT_EQ(host.CountOf(Kind::MessageBeep), 1u);
    // The part block was dropped: the block sent again whole is taken as it is.
    EXPECT_EQ(Exchange(Block(2, Field(2, 128))), kAck);

    // The time of silence starts again with the block just taken. Requests at 2, 4 and so on up to
    // 28 seconds make 14, and the 1000 ms below complete the 30.
    host.Advance(29000);
    EXPECT_EQ(line.TakeSent(), std::string(14, '\x15')) << "between blocks, every 2 s";
    host.Advance(1000);
    EXPECT_EQ(line.TakeSent(), kCanCan);
    EXPECT_EQ(Messages(), std::vector<std::string>{kGaveUp});
    ExpectTerminalAgain();
    EXPECT_EQ(ReadAll(xmodemPath), Field(1, 128) + Field(2, 128));
}

TEST_F(ReceiverTest, NothingReadableCountsAsIdle) {
    struct Case {
        const char* name;
        // Makes the next look at the line fail. It is called after the block is queued, so the
        // step has bytes waiting that it must leave alone.
        void (*spoil)(MemoryLine& line);
    };
    const Case cases[] = {
        {"line error", [](MemoryLine& l) { l.InjectLineError(CE_FRAME); }},
        {"read error", [](MemoryLine& l) { l.ScriptReadError(-1); }},
    };
    StartXmodem();
    std::uint8_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        Send(Block(number, Field(number, 128)));
        c.spoil(line);
        host.Advance(TimerInterval::Download); // one step
        EXPECT_EQ(line.TakeSent(), "") << "nothing taken from the line this step";
        host.Advance(TimerInterval::Download);
        EXPECT_EQ(line.TakeSent(), kAck) << "the block was still there, whole";
    }
    // A line error in every step for 30 s is silence: the transfer gives up.
    for (unsigned ms = 0; ms < 30000; ms += TimerInterval::Download) {
        line.InjectLineError(CE_OVERRUN);
        // Bytes keep arriving, but none can be read. Waiting bytes alone must not count as a sign
        // of life, or this transfer would never end.
        Send("x");
        host.Advance(TimerInterval::Download);
    }
    EXPECT_EQ(Messages(), std::vector<std::string>{kGaveUp});
}

TEST_F(ReceiverTest, UserAbortIsActedOnAtTheNextStep) {
    StartXmodem();
    EXPECT_EQ(Exchange(Block(1, Field(1, 128))), kAck);
    const std::string block = Block(2, Field(2, 128));
    // 100 of the block's 133 bytes are already collected when the user aborts.
    EXPECT_EQ(Exchange(block.substr(0, 100)), "");
    window.CmAbort();
    // The rest would complete block 2, and block 3 follows it. The request to abort is looked at
    // first, so neither block is written or acknowledged.
    EXPECT_EQ(Exchange(block.substr(100) + Block(3, Field(3, 128))), kCanCan)
        << "what arrived is not taken";
    EXPECT_EQ(line.QueuedCount(), 0u) << "what came is flushed";
    EXPECT_EQ(Messages(), std::vector<std::string>{"TRANSFER ABORT: stopped by the user"});
    ExpectTerminalAgain();
    EXPECT_EQ(ReadAll(xmodemPath), Field(1, 128)) << "the partial file stays";

    // On a silent line, and with the port closed, it takes one step too.
    host.ClearCalls();
    StartXmodem("closed.bin");
    // Closes the port. Steps normally do nothing then, so the abort has to be looked at before the
    // port is.
    window.CmPort();
    window.CmAbort();
    Steps();
    ExpectTerminalAgain();
    EXPECT_EQ(Messages(), std::vector<std::string>{"TRANSFER ABORT: stopped by the user"});
}

TEST_F(ReceiverTest, TheSenderCancellingEndsTheDownload) {
    StartXmodem();
    EXPECT_EQ(Exchange(Block(1, Field(1, 128))), kAck);
    EXPECT_EQ(Exchange("\x18"), "") << "one CAN may be line noise";
    // The second CAN comes a step later, so the first must be remembered between steps.
    EXPECT_EQ(Exchange("\x18"), kCanCan);
    EXPECT_EQ(Messages(), std::vector<std::string>{"TRANSFER ABORT: the sender cancelled"});
    ExpectTerminalAgain();
    EXPECT_EQ(ReadAll(xmodemPath), Field(1, 128));
}

TEST_F(ReceiverTest, BytesBetweenBlocksAreDropped) {
    StartXmodem();
    // One CAN among other bytes must not cancel: the blank behind it breaks the run. The receiver
    // passes over everything up to the start byte of the block.
    EXPECT_EQ(Exchange("login: \x18 " + Block(1, Field(1, 128))), kAck);
    EXPECT_EQ(Exchange("\r\n" + Block(2, Field(2, 128)) + "junk" + kEot), kAck + kNak);
    EXPECT_EQ(Exchange(kEot), kAck);
    EXPECT_EQ(ReadAll(xmodemPath), Field(1, 128) + Field(2, 128));
    EXPECT_TRUE(host.CallsOf(Kind::MessageBeep).empty());
}

TEST_F(ReceiverTest, BlockArrivingInPiecesIsCollectedOverSteps) {
    StartXmodem();
    const std::string block = Block(1, Field(1, 1024), kLongBlockLength);
    // The pieces are cut at the awkward places: the start byte alone, then number and complement,
    // then 700 bytes of data. The last 326 of the 1029 bytes bring the rest of the data and the
    // CRC.
    EXPECT_EQ(Exchange(block.substr(0, 1)), "") << "the start byte alone";
    EXPECT_EQ(Exchange(block.substr(1, 2)), "");
    EXPECT_EQ(Exchange(block.substr(3, 700)), "");
    EXPECT_EQ(Exchange(block.substr(703)), kAck);
    EXPECT_EQ(EndOfFile(), kAck);
    EXPECT_EQ(ReadAll(xmodemPath), Field(1, 1024));
}

TEST_F(ReceiverTest, WithNoPortOpenTheStepDoesNothing) {
    StartXmodem();
    window.CmPort(); // closes the port
    ASSERT_LT(state.PortId, 0);
    // The count of line status calls shows whether a step touched the line at all.
    const int before = line.Calls().getCommError;
    // Twice the time after which silence would end a transfer.
    host.Advance(60000);
    EXPECT_EQ(line.Calls().getCommError, before);
    EXPECT_TRUE(state.TransferActive) << "no give-up while the port is closed";
    EXPECT_TRUE(host.TimerSet(TimerId::Download));
    EXPECT_TRUE(Messages().empty());

    window.CmPort(); // open again: the transfer goes on where it was
    EXPECT_EQ(Exchange(Block(1, Field(1, 128))), kAck);
}

TEST_F(ReceiverTest, ALoneEotWithNoFileOpenIsRefusedAndItsRepeatAsksForTheHeader) {
    StartYmodem();
    // With no file open there is nothing to close, but the first EOT is treated as it is inside a
    // file.
    EXPECT_EQ(Exchange(kEot), kNak) << "a lone 0x04 is never acknowledged";
    EXPECT_EQ(Exchange(Header("f.txt", 2)), kAckRequest) << "the header still comes";
    EXPECT_EQ(Exchange(Block(1, "hi")), kAck);
    EXPECT_EQ(EndOfFile(), kAckRequest);
    EXPECT_TRUE(state.TransferActive);

    // The answer to the file's EOT was lost and the EOT comes again: refused once, then the
    // header is asked for again, and the file is not touched.
    EXPECT_EQ(EndOfFile(), kAckRequest);
    EXPECT_EQ(ReadAll(downloads / "f.txt"), "hi");
    EXPECT_EQ(Exchange(Header("", 0)), kAck);
    EXPECT_TRUE(Messages().empty());
}

// Files this process writes may grow to bytes and no further while it lasts; a write past that
// fails with EFBIG, as a full disk's fails with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Without this, going past the limit would raise SIGXFSZ, whose default action ends the
        // process.
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead
        rlimit limit = saved_;
        // Lowers the soft limit only. The hard limit stays, so the destructor can raise the soft
        // one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back first and the signal handler second, so there is no moment when the
        // low limit is in force with the default action.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    // A copy would put the limit back a second time, at the end of its own life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = SIG_DFL;
};

// A write that fails ends the transfer with the system's reason, and the next download works.
TEST_F(ReceiverTest, AFailedWriteEndsTheTransferAndTheProgramGoesOn) {
    StartYmodem();
    EXPECT_EQ(Exchange(Header("full.bin", 128)), kAckRequest);
    {
        // 100 is less than the 128 bytes of the block, so the write stops part way. The limit
        // holds for the whole process, so the scope ends before anything else is written.
        const FileSizeLimit limit(100);
        // The block is acknowledged before it is written, so its ACK is already out when the write
        // fails and the CANs follow it.
        EXPECT_EQ(Exchange(Block(1, Field(1, 128))), kAck + kCanCan);
    }
    ExpectTerminalAgain();
    EXPECT_EQ(Messages(), std::vector<std::string>{"TRANSFER ABORT: cannot write full.bin: "s +
                                                   std::strerror(EFBIG)});
    EXPECT_EQ(ReadAll(downloads / "full.bin"), Field(1, 128).substr(0, 100)) << "what was written";

    // The terminal works again, and so does the next download.
    Steps();
    StartYmodem();
    EXPECT_EQ(Exchange(Header("next.bin", 2)), kAckRequest);
    EXPECT_EQ(Exchange(Block(1, "ok")), kAck);
    EXPECT_EQ(EndOfFile(), kAckRequest);
    EXPECT_EQ(ReadAll(downloads / "next.bin"), "ok");
}
} // namespace
