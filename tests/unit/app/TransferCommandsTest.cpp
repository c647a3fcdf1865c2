// The File Transfer menu's commands: starting a download or an upload, the protocol choice,
// Abort, and the way back to the terminal.
#include "app/MenuResource.h"
#include "app/TermWindow.h"
#include "platform/FileSystem.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/MainWindowTest.h"
#include "support/Watchdog.h"
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Kind = HostCall::Kind;

// Drives the main window through its menu commands and checks what each one leaves behind: the
// state flags, the bytes sent to the line, the timers, the caption and the file on disk. The
// constructor starts the window in a temporary directory and then empties the call log and the
// sent bytes, so a test sees its own effects alone. File dialogs and message boxes are scripted
// before the command that opens them. Time moves when a test calls host.Advance, so polls and
// transfer steps run at known points. TakeSent empties what it returns, which makes each later
// check start from nothing.
class TransferCommandsTest : public MainWindowTest {
protected:
    TransferCommandsTest() {
        records.Settings.Comm.Port1 = 1;
        std::filesystem::current_path(work.Path());
        StartWindow();
        host.ClearCalls();
        line.TakeSent();
    }
    // A file dialog that ends with OK on path, checking that ModalActive is set meanwhile.
    void ChooseInDialog(const std::string& path) {
        // The path is captured by value because the script runs later, inside the command, when a
        // temporary passed by the caller is already gone.
        host.ScriptFileDialog([this, path](FakeHost&, std::string& chosen) {
            modalDuringDialog = state.ModalActive;
            chosen = path;
            return true;
        });
    }
    // MenuEnabled gives an optional, and an empty one does not equal false. An item that was never
    // enabled or grayed, as Abort is below, therefore does not count as grayed.
    bool Grayed(unsigned id) { return host.MenuEnabled(id) == false; }

    // Members are built before the constructor body runs, so work and keep both exist before the
    // current directory is changed. Being declared first, work is destroyed after keep; swapping
    // the two would remove the directory before the guard ends.
    TempDir work;
    CurrentDirectoryGuard keep;
    bool modalDuringDialog = false;
};

TEST_F(TransferCommandsTest, ProtocolChoiceMovesTheCheckMark) {
    EXPECT_FALSE(state.ProtocolXmodem) << "YMODEM at start";
    // Each choice is checked on both menu items, since setting the new mark without clearing the
    // old one would leave two protocols marked.
    window.WMCommand(MenuId::Xmodem);
    EXPECT_TRUE(state.ProtocolXmodem);
    EXPECT_EQ(host.MenuChecked(MenuId::Xmodem), true);
    EXPECT_EQ(host.MenuChecked(MenuId::Ymodem), false);
    window.WMCommand(MenuId::Ymodem);
    EXPECT_FALSE(state.ProtocolXmodem);
    EXPECT_EQ(host.MenuChecked(MenuId::Xmodem), false);
    EXPECT_EQ(host.MenuChecked(MenuId::Ymodem), true);
}

TEST_F(TransferCommandsTest, ZmodemIsTheThirdChoice) {
    window.WMCommand(MenuId::Zmodem);
    EXPECT_TRUE(state.ProtocolZmodem);
    EXPECT_EQ(host.MenuChecked(MenuId::Zmodem), true);
    EXPECT_EQ(host.MenuChecked(MenuId::Ymodem), false);
    // ZMODEM has a flag of its own beside ProtocolXmodem, so choosing another protocol has to
    // clear it as well as set its own.
    window.WMCommand(MenuId::Xmodem);
    EXPECT_FALSE(state.ProtocolZmodem);
    EXPECT_EQ(host.MenuChecked(MenuId::Zmodem), false);
}

// The host's sz. At first its start shows as text and the caption offers the download, which
// Download takes with ZMODEM whatever protocol is chosen. With "Start ZMODEM by Itself" its
// first frame starts the download (ZRINIT goes back), the text before it shown; Abort cancels
// the sender with ZMODEM's eight CANs. Never: only the text.
TEST_F(TransferCommandsTest, AHostsSzIsOfferedOrStartsAZmodemDownload) {
    // The literal is split after \x18 because a hex escape takes in all hex digits that follow.
    // Written in one piece, the B and the zeros would become part of the escape. The expected
    // "B01" below is split for the same reason.
    const std::string start = "**\x18"
                              "B00000000000000\r\x8a\x11";
    line.PeerSend("sending\r\n" + start);
    host.Advance(ReceivePoller::kPollIntervalMs);
    EXPECT_FALSE(state.TransferActive);
    // The line feed after "sending" puts the start on row 1. The two asterisks and the \x18 take
    // columns 0 to 2, so the B lands in column 3.
    EXPECT_EQ(window.ScreenChars[1][3], 'B') << "shown as ever";
    EXPECT_NE(host.WindowText().find("offers a ZMODEM download"), std::string::npos);
    EXPECT_EQ(line.TakeSent(), "") << "nothing goes to the host unless taken";
    // No protocol was chosen in this test, so YMODEM is still set, and a YMODEM download would
    // send "C". The B01 frame shows that the host's offer decided instead.
    window.WMCommand(MenuId::Download);
    ASSERT_TRUE(state.TransferActive);
    EXPECT_EQ(line.TakeSent().substr(0, 6), "**\x18"
                                            "B01")
        << "ZRINIT";
    window.WMCommand(MenuId::Abort);
    // The cancel is looked for after the clock has moved 50 ms, which gives the running transfer a
    // step in which to act on Abort.
    host.Advance(50);
    EXPECT_FALSE(state.TransferActive);
    EXPECT_NE(line.TakeSent().find(std::string(8, '\x18')), std::string::npos);

    window.WMCommand(MenuId::ZmodemAutoStart);
    EXPECT_EQ(records.Settings.Terminal.ZmodemStarts, TerminalOptions::ZmodemStart::Auto);
    EXPECT_EQ(host.MenuChecked(MenuId::ZmodemAutoStart), true);
    // Clearing the screen brings the text back to row 0, so "again" starts at row 0, column 0, and
    // row 1 stays blank unless the start frame is wrongly shown there.
    window.WMCommand(MenuId::ClearScreen);
    line.PeerSend("again\r\n" + start);
    host.Advance(ReceivePoller::kPollIntervalMs);
    ASSERT_TRUE(state.TransferActive) << "started by itself";
    EXPECT_EQ(window.ScreenChars[0][0], 'a');
    EXPECT_EQ(window.ScreenChars[1][0], ' ') << "the start is the transfer's";
    window.WMCommand(MenuId::Abort);
    host.Advance(50);
    // Drops the second transfer's bytes, the CANs among them, so that the last check for an empty
    // line speaks of the Never case alone.
    line.TakeSent();

    // The setting is written straight into the record with no menu command, so the test relies on
    // the record being consulted when the bytes arrive. With Auto still in force a transfer would
    // start here.
    records.Settings.Terminal.ZmodemStarts = TerminalOptions::ZmodemStart::Never;
    host.ClearCalls();
    line.PeerSend(start);
    host.Advance(ReceivePoller::kPollIntervalMs);
    EXPECT_FALSE(state.TransferActive);
    EXPECT_EQ(host.WindowText().find("ZMODEM"), std::string::npos);
    EXPECT_EQ(line.TakeSent(), "");
}

TEST_F(TransferCommandsTest, YmodemDownloadStartsAtOnceWithoutADialog) {
    state.AbortRequested = true; // an Abort given while nothing ran
    window.WMCommand(MenuId::Download);
    EXPECT_EQ(host.CountOf(Kind::FileDialog), 0u);
    EXPECT_EQ(line.TakeSent(), "C");
    EXPECT_TRUE(state.TransferActive);
    EXPECT_FALSE(state.AbortRequested) << "a new transfer clears the flag";
    // Timer 1 stops for the length of the transfer and timer 3 takes over at the download
    // interval. EndTransfer has to set timer 1 again at 50 ms, which the end of this test checks.
    EXPECT_FALSE(host.TimerSet(1));
    EXPECT_EQ(host.TimerInterval(3), TimerInterval::Download);
    EXPECT_TRUE(Grayed(MenuId::Download));
    EXPECT_TRUE(Grayed(MenuId::Upload));
    EXPECT_EQ(host.MenuEnabled(MenuId::Abort), std::nullopt) << "Abort is never grayed";
    EXPECT_EQ(host.CountOf(Kind::SetWindowText), 0u) << "the caption waits for the header";
    EXPECT_TRUE(window.Transfer.HeaderPending);
    // YMODEM's header travels as block 0, so the receiver expects that number first. An XMODEM
    // download has no header and expects block 1 from the start.
    EXPECT_EQ(window.Transfer.BlockNumber, 0);

    // Typing sends nothing while a transfer runs.
    window.WMChar('x');
    EXPECT_EQ(line.TakeSent(), "");

    window.EndTransfer();
    EXPECT_FALSE(state.TransferActive);
    EXPECT_EQ(host.WindowText(), "KVTW 1.01");
    EXPECT_EQ(host.MenuEnabled(MenuId::Download), true);
    EXPECT_EQ(host.MenuEnabled(MenuId::Upload), true);
    EXPECT_EQ(host.TimerInterval(1), 50u);
}

TEST_F(TransferCommandsTest, DownloadDoesNothingWithoutAPortOrWhileDialing) {
    // Two refusals are tried in a row, first while dialing and then with the port closed, and
    // checked together at the end. A start in either case would leave its "C" among the sent
    // bytes.
    state.Dialing = true;
    window.WMCommand(MenuId::Download);
    state.Dialing = false;
    window.CmPort(); // closes it
    // XMODEM is chosen for the second try because its download asks for a file name. The missing
    // dialog then shows that the port is checked before the user is asked anything.
    window.WMCommand(MenuId::Xmodem);
    window.WMCommand(MenuId::Download);
    EXPECT_FALSE(state.TransferActive);
    EXPECT_EQ(host.CountOf(Kind::FileDialog), 0u);
    EXPECT_EQ(line.TakeSent(), "");
}

// An XMODEM sender gives no file name, so the user picks one and the caption can show it at once.
// The order matters: choose, ask about replacing, and only then empty the file, so that a No loses
// nothing.
TEST_F(TransferCommandsTest, XmodemDownloadCreatesTheChosenFileEmpty) {
    std::filesystem::create_directory(work / "in");
    const std::string target = work.Write("in/old.bin", "old contents");
    window.WMCommand(MenuId::Xmodem);
    host.ScriptFileDialog([&](FakeHost&, std::string& path) {
        modalDuringDialog = state.ModalActive;
        EXPECT_EQ(path, "*.*");
        SetCurrentDirectory((work / "in").c_str()); // the user browsed there
        path = target;
        return true;
    });
    bool modalDuringBox = false;
    // Reading the file inside the box's script catches an open that truncates too early; after the
    // command has returned, a file emptied before the answer would look the same as one emptied
    // after it.
    host.ScriptMessageBox([&](FakeHost&) {
        modalDuringBox = state.ModalActive;
        EXPECT_EQ(ReadAll(target), "old contents") << "untouched while the question is open";
        return IDYES;
    });
    window.WMCommand(MenuId::Download);
    EXPECT_TRUE(modalDuringDialog);
    EXPECT_TRUE(modalDuringBox);
    EXPECT_FALSE(state.ModalActive);
    ASSERT_EQ(host.CountOf(Kind::FileDialog), 1u);
    EXPECT_EQ(host.CallsOf(Kind::FileDialog)[0].caption, "Download File");
    const std::vector<HostCall> boxes = host.CallsOf(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, target + " exists. Replace it?");
    EXPECT_EQ(boxes[0].caption, "KVTW 1.01");
    EXPECT_EQ(unsigned(boxes[0].a), MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(std::filesystem::file_size(target), 0u) << "an existing file is emptied after Yes";
    EXPECT_EQ(host.WindowText(), "Downloading: " + target);
    // The expected path goes through canonical because the temporary directory may be reached
    // through a link, while the system reports the current directory with links resolved.
    EXPECT_EQ(GetCurrentDirectory(), std::filesystem::canonical(work / "in").string())
        << "after OK the current directory stays where the dialog left it";
    EXPECT_EQ(window.Transfer.BlockNumber, 1);
    EXPECT_FALSE(window.Transfer.HeaderPending);
    EXPECT_EQ(line.TakeSent(), "C");
    EXPECT_TRUE(state.TransferActive);
}

TEST_F(TransferCommandsTest, NoToReplacingAnExistingFileStartsNoDownload) {
    const std::string target = work.Write("keep.bin", "old contents");
    window.WMCommand(MenuId::Xmodem);
    // The box has Yes and No buttons, yet IDCANCEL is tried as well: an answer other than IDYES
    // must not be taken as leave to replace the file.
    for (const int answer : {IDNO, IDCANCEL}) {
        SCOPED_TRACE(answer);
        host.ClearCalls();
        ChooseInDialog(target);
        host.ScriptMessageBox(answer);
        window.WMCommand(MenuId::Download);
        EXPECT_EQ(host.CountOf(Kind::MessageBox), 1u) << "the question and nothing more";
        EXPECT_EQ(ReadAll(target), "old contents");
        EXPECT_FALSE(state.TransferActive);
        EXPECT_FALSE(state.ModalActive);
        EXPECT_FALSE(window.Transfer.TransferFile.IsOpen());
        EXPECT_EQ(host.CountOf(Kind::SetWindowText), 0u);
        // Timer 1 must still run after a refusal. Had the command stopped it before asking, the
        // terminal would no longer be served.
        EXPECT_TRUE(host.TimerSet(1));
        EXPECT_FALSE(host.TimerSet(3));
        // Lets 200 ms pass so that a download wrongly left half started would have time to send
        // its request.
        host.Advance(200);
        EXPECT_EQ(line.TakeSent(), "");
    }
}

// Only a regular file is downloaded into: a link is not followed, a pipe or a device is not
// written. None of them is asked about; each will not open.
TEST_F(TransferCommandsTest, XmodemDownloadWillNotOpenWhatIsNoRegularFile) {
    const Watchdog guard(20); // a pipe without a reader must not block the command
    TempDir outside;
    outside.Write("target.txt", "kept");
    namespace fs = std::filesystem;
    fs::create_symlink(outside / "target.txt", work / "link.bin");
    // Opening a dangling link for writing with creation allowed would make the file it points to,
    // outside the chosen directory. The check that nowhere.txt does not exist catches this.
    fs::create_symlink(outside / "nowhere.txt", work / "dangling.bin");
    ASSERT_EQ(mkfifo((work / "pipe.bin").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((work / "read.bin").c_str(), 0600), 0);
    // This pipe gets a reader, so opening it for writing would succeed and the refusal must come
    // from the file's type. O_NONBLOCK lets the read end open at once though there is no writer.
    // The other pipe has no reader, where a plain open for writing would wait.
    const int reader = open((work / "read.bin").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    window.WMCommand(MenuId::Xmodem);
    for (const std::string& path : {work / "link.bin", work / "dangling.bin", work / "read.bin",
                                    work / "pipe.bin", std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        host.ClearCalls();
        ChooseInDialog(path);
        window.WMCommand(MenuId::Download);
        const std::vector<HostCall> boxes = host.CallsOf(Kind::MessageBox);
        // One box means that the question about replacing was not asked first, although most of
        // these paths exist.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, path + " will not open.");
        EXPECT_FALSE(state.TransferActive);
        EXPECT_EQ(line.TakeSent(), "");
    }
    EXPECT_EQ(ReadAll(outside / "target.txt"), "kept");
    EXPECT_FALSE(fs::exists(outside / "nowhere.txt"));
    char byte;
    // A read of 0 means end of file: no data and no writer left. One byte would mean something was
    // written, and -1 would mean that a writer still holds the pipe open.
    EXPECT_EQ(read(reader, &byte, 1), 0) << "the pipe was written to";
    close(reader);
}

TEST_F(TransferCommandsTest, CancelInTheDialogRestoresTheDirectory) {
    const std::string before = GetCurrentDirectory();
    TempDir elsewhere;
    // With YMODEM the download shows no dialog, so XMODEM is needed for both commands in the loop
    // to reach one.
    window.WMCommand(MenuId::Xmodem);
    for (unsigned command : {MenuId::Download, MenuId::Upload}) {
        host.ScriptFileDialog([&](FakeHost&, std::string&) {
            // The dialog changes the process's directory while the user browses. On Cancel the
            // command has to put it back, whereas after OK the new directory stays.
            SetCurrentDirectory(elsewhere.Path().c_str());
            return false;
        });
        window.WMCommand(command);
        EXPECT_EQ(GetCurrentDirectory(), before);
        EXPECT_FALSE(state.TransferActive);
        EXPECT_FALSE(state.ModalActive);
    }
    EXPECT_EQ(line.TakeSent(), "");
}

TEST_F(TransferCommandsTest, AFileThatWillNotOpenIsReportedAndNothingStarts) {
    window.WMCommand(MenuId::Xmodem);
    // The parent directory does not exist, so creating the file fails. There is no old file
    // either, and so no question about replacing comes before the report.
    ChooseInDialog(work / "no/such/dir/file.bin");
    window.WMCommand(MenuId::Download);
    ChooseInDialog(work / "missing.txt");
    bool modalDuringBox = false;
    host.ScriptMessageBox([&](FakeHost&) {
        modalDuringBox = state.ModalActive;
        return IDOK;
    });
    window.WMCommand(MenuId::Upload);
    // The log is not cleared between the two commands, so box 0 belongs to the download and box 1
    // to the upload.
    auto boxes = host.CallsOf(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, work / "no/such/dir/file.bin" + " will not open.");
    EXPECT_EQ(boxes[1].text, work / "missing.txt" + " will not open.");
    EXPECT_EQ(boxes[1].caption, "KVTW 1.01");
    EXPECT_EQ(unsigned(boxes[1].a), MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(modalDuringBox) << "the upload's flag covers its message box";
    EXPECT_FALSE(state.ModalActive);
    EXPECT_FALSE(state.TransferActive);
    EXPECT_TRUE(host.TimerSet(1));
    EXPECT_EQ(line.TakeSent(), "");
}

// Upload looks at the port after the file is chosen, unlike Download, which gives up before its
// dialog. With the port closed it ends silently, without a message box.
TEST_F(TransferCommandsTest, UploadShowsItsDialogEvenWithoutAPortAndThenStops) {
    window.CmPort();
    const std::string file = work.Write("up.txt", "data");
    ChooseInDialog(file);
    window.WMCommand(MenuId::Upload);
    EXPECT_EQ(host.CountOf(Kind::FileDialog), 1u);
    EXPECT_EQ(host.CallsOf(Kind::FileDialog)[0].caption, "Upload File");
    EXPECT_FALSE(state.TransferActive);
    EXPECT_EQ(host.CountOf(Kind::MessageBox), 0u);
}

TEST_F(TransferCommandsTest, UploadStartsOnTheChosenFile) {
    const std::string file = work.Write("report.txt", "data");
    ChooseInDialog(file);
    window.WMCommand(MenuId::Upload);
    EXPECT_TRUE(modalDuringDialog);
    EXPECT_FALSE(state.ModalActive);
    EXPECT_TRUE(state.TransferActive);
    EXPECT_TRUE(window.Transfer.TransferFile.IsOpen());
    EXPECT_EQ(host.WindowText(), "Uploading: " + file);
    EXPECT_TRUE(window.Transfer.HeaderPending) << "YMODEM sends a header first";
    // Timer 4 is the upload's, as timer 3 is the download's, and timer 1 is off during both.
    EXPECT_EQ(host.TimerInterval(4), TimerInterval::Upload);
    EXPECT_FALSE(host.TimerSet(1));
    EXPECT_TRUE(Grayed(MenuId::Download));
    EXPECT_EQ(line.TakeSent(), "") << "the sender waits for the receiver";
}

TEST_F(TransferCommandsTest, XonXoffIsTakenOffThePortForTheTransferAndNotPutBack) {
    records.Settings.Comm.FlowNone = 0;
    records.Settings.Comm.FlowXonXoff = 1;
    // The flow settings reach the port when it is opened, so the records are changed first and the
    // port opened again. With XON/XOFF on, the driver would take the bytes 0x11 and 0x13 out of
    // the file data as control characters.
    window.OpenPort();
    ASSERT_TRUE(line.LastSetState().fOutX);
    window.WMCommand(MenuId::Download);
    EXPECT_FALSE(line.LastSetState().fOutX);
    EXPECT_FALSE(line.LastSetState().fInX);
    // Ending the transfer leaves the port without XON/XOFF. OpenPort applies the setting again,
    // since the record itself was not changed.
    window.EndTransfer();
    EXPECT_FALSE(line.LastSetState().fOutX) << "back only at the next open";
    window.OpenPort();
    EXPECT_TRUE(line.LastSetState().fOutX);
}

TEST_F(TransferCommandsTest, OtherFlowControlLeavesThePortAlone) {
    // The count is taken as a baseline because opening the port has already set its state; what
    // matters is that the download adds no further call.
    const int before = line.Calls().setCommState;
    window.WMCommand(MenuId::Download);
    EXPECT_EQ(line.Calls().setCommState, before);
}

TEST_F(TransferCommandsTest, ALongPathIsKeptWholeAndOnlyTheCaptionIsCut) {
    std::string deep = work.Path();
    // Each added name has 29 characters with its slash, so the directory ends between 200 and 228
    // characters, while each single name stays well within the usual limit of 255.
    while (deep.size() < 200)
        deep += "/a-rather-long-directory-name";
    std::filesystem::create_directories(deep);
    const std::string target = deep + "/download.bin";
    window.WMCommand(MenuId::Xmodem);
    ChooseInDialog(target);
    window.WMCommand(MenuId::Download);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(window.Transfer.FileName, target);
    // "Downloading: " takes 13 of the 81 characters, which leaves 68 for the path. FileName must
    // keep the whole path, because the file is opened by it.
    EXPECT_EQ(host.WindowText().size(), 81u);
    EXPECT_EQ(host.WindowText(), ("Downloading: " + target).substr(0, 81));
}

TEST_F(TransferCommandsTest, ClosingDuringADownloadClosesTheFileWithItsData) {
    window.WMCommand(MenuId::Xmodem);
    const std::string target = work / "partial.bin";
    ChooseInDialog(target);
    window.WMCommand(MenuId::Download);
    const std::uint8_t data[3] = {'a', 'b', 'c'};
    // Writes through the open file directly, standing in for received blocks, so that there is
    // data which the close must not lose.
    ASSERT_TRUE(window.Transfer.TransferFile.Write(data, 3));
    // CanClose does more than answer: it ends the transfer, closes the file and stops both
    // transfer timers. The size of 3 shows that the data reached the disk.
    EXPECT_TRUE(window.CanClose());
    EXPECT_FALSE(window.Transfer.TransferFile.IsOpen());
    EXPECT_EQ(std::filesystem::file_size(target), 3u);
    EXPECT_FALSE(host.TimerSet(3));
    EXPECT_FALSE(host.TimerSet(4));
}
// The receive poll tells the upload what came last: a receiver's "C" shown a moment before the
// upload began is answered at the upload's first step.
TEST_F(TransferCommandsTest, AnUploadAnswersTheRequestTheTerminalShowedJustBefore) {
    // The "C" is the last byte received and stands on row 1. The peer sends nothing after it, so
    // the upload can know of the request only from what the poll remembered.
    line.PeerSend("rb ready\r\nC");
    host.Advance(50);
    EXPECT_EQ(Text(1), "C");
    ChooseInDialog(work.Write("up.txt", "data"));
    window.WMCommand(MenuId::Upload);
    ASSERT_TRUE(state.TransferActive);
    host.Advance(50);
    const std::string sent = line.TakeSent();
    // 133 is 3 leading bytes, 128 of data and 2 of CRC. The name therefore begins at offset 3, and
    // it is the bare file name although the dialog gave a full path.
    ASSERT_EQ(sent.size(), 133u) << "the header block, unasked again";
    EXPECT_EQ(sent.substr(3, 6), std::string("up.txt"));
}
} // namespace
