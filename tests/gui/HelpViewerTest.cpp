// The help viewer: HELP_INDEX shows the file at its top in a window of its own, HELP_QUIT
// closes it, an unreadable file is reported and the terminal goes on; and the shipped help
// file opens with an index that links every topic.
#include "GuiFixture.h"
#include <QMainWindow>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <limits>
#include <map>

namespace gui {
namespace {

// The help file the build puts beside kvtw.
const std::string kShippedHelpFile = KVTW_HELP_FILE;

// A page longer than the window, so that being at its top is something to check.
std::string LongPage() {
    std::string html = "<html><body><h1>First heading</h1>";
    for (int i = 0; i < 300; ++i)
        html += "<p>Line " + std::to_string(i) + "</p>";
    return html + "<h2><a name=\"end\">Last topic</a></h2></body></html>";
}

// What a message box showed; shown stays false and the texts stay empty when none came.
struct Box {
    bool shown = false;
    std::string title, text;
};

class HelpViewerTest : public GuiTest {
protected:
    HelpViewer& Viewer() { return host.Help(); }
    QTextBrowser* Browser() { return Viewer().Browser(); }

    // Asks for the index while a timer closes the message box that may come, and tells what
    // the box showed.
    Box IndexExpectingBox(const std::string& path) {
        GuardAgainstStuckDialog(&host.Window());
        Box box;
        // Queued before WinHelp, because a modal box keeps that call from returning; the timer
        // then fires inside the box's own event loop.
        QTimer::singleShot(0, &host.Window(), [&box] {
            QMessageBox* open = OpenMessageBox();
            if (!open) return;
            // The texts are copied before done closes the box, after which it may no longer exist.
            box = {true, open->windowTitle().toStdString(), open->text().toStdString()};
            open->done(0);
        });
        host.WinHelp(path.c_str(), HELP_INDEX);
        // If no box came, the timer may still be pending here. It holds a reference to the local
        // box, so it has to fire before this method returns.
        Settle();
        return box;
    }
};

TEST_F(HelpViewerTest, IndexShowsTheFileFromItsTopInAWindowOfItsOwn) {
    const std::string page = files.Write("help.HLP", LongPage());
    host.WinHelp(page.c_str(), HELP_INDEX);
    ASSERT_TRUE(WaitUntil([this] { return Viewer().Window() && Viewer().Window()->isVisible(); }));
    QMainWindow* window = Viewer().Window();
    EXPECT_EQ(window->windowTitle().toStdString(), "KVTW Help");
    EXPECT_TRUE(window->isWindow());
    EXPECT_NE(window, &host.Window());
    EXPECT_TRUE(Browser()->toPlainText().startsWith("First heading"));
    EXPECT_EQ(Browser()->verticalScrollBar()->value(), 0);

    // Moved down to a topic, the index command brings the same window back to the top.
    Browser()->scrollToAnchor("end");
    Settle();
    // A page that fitted the window would stay at 0, and the check for the return to the top would
    // then pass without proving anything.
    ASSERT_GT(Browser()->verticalScrollBar()->value(), 0) << "the page must be longer";
    host.WinHelp(page.c_str(), HELP_INDEX);
    Settle();
    // The same pointer as before: the second index command reuses the window instead of opening
    // another.
    EXPECT_EQ(Viewer().Window(), window);
    EXPECT_EQ(Browser()->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(host.Window().isVisible()) << "the terminal stays";
}

TEST_F(HelpViewerTest, QuitClosesTheViewer) {
    const std::string page = files.Write("help.HLP", LongPage());
    host.WinHelp(page.c_str(), HELP_INDEX);
    // A QPointer turns null when its object is destroyed, so the check after HELP_QUIT proves that
    // the window was deleted and not merely hidden.
    QPointer<QMainWindow> window = Viewer().Window();
    ASSERT_TRUE(window);
    host.WinHelp(page.c_str(), HELP_QUIT);
    Settle();
    EXPECT_FALSE(window);
    EXPECT_EQ(Viewer().Window(), nullptr);
    EXPECT_TRUE(host.Window().isVisible());

    // It can be opened again afterwards.
    host.WinHelp(page.c_str(), HELP_INDEX);
    ASSERT_NE(Viewer().Window(), nullptr);
    EXPECT_TRUE(Viewer().Window()->isVisible());
}

TEST_F(HelpViewerTest, QuitWithoutAViewerDoesNothing) {
    // The file does not exist, so a quit that tried to open it would be caught by the message box
    // check below.
    host.WinHelp((files / "none.HLP").c_str(), HELP_QUIT);
    Settle();
    EXPECT_EQ(Viewer().Window(), nullptr);
    EXPECT_EQ(OpenMessageBox(), nullptr);
    EXPECT_TRUE(host.Window().isVisible());
}

TEST_F(HelpViewerTest, UnreadableFileIsReportedAndTheTerminalGoesOn) {
    struct Case {
        std::string path;
        std::string reason;
    };
    // An empty reason means that only the start of the message is compared, as the wording for a
    // directory is left to the system.
    const Case cases[] = {
        {files / "missing.HLP", "No such file or directory"},
        {files.Path(), ""}, // a directory: whatever the system says, it is reported
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Box box = IndexExpectingBox(c.path);
        EXPECT_TRUE(box.shown);
        EXPECT_EQ(box.title, "KVTW Help");
        const std::string start = "Cannot open the help file " + c.path + ": ";
        // substr with a length beyond the end just returns what is there, so a box text that is
        // too short, or empty because no box came, fails the comparison without throwing.
        EXPECT_EQ(box.text.substr(0, start.size()), start);
        if (!c.reason.empty()) {
            EXPECT_EQ(box.text, start + c.reason + ".");
        }
        // A failed open must not leave an empty viewer window behind, in either case.
        EXPECT_EQ(Viewer().Window(), nullptr);
    }
    EXPECT_TRUE(host.Window().isVisible());
    Feed("still here");
    // "still here" has 10 characters, filling columns 0 to 9 of a fresh screen, so the cursor ends
    // in column 10.
    EXPECT_EQ(window.CurX, 10) << "received text still reaches the screen";
}

TEST_F(HelpViewerTest, UnreadableFileLeavesAnOpenViewerAsItWas) {
    const std::string page = files.Write("help.HLP", LongPage());
    host.WinHelp(page.c_str(), HELP_INDEX);
    QMainWindow* window = Viewer().Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IndexExpectingBox(files / "missing.HLP").shown);
    EXPECT_EQ(Viewer().Window(), window);
    // The old page must still be loaded as well: keeping the window but clearing its text would be
    // a failure.
    EXPECT_TRUE(Browser()->toPlainText().startsWith("First heading"));
}

// Where each link points and where each anchor is, by position in the document.
struct Anchors {
    // A multimap, because the index and the body text may both link the same topic and each
    // position is needed.
    std::multimap<std::string, int> links; // "#name" without the '#'
    std::map<std::string, int> targets;
};

// Walks the blocks in document order and the fragments within each. Positions are character
// offsets from the start of the document, so a smaller one means earlier in the text. If an anchor
// name occurs twice, emplace keeps the first place.
Anchors AnchorsOf(const QTextDocument& document) {
    Anchors anchors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QString href = format.anchorHref();
            // Only links within the page are collected, "#dial" as "dial"; links to anything else
            // are skipped.
            if (href.startsWith('#'))
                anchors.links.emplace(href.mid(1).toStdString(), fragment.position());
            // One fragment can carry several anchor names, and each becomes a target of its own.
            for (const QString& name : format.anchorNames())
                anchors.targets.emplace(name.toStdString(), fragment.position());
        }
    }
    return anchors;
}

TEST_F(HelpViewerTest, ShippedHelpFileOpensAtAnIndexOfEveryTopic) {
    host.WinHelp(kShippedHelpFile.c_str(), HELP_INDEX);
    ASSERT_NE(Viewer().Window(), nullptr) << kShippedHelpFile;
    const Anchors anchors = AnchorsOf(*Browser()->document());

    const char* const topics[] = {
        "starting",       "option-o",
        "menu",           "communications",
        "line-settings",  "current-directory",
        "keys",           "macros",
        "modem",          "save-settings",
        "dial",           "redial",
        "save-directory", "mouse",
        "port",           "clear-screen",
        "file-transfer",  "xmodem",
        "ymodem",         "abort",
        "help-menu",      "about",
        "ports",          "permissions",
        "map-screens",    "map-file",
        "profile",        "dtr",
        "keyboard",       "ansi-keys",
        "history",        "copy-paste",
        "send-break",     "log",
        "screen",         "serial-ports",
        "view",           "messages",
        "linux-host",
    };
    // Starts at the largest int so that the first topic found replaces it. After the loop it holds
    // the position of the earliest topic, which is where the index ends.
    int firstTopic = std::numeric_limits<int>::max();
    for (const char* topic : topics) {
        const auto target = anchors.targets.find(topic);
        // ASSERT leaves the test at once, so the iterator is never dereferenced at end below.
        ASSERT_NE(target, anchors.targets.end()) << "no topic " << topic;
        firstTopic = std::min(firstTopic, target->second);
    }
    for (const char* topic : topics) {
        // All links to this topic, of which one before firstTopic is enough. With the first topic
        // at 900, links at 120 and 1500 pass because of the 120; a link at 1500 alone fails.
        const auto [from, to] = anchors.links.equal_range(topic);
        bool inIndex = false;
        for (auto it = from; it != to; ++it)
            inIndex = inIndex || it->second < firstTopic;
        EXPECT_TRUE(inIndex) << "the index before the topics links " << topic;
    }
    // The opposite check, over every internal link found and not just the topics listed above.
    for (const auto& [name, position] : anchors.links)
        EXPECT_TRUE(anchors.targets.count(name)) << "a link to a missing topic: #" << name;
    EXPECT_EQ(Browser()->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(Browser()->toPlainText().contains("Contents"));
}

} // namespace
} // namespace gui
