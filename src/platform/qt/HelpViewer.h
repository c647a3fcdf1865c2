#pragma once
#include <QString>
#include <memory>

class QMainWindow;
class QTextBrowser;

// The help viewer: a top-level window of its own, captioned "KVTW Help", that shows one HTML
// help file. The window is made the first time a file is shown and lives until Quit. Closing
// it by hand only hides it, and it never keeps the program running on its own.
class HelpViewer {
public:
    HelpViewer();
    ~HelpViewer();
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // Shows the file at its index, the top of the document, and raises the window. A file
    // that cannot be read is reported in a message box; the window stays as it was.
    void ShowIndex(const QString& path);
    // Closes the window, if there is one.
    void Quit();

    // The window and its browser while the viewer has one, otherwise null.
    QMainWindow* Window() const { return window_.get(); }
    QTextBrowser* Browser() const { return browser_; }

private:
    void CreateWindow();

    std::unique_ptr<QMainWindow> window_;
    QTextBrowser* browser_ = nullptr; // owned by window_
};
