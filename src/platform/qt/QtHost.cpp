#include "platform/qt/QtHost.h"
#include "platform/qt/DialogBuilder.h"
#include "platform/qt/DirectoryDialog.h"
#include "platform/qt/MainWindow.h"
#include "platform/qt/ScalableGlyphs.h"
#include "platform/qt/TerminalWidget.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
// Texts from the program (captions, messages, menu items) are UTF-8, as file names are here.
QString FromHostText(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

QRect ToQRect(const TRect& rect) {
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

QMessageBox::Icon IconFor(unsigned style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

constexpr unsigned kButtonsMask = 0x000F;

// The buttons of a style, the first one the default; a style with buttons not offered here
// gets OK.
struct ButtonSet {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton first;
    int answerOnClose; // when the box is closed without a button
};

ButtonSet ButtonsFor(unsigned style) {
    switch (style & kButtonsMask) {
    case MB_OKCANCEL: return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, IDCANCEL};
    case MB_YESNO: return {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, IDNO};
    default: return {QMessageBox::Ok, QMessageBox::Ok, IDOK};
    }
}

int AnswerFor(QMessageBox::StandardButton button, int answerOnClose) {
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return answerOnClose;
    }
}
} // namespace

QtHost::QtHost(TerminalFont font, std::span<const MenuEntry> menu, std::span<const NamedIcon> icons)
    : SurfaceHost(std::move(font)), timers_([this](unsigned id) { FireTimer(id); }),
      mainWindow_(std::make_unique<MainWindow>(static_cast<WidgetClient&>(*this), menu)),
      icons_(icons) {
    barGrowth_.setSingleShot(true);
    QObject::connect(&barGrowth_, &QTimer::timeout, &barGrowth_, [this] { ApplyScrollBar(); });
    // The screen shows frames: the surface is brought up to date when the widget paints one.
    SetFramePainting(true);
}

QtHost::~QtHost() {
    timers_.KillAll();
    SurfaceHost::Attach(nullptr);
    mainWindow_.reset();
}

TerminalWidget& QtHost::Terminal() const {
    return mainWindow_->Terminal();
}

void QtHost::Show() {
    ApplySizeLimits();
    mainWindow_->resize(mainWindow_->sizeHint());
    mainWindow_->show();
    mainWindow_->activateWindow();
    Terminal().setFocus();
}

void QtHost::Attach(TWindow* window) {
    windowClass_ = WindowClass{};
    if (window) window->GetWindowClass(windowClass_);
    SurfaceHost::Attach(window);
    if (!window) return;
    cursor_ = windowClass_.MouseCursor;
    for (const NamedIcon& icon : icons_)
        if (windowClass_.IconName && std::strcmp(icon.name, windowClass_.IconName) == 0)
            mainWindow_->setWindowIcon(QIcon(QPixmap::fromImage(ImageOf(*icon.picture))));
    Terminal().setCursor(cursor_ == WindowClass::Cursor::Wait ? Qt::WaitCursor : Qt::ArrowCursor);
    ApplySizeLimits();
}

void QtHost::ApplySizeLimits() {
    if (!AttachedWindow() || !mainWindow_) return;
    const MinMaxInfo limits = QuerySizeLimits();
    const TPoint client = MaxClientSize();
    if (client.x > 0 && client.y > 0) Terminal().SetLargestSize({client.x, client.y});
    if (limits.MaxTrackSize.x > 0 && limits.MaxTrackSize.y > 0)
        mainWindow_->setMaximumSize(limits.MaxTrackSize.x, limits.MaxTrackSize.y);
    if (limits.MinTrackSize.x > 0 && limits.MinTrackSize.y > 0)
        mainWindow_->setMinimumSize(limits.MinTrackSize.x, limits.MinTrackSize.y);
    // A new surface left the client area at its largest; the widget's real size decides.
    if (Terminal().isVisible()) ClientResized(Terminal().width(), Terminal().height());
}

void QtHost::SizeLimitsChanged(TPoint preferredClient) {
    if (!mainWindow_) return;
    const bool preferred = preferredClient.x > 0 && preferredClient.y > 0;
    Terminal().SetPreferredSize(preferred ? QSize(preferredClient.x, preferredClient.y) : QSize());
    ApplySizeLimits();
    if (!preferred || !mainWindow_->isVisible()) return;
    // The frame around the terminal (menu, scroll bar, progress) stays as it is.
    QSize size =
        mainWindow_->size() - Terminal().size() + QSize(preferredClient.x, preferredClient.y);
    if (const QScreen* screen = mainWindow_->screen()) {
        const QSize frame = mainWindow_->frameGeometry().size() - mainWindow_->size();
        size = size.boundedTo(screen->availableGeometry().size() - frame);
    }
    mainWindow_->resize(size);
}

void QtHost::ClientResized(int width, int height) {
    if (progressShown_) PlaceProgress();
    const TRect before = GetClientRect();
    SetClientSize(width, height);
    const TRect after = GetClientRect();
    if (after == before) return;
    const bool redrawAll =
        (after.Width() != before.Width() && (windowClass_.Style & WindowClass::kHRedraw)) ||
        (after.Height() != before.Height() && (windowClass_.Style & WindowClass::kVRedraw));
    if (redrawAll) {
        InvalidateRect(nullptr, true);
        return;
    }
    // Otherwise only what the larger size uncovers is painted.
    const TRect right{before.right, 0, after.right, after.bottom};
    const TRect below{0, before.bottom, after.right, after.bottom};
    if (!right.IsEmpty()) InvalidateRect(&right, true);
    if (!below.IsEmpty()) InvalidateRect(&below, true);
}

void QtHost::SetTimer(unsigned id, unsigned intervalMs) {
    timers_.Set(id, intervalMs);
}

void QtHost::KillTimer(unsigned id) {
    timers_.Kill(id);
}

void QtHost::WakeTimerOnInput(unsigned id, int handle) {
    timers_.Wake(id, handle);
}

std::uint32_t QtHost::GetTickCount() {
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

void QtHost::FireTimer(unsigned id) {
    if (TWindow* window = AttachedWindow()) window->WMTimer(id);
}

void QtHost::InvalidateRect(const TRect* rect, bool erase) {
    SurfaceHost::InvalidateRect(rect, erase);
    // The paint message follows when the event loop gets to it. The whole invalid rectangle is
    // asked for, so that what the widget gathers stays one growing rectangle, however many cells
    // a burst of output invalidates one by one.
    if (mainWindow_ && !InvalidBounds().IsEmpty())
        Terminal().RequestUpdate(ToQRect(InvalidBounds()));
}

void QtHost::FrameWanted(const TRect& rect) {
    if (mainWindow_ && !rect.IsEmpty()) Terminal().RequestUpdate(ToQRect(rect));
}

void QtHost::OutputSettled() {
    if (mainWindow_) Terminal().ShowNow(ScrolledSinceFrame());
}

void QtHost::SurfaceChanged(const TRect& rect) {
    if (mainWindow_ && !rect.IsEmpty()) Terminal().SurfaceChanged(ToQRect(rect));
}

int QtHost::GetSystemMetrics(SystemMetric metric) {
    if (metric == SystemMetric::CxVScroll && mainWindow_)
        return scrollBarShown_ ? mainWindow_->ScrollBar().sizeHint().width() : 0;
    if (metric != SystemMetric::CyMenu || !mainWindow_) return 0; // the frame is the WM's
    QMenuBar* bar = mainWindow_->menuBar();
    if (bar->isVisible()) return bar->height();
    // Not shown yet: the height it will have at the window's first width.
    int width = Terminal().sizeHint().width();
    if (width <= 0) width = mainWindow_->width();
    const int height = bar->heightForWidth(width);
    return height > 0 ? height : bar->sizeHint().height();
}

GlyphSource* QtHost::ScalableGlyphs() {
    // Made when a window first asks (the ANSI terminal never does), at the zoom of the moment.
    if (!scalableGlyphs_) scalableGlyphs_ = std::make_unique<ScalableGlyphSource>();
    scalableGlyphs_->SetZoom(GetZoom());
    return scalableGlyphs_.get();
}

int QtHost::LargestZoomFitting(TPoint clientAtOne) {
    int largest = SurfaceHost::LargestZoomFitting(clientAtOne);
    const QScreen* screen = mainWindow_ ? mainWindow_->screen() : nullptr;
    if (!screen) return largest;
    // What lies around the client area: the window manager's frame, the menu bar and the bars
    // beside and below the terminal.
    const QSize around = (mainWindow_->frameGeometry().size() - mainWindow_->size()) +
                         (mainWindow_->size() - Terminal().size());
    const QSize room = screen->availableGeometry().size();
    while (largest > 1 && (clientAtOne.x * largest + around.width() > room.width() ||
                           clientAtOne.y * largest + around.height() > room.height()))
        --largest;
    return largest;
}

int QtHost::SetZoom(int factor) {
    const int before = GetZoom();
    const int taken = SurfaceHost::SetZoom(factor);
    if (taken == before || !mainWindow_) return taken;
    ApplySizeLimits();
    if (!mainWindow_->isVisible()) return taken;
    // The largest size, as far as the screen has room for it with the window's frame.
    QSize size = mainWindow_->sizeHint();
    if (const QScreen* screen = mainWindow_->screen()) {
        const QSize frame = mainWindow_->frameGeometry().size() - mainWindow_->size();
        size = size.boundedTo(screen->availableGeometry().size() - frame);
    }
    mainWindow_->resize(size);
    return taken;
}

void QtHost::ShowProgress(int percent, const char* text) {
    if (!mainWindow_) return;
    if (!text) {
        if (!progressShown_) return;
        progressShown_ = false;
        progressPanel_->hide(); // the terminal's cells under it show again
        return;
    }
    if (!progressPanel_) {
        progressPanel_ = new QFrame(&Terminal());
        // Its own background, over the terminal's black.
        progressPanel_->setAutoFillBackground(true);
        progressPanel_->setBackgroundRole(QPalette::Window);
        auto* row = new QHBoxLayout(progressPanel_);
        row->setContentsMargins(4, 2, 4, 2);
        progressBar_ = new QProgressBar(progressPanel_);
        progressBar_->setTextVisible(false);
        progressBar_->setMaximumWidth(160);
        progressLabel_ = new QLabel(progressPanel_);
        row->addWidget(progressBar_);
        row->addWidget(progressLabel_, 1);
        progressPanel_->hide();
    }
    // Without a whole to measure against, the bar only shows that the transfer runs.
    if (percent < 0) {
        progressBar_->setRange(0, 0);
    } else {
        progressBar_->setRange(0, 100);
        progressBar_->setValue(std::min(percent, 100));
    }
    progressLabel_->setText(QString::fromUtf8(text));
    if (progressShown_) return;
    progressShown_ = true;
    PlaceProgress();
    progressPanel_->show();
    progressPanel_->raise();
}

void QtHost::PlaceProgress() {
    if (!progressPanel_) return;
    const int height = progressPanel_->sizeHint().height();
    progressPanel_->setGeometry(0, Terminal().height() - height, Terminal().width(), height);
}

void QtHost::MessageBeep(unsigned type) {
    (void)type;
    QApplication::beep();
}

void QtHost::CreateCaret(int width, int height) {
    Terminal().CreateCaret(width, height);
}
void QtHost::SetCaretPos(int x, int y) {
    Terminal().SetCaretPos(x, y);
}
void QtHost::ShowCaret() {
    Terminal().ShowCaret();
}
void QtHost::DestroyCaret() {
    Terminal().DestroyCaret();
}

void QtHost::SetWindowText(const char* text) {
    caption_ = FromHostText(text);
    ShowTitle();
}

void QtHost::SetTitleNote(const char* note) {
    titleNote_ = FromHostText(note);
    ShowTitle();
}

void QtHost::SetHostTitle(const char* title) {
    hostTitle_ = FromHostText(title);
    ShowTitle();
}

void QtHost::ShowTitle() {
    if (!mainWindow_) return;
    mainWindow_->setWindowTitle(caption_ + (hostTitle_.isEmpty() ? QString() : " - " + hostTitle_) +
                                titleNote_);
}

void QtHost::ApplyScrollBar(bool atPicture) {
    if (!barPending_ || !mainWindow_ || (atPicture && !barDue_)) return;
    barPending_ = barDue_ = false;
    barGrowth_.stop();
    QScrollBar& bar = mainWindow_->ScrollBar();
    // The window set these; only the user's moves are its messages.
    const QSignalBlocker blocker(bar);
    bar.setRange(0, barValues_.maximum);
    bar.setPageStep(barValues_.page);
    bar.setSingleStep(3);
    bar.setValue(barValues_.position);
}

void QtHost::SetScrollBar(int maximum, int position, int page) {
    if (!mainWindow_) return;
    const bool show = maximum >= 0;
    if (show) {
        barValues_ = {maximum, position, page};
        barPending_ = true;
    }
    if (show == scrollBarShown_) {
        if (!show) return;
        const QScrollBar& bar = mainWindow_->ScrollBar();
        if (maximum == bar.maximum() && position == bar.value() && page == bar.pageStep() &&
            !barDue_) {
            barPending_ = false; // as it shows (a full history under the live screen)
            return;
        }
        const bool growing =
            position == maximum && bar.value() == bar.maximum() && page == bar.pageStep();
        if (!growing) {
            barDue_ = true;
            Terminal().RequestFlush();
        } else if (!barGrowth_.isActive()) {
            barGrowth_.start(kBarGrowthMs);
        }
        return;
    }
    ApplyScrollBar();
    QScrollBar& bar = mainWindow_->ScrollBar();
    // The bar lies outside the client area: the window grows (or shrinks) by its width.
    const int width = bar.sizeHint().width();
    scrollBarShown_ = show;
    bar.setVisible(show);
    ApplySizeLimits();
    if (mainWindow_->isVisible())
        mainWindow_->resize(mainWindow_->width() + (show ? width : -width), mainWindow_->height());
}

void QtHost::SetClipboardText(const std::u32string& text, bool primarySelection) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (primarySelection && !clipboard->supportsSelection()) return;
    clipboard->setText(QString::fromUcs4(text.data(), qsizetype(text.size())),
                       primarySelection ? QClipboard::Selection : QClipboard::Clipboard);
}

std::u32string QtHost::GetClipboardText(bool primarySelection) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Where the desktop keeps no primary selection the middle button pastes the clipboard.
    const QClipboard::Mode mode = primarySelection && clipboard->supportsSelection()
                                      ? QClipboard::Selection
                                      : QClipboard::Clipboard;
    const QList<uint> characters = clipboard->text(mode).toUcs4();
    return std::u32string(characters.begin(), characters.end());
}

void QtHost::ModifyMenu(unsigned id, const char* text) {
    if (QAction* action = mainWindow_->CommandAction(id)) action->setText(FromHostText(text));
}

void QtHost::EnableMenuItem(unsigned id, bool enabled) {
    if (QAction* action = mainWindow_->CommandAction(id)) action->setEnabled(enabled);
}

void QtHost::CheckMenuItem(unsigned id, bool checked) {
    QAction* action = mainWindow_->CommandAction(id);
    if (!action) return;
    if (checked) action->setCheckable(true);
    action->setChecked(checked);
}

void QtHost::DrawMenuBar() {
    mainWindow_->menuBar()->update();
}

int QtHost::MessageBox(const char* text, const char* caption, unsigned style) {
    const ButtonSet set = ButtonsFor(style);
    // Centred over the main window; before it is shown (a message at start-up), centred on the
    // screen rather than over where the hidden window would be.
    QMessageBox box(IconFor(style), FromHostText(caption), FromHostText(text), set.buttons,
                    mainWindow_->isVisible() ? mainWindow_.get() : nullptr);
    box.setTextFormat(Qt::PlainText); // the text is shown as it is, never as markup
    box.setDefaultButton(set.first);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    const auto button = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    return AnswerFor(button, set.answerOnClose);
}

WindowClass::Cursor QtHost::SetCursor(WindowClass::Cursor cursor) {
    const WindowClass::Cursor previous = cursor_;
    cursor_ = cursor;
    Terminal().setCursor(cursor == WindowClass::Cursor::Wait ? Qt::WaitCursor : Qt::ArrowCursor);
    return previous;
}

QStringList QtHost::RunFileDialog(const char* caption, const std::string& preset,
                                  QFileDialog::FileMode mode) {
    // Qt's own dialog, so that its directory moves can be followed and behave alike everywhere.
    QFileDialog dialog(mainWindow_.get(), FromHostText(caption), QDir::currentPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(mode);
    const QString text = FromHostText(preset.c_str());
    if (text.contains(u'*'))
        dialog.setNameFilter(NameFilterFor(text));
    else
        dialog.selectFile(text);
    // Every directory the user moves to becomes current at once, as the program expects.
    FollowDirectoryMoves(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QStringList chosen = dialog.selectedFiles();
    QDir::setCurrent(QFileInfo(chosen.first()).absolutePath());
    return chosen;
}

bool QtHost::FileDialog(const char* caption, std::string& path) {
    const QStringList chosen = RunFileDialog(caption, path, QFileDialog::AnyFile);
    if (chosen.isEmpty()) return false;
    path = chosen.first().toStdString();
    return true;
}

bool QtHost::FilesDialog(const char* caption, const std::string& pattern,
                         std::vector<std::string>& paths) {
    const QStringList chosen = RunFileDialog(caption, pattern, QFileDialog::ExistingFiles);
    if (chosen.isEmpty()) return false;
    paths.clear();
    for (const QString& file : chosen)
        paths.push_back(file.toStdString());
    return true;
}

int QtHost::DirDialog(const char* caption, const char* pattern) {
    DirectoryDialog dialog(mainWindow_.get(), FromHostText(caption), FromHostText(pattern));
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

int QtHost::RunDialog(const DialogResource& resource, void* record, std::size_t recordSize) {
    if (!AcceptTransferRecord(resource, record, recordSize)) return IDCANCEL;
    ResourceDialog dialog(resource, mainWindow_.get());
    if (record) dialog.TransferToControls(record);
    const int result = dialog.exec();
    if (record && result == IDOK) dialog.TransferFromControls(record);
    return result;
}

void QtHost::WinHelp(const char* helpFile, unsigned command) {
    switch (command) {
    case HELP_INDEX: help_.ShowIndex(FromHostText(helpFile)); break;
    case HELP_QUIT: help_.Quit(); break;
    default: break; // no other request is made of the viewer
    }
}
