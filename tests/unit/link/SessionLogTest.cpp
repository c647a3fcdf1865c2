// The session log: what the port delivers to the terminal, raw or as text lines, to a file the
// user chose; the Log command that starts and stops it.
#include "link/SessionLog.h"
#include "common/MenuIds.h"
#include "platform/fake/FakeHost.h"
#include "support/HostMessages.h"
#include "support/TempDir.h"
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {
const std::uint8_t* Bytes(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

class SessionLogTest : public ::testing::Test {
protected:
    // Each time stamp is the next of a count: "[1] ", "[2] ", ...
    SessionLogTest()
        : log(host, host, state, [this] { return "[" + std::to_string(++stamps) + "] "; }) {}

    void Receive(const std::string& bytes) { log.Received(Bytes(bytes), int(bytes.size())); }
    std::string Logged() { return ReadAll(files / "session.log"); }
    bool Start(std::uint16_t raw, std::uint16_t timestamps) {
        LogOptions options;
        options.Raw = raw;
        options.Text = std::uint16_t(!raw);
        options.Timestamps = timestamps;
        std::string error;
        return log.Start(files / "session.log", options, error);
    }

    FakeHost host{FakeHost::TestFont()};
    TermState state;
    int stamps = 0;
    SessionLog log;
    TempDir files;
};

TEST_F(SessionLogTest, RawKeepsEveryByte) {
    ASSERT_TRUE(Start(1, 1));
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    Receive(all);
    Receive("\x1b[2Jend\r\n");
    log.Stop();
    EXPECT_EQ(Logged(), all + "\x1b[2Jend\r\n") << "raw bytes get no time stamps";
}

TEST_F(SessionLogTest, TextIsWhatTheScreenShowsLineByLine) {
    ASSERT_TRUE(Start(0, 0));
    // Colours, a clear, a cursor move, a map screen request and a sequence split across two
    // batches leave nothing; carriage returns and bells are no text; code page 437 becomes
    // UTF-8; a sequence the screen does not know shows as text, its escape byte as the arrow.
    Receive("\x1b[1;31mRed\x1b[0m \x1b[2J\x1b[10;5H\x07"
            "boxed \xc9\xcd\xbb\r\n\x1bM3tab\there\x1b[");
    Receive("1mend\x1b[9z\n");
    log.Stop();
    EXPECT_EQ(Logged(), "Red boxed ╔═╗\ntab\thereend←[9z\n");
}

TEST_F(SessionLogTest, TextOfTheVtTerminalLeavesOutItsSequencesAndReadsItsCharacterSet) {
    ASSERT_TRUE(Start(0, 1));
    log.ReadAsVt(true, Charset::Utf8);
    // Bracketed paste, colours, a title, a private mode split across two batches and a UTF-8
    // character split likewise leave only the text.
    Receive("\x1b[?2004hroot# \x1b]0;title\x07\x1b[1;31mcaf\xc3");
    Receive("\xa9\x1b[0m \xe2\x97\x8f\x1b[?25\r\n");
    Receive("l\tdone\n");
    log.ReadAsVt(true, Charset::Latin1);
    Receive("\xe9\n");
    log.Stop();
    EXPECT_EQ(Logged(), "[1] root# caf\u00e9 \u25cf\n[2] \tdone\n[3] \u00e9\n");
}

TEST_F(SessionLogTest, TimeStampsBeginEachTextLine) {
    ASSERT_TRUE(Start(0, 1));
    Receive("one\r\ntw");
    Receive("o\r\n\r\nthree");
    log.Stop();
    EXPECT_EQ(Logged(), "[1] one\n[2] two\n[3]\n[4] three") << "an empty line gets its stamp";
}

// What happened to the line goes in a line of its own, stamped, in the text form only.
TEST_F(SessionLogTest, NotesOfTheLineGoOnLinesOfTheirOwnInTheTextForm) {
    ASSERT_TRUE(Start(0, 1));
    Receive("half a li");
    log.Note("COM1 lost: /dev/ttyUSB0: hung up");
    log.Note("COM1 back: /dev/ttyUSB0");
    Receive("ne\r\n");
    log.Stop();
    EXPECT_EQ(Logged(), "[1] half a li\n[2] *** COM1 lost: /dev/ttyUSB0: hung up\n"
                        "[3] *** COM1 back: /dev/ttyUSB0\n[4] ne\n");
    ASSERT_TRUE(Start(1, 1));
    Receive("raw");
    log.Note("COM1 lost: /dev/ttyUSB0: hung up");
    log.Stop();
    EXPECT_EQ(Logged(), "raw") << "the raw form holds the port's bytes only";
}

TEST_F(SessionLogTest, TheCommandStartsAndStopsAndSaysSo) {
    const std::string path = files / "chosen.log";
    host.ScriptFileDialog([&](FakeHost&, std::string& chosen) {
        chosen = path;
        return true;
    });
    host.ScriptDialog([](FakeHost&, const DialogResource& resource, void* record) {
        EXPECT_STREQ(resource.name, "LOG_OPTIONS");
        auto* options = static_cast<LogOptions*>(record);
        EXPECT_EQ(options->Text, 1) << "text lines unless chosen otherwise";
        options->Text = 0;
        options->Raw = 1;
        return IDOK;
    });
    log.CmLog();
    EXPECT_TRUE(log.Running());
    EXPECT_FALSE(state.ModalActive);
    EXPECT_EQ(host.TitleNote(), " - logging to " + path);
    EXPECT_EQ(host.MenuText(MenuId::Log), "Stop &Log");
    Receive("abc\r\n");

    log.CmLog();
    EXPECT_FALSE(log.Running());
    EXPECT_EQ(host.TitleNote(), "");
    EXPECT_EQ(host.MenuText(MenuId::Log), "Start &Log...");
    EXPECT_EQ(ReadAll(path), "abc\r\n");
    Receive("after");
    EXPECT_EQ(ReadAll(path), "abc\r\n") << "nothing once stopped";
}

TEST_F(SessionLogTest, CancelStartsNothing) {
    host.ScriptFileDialog([](FakeHost&, std::string&) { return false; });
    log.CmLog();
    EXPECT_FALSE(log.Running());
    EXPECT_TRUE(MessageTexts(host).empty());
}

// Only a regular file is a log; anything else is said, with what it is, and nothing runs.
// A pipe or a device would take the session away from the file the user means to keep.
TEST_F(SessionLogTest, AFileThatWillNotOpenIsSaid) {
    const std::string fifo = files / "pipe.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {files.Path(), std::strerror(EISDIR)},
        {"/dev/null", "not a regular file"},
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {files / "no/such/dir.log", std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FakeHost shown{FakeHost::TestFont()};
        SessionLog tried(shown, shown, state);
        shown.ScriptFileDialog([&](FakeHost&, std::string& chosen) {
            chosen = c.path;
            return true;
        });
        shown.ScriptDialog(IDOK);
        tried.CmLog();
        EXPECT_FALSE(tried.Running());
        EXPECT_EQ(MessageTexts(shown),
                  std::vector<std::string>{"The log will not open: " + c.path + ": " + c.reason});
        EXPECT_EQ(shown.TitleNote(), "");
    }
}
} // namespace
