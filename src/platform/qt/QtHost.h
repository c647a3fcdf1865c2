#pragma once
#include "platform/Menu.h"
#include "platform/SurfaceHost.h"
#include "platform/qt/HelpViewer.h"
#include "platform/qt/HostTimers.h"
#include "platform/qt/WidgetClient.h"
#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class MainWindow;
class QLabel;
class QProgressBar;
class ScalableGlyphSource;
class TerminalWidget;

// The window services on Qt: one top-level window with the program's menu and the terminal
// widget as its client area, timers on Qt's event loop, Qt message boxes. Painting goes into
// the shared surface (SurfaceHost); the widget copies it to the screen. The main window and the
// widget reach the host through WidgetClient alone.
//
// The window manager owns the frame and the caption, so those metrics are 0; the menu bar's
// height is the menu metric. The size limits the window states are kept as the largest size of
// the top-level window and of the terminal widget.
class QtHost : public SurfaceHost, private WidgetClient {
public:
    // A main window with the given menu bar, showing the terminal in the given font.
    // The window gets the menu, and the icon its window class names, from these resources.
    QtHost(TerminalFont font, std::span<const MenuEntry> menu,
           std::span<const NamedIcon> icons = {});
    ~QtHost() override;
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;

    // Shows the window at its first size: the largest client area (80 x 25 cells), and gives
    // the terminal the keyboard focus.
    void Show();
    MainWindow& Window() const { return *mainWindow_; }
    TerminalWidget& Terminal() const;

    // Asks the window its size limits again and keeps the top-level window and the terminal
    // widget within them.
    void ApplySizeLimits();
    void SizeLimitsChanged(TPoint preferredClient) override;
    // The terminal widget has a new size.
    void ClientResized(int width, int height) override;

    void Attach(TWindow* window) override;
    void SetTimer(unsigned id, unsigned intervalMs) override;
    void KillTimer(unsigned id) override;
    void WakeTimerOnInput(unsigned id, int handle) override;
    std::uint32_t GetTickCount() override;
    void InvalidateRect(const TRect* rect, bool erase) override;
    int GetSystemMetrics(SystemMetric metric) override;
    // Also gives the window its largest size at the new zoom, so it keeps showing every cell,
    // as far as the screen has room.
    int SetZoom(int factor) override;
    int LargestZoomFitting(TPoint clientAtOne) override;
    // DejaVu Sans Mono (ScalableGlyphSource), made on first use, at the zoom.
    GlyphSource* ScalableGlyphs() override;
    void MessageBeep(unsigned type) override;
    void CreateCaret(int width, int height) override;
    void SetCaretPos(int x, int y) override;
    void ShowCaret() override;
    void DestroyCaret() override;
    void SetWindowText(const char* text) override;
    void SetTitleNote(const char* note) override;
    void SetHostTitle(const char* title) override;
    // Shown or taken away at once. A bar that shows takes a new position at the next picture;
    // while the history only grows under a view at the live screen (the thumb staying at the
    // bottom), a few times a second: the bar's own pictures would otherwise cost more than the
    // terminal's at the speeds of a serial line.
    void SetScrollBar(int maximum, int position, int page) override;
    // Gives the scroll bar the values set since it last took some: at a picture (due set) only
    // those that are not a growing history's.
    void ApplyScrollBar(bool atPicture = false);
    void SetClipboardText(const std::u32string& text, bool primarySelection) override;
    std::u32string GetClipboardText(bool primarySelection) override;
    void ModifyMenu(unsigned id, const char* text) override;
    void EnableMenuItem(unsigned id, bool enabled) override;
    void CheckMenuItem(unsigned id, bool checked) override;
    void DrawMenuBar() override;
    int MessageBox(const char* text, const char* caption, unsigned style) override;
    WindowClass::Cursor SetCursor(WindowClass::Cursor cursor) override;
    void ShowWindow() override { Show(); }
    bool FileDialog(const char* caption, std::string& path) override;
    bool FilesDialog(const char* caption, const std::string& pattern,
                     std::vector<std::string>& paths) override;
    int DirDialog(const char* caption, const char* pattern) override;
    int RunDialog(const DialogResource& resource, void* record = nullptr,
                  std::size_t recordSize = 0) override;
    void WinHelp(const char* helpFile, unsigned command) override;
    // A status bar under the terminal while a transfer runs: a bar and the text; the window
    // grows by its height while it shows, so the terminal keeps all its rows.
    void ShowProgress(int percent, const char* text) override;
    HelpViewer& Help() { return help_; }
    // The progress display, while one shows (for tests).
    const QProgressBar* ProgressBar() const { return progressShown_ ? progressBar_ : nullptr; }
    const QLabel* ProgressLabel() const { return progressShown_ ? progressLabel_ : nullptr; }

    // The frame is painted at once, not at the end of the frame under way.
    void OutputSettled() override;

protected:
    void SurfaceChanged(const TRect& rect) override;
    void FrameWanted(const TRect& rect) override;

private:
    void FireTimer(unsigned id);
    // Runs Qt's file dialog in mode, its name field preset (a pattern with '*' is a filter);
    // the files chosen, none when cancelled.
    QStringList RunFileDialog(const char* caption, const std::string& preset,
                              QFileDialog::FileMode mode);
    // The window's title: the caption, the far end's title, the note.
    void ShowTitle();
    // Lays the progress strip along the bottom of the terminal.
    void PlaceProgress();

    // What the main window and the terminal widget ask of the host.
    TWindow* EventWindow() const override { return AttachedWindow(); }
    const Surface& ShownSurface() const override { return GetSurface(); }
    bool HasInvalid() const override { return FramePending(); }
    void PaintInvalid() override { PaintFrame(); }
    TRect ClientArea() override { return GetClientRect(); }
    void FrameResized() override { ApplySizeLimits(); }
    void PictureDue() override { ApplyScrollBar(true); }

    HostTimers timers_;
    std::unique_ptr<ScalableGlyphSource> scalableGlyphs_;
    std::unique_ptr<MainWindow> mainWindow_;
    WindowClass windowClass_;
    std::span<const NamedIcon> icons_;
    WindowClass::Cursor cursor_ = WindowClass::Cursor::Arrow;
    HelpViewer help_;
    // The progress display: a strip over the bottom of the terminal while a transfer runs, so
    // the window keeps its size (the terminal's screen does not change during a transfer).
    QWidget* progressPanel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    bool progressShown_ = false;
    bool scrollBarShown_ = false;
    struct BarValues {
        int maximum = 0, position = 0, page = 0;
    } barValues_;
    bool barPending_ = false;
    bool barDue_ = false; // the pending values are to show at the next picture
    QTimer barGrowth_;    // the next values of a growing history, when it fires
    static constexpr int kBarGrowthMs = 250;
    QString caption_;   // as the window last set it
    QString hostTitle_; // the far end's, shown after it
    QString titleNote_; // shown after both
};
