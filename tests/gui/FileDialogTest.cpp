// The host's file dialog: the chosen path in its real letter case, and the current directory
// following the dialog.
#include "GuiFixture.h"
#include "platform/FileSystem.h"
#include <QFileDialog>
#include <QLineEdit>
#include <filesystem>

namespace gui {
namespace {

// Answers the host's modal file dialog from within its own event loop and checks what the caller
// gets back. Each test queues its action with WhenDialogOpens before calling host.FileDialog,
// since that call does not return until the dialog closes. An action must therefore accept or
// reject the dialog, or the test hangs. The caption is stored in the fixture because the dialog is
// gone by the time it is checked.
class FileDialogTest : public GuiTest {
protected:
    // Runs action on the file dialog as soon as it is open.
    void WhenDialogOpens(std::function<void(QFileDialog&)> action) {
        QTimer::singleShot(0, &host.Window(), [this, action] {
            WaitUntil([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
            // WaitUntil may have given up after its five seconds, so the dialog is looked up
            // again; without one the caption stays empty.
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                caption = dialog->windowTitle().toStdString();
                action(*dialog);
            }
        });
    }
    TempDir place;
    CurrentDirectoryGuard keep;
    std::string caption;
};

TEST_F(FileDialogTest, OkGivesThePathInItsLetterCaseAndMovesTheCurrentDirectory) {
    const std::string file = place.Write("Sub Dir/MixedCase.TXT", "x");
    WhenDialogOpens([&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(place / "Sub Dir"));
        dialog.selectFile("MixedCase.TXT");
        // Invoked by name because accept is protected in QFileDialog.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    std::string path = "*.*";
    EXPECT_TRUE(host.FileDialog("Upload File", path));
    EXPECT_EQ(caption, "Upload File");
    // canonical resolves symbolic links, which the temporary directory's own path may contain.
    EXPECT_EQ(path, std::filesystem::canonical(file).string());
    EXPECT_EQ(GetCurrentDirectory(), std::filesystem::canonical(place / "Sub Dir").string());
}

TEST_F(FileDialogTest, CancelReportsNoChoice) {
    WhenDialogOpens([](QFileDialog& dialog) { dialog.reject(); });
    std::string path = "*.*";
    EXPECT_FALSE(host.FileDialog("Download File", path));
    EXPECT_EQ(caption, "Download File");
}

TEST_F(FileDialogTest, TimersKeepFiringWhileTheDialogIsOpen) {
    host.SetTimer(1, 20);
    WhenDialogOpens([this](QFileDialog& dialog) {
        WaitUntil([this] { return window.Count(1) >= 3; });
        dialog.reject();
    });
    std::string path = "*.*";
    host.FileDialog("Download File", path);
    host.KillTimer(1);
    EXPECT_GE(window.Count(1), 3);
}
} // namespace
} // namespace gui
