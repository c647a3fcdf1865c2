#include "platform/qt/HelpViewer.h"
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>

namespace {
const QString kCaption = QStringLiteral("KVTW Help");
// Room for a readable line of text beside the 80 x 25 terminal.
constexpr int kFirstWidth = 760;
constexpr int kFirstHeight = 640;

void ReportUnreadable(QWidget* parent, const QString& path, const QString& reason) {
    QMessageBox box(QMessageBox::Warning, kCaption,
                    QStringLiteral("Cannot open the help file %1: %2.").arg(path, reason),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
} // namespace

HelpViewer::HelpViewer() = default;

HelpViewer::~HelpViewer() = default;

void HelpViewer::CreateWindow() {
    window_ = std::make_unique<QMainWindow>();
    window_->setWindowTitle(kCaption);
    // The terminal's window decides when the program ends, not this one.
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    browser_ = new QTextBrowser(window_.get());
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(false);
    window_->setCentralWidget(browser_);
    window_->resize(kFirstWidth, kFirstHeight);
}

void HelpViewer::ShowIndex(const QString& path) {
    // Read it once here so that a missing or unreadable file gets the system's reason; the
    // browser would only show an empty page.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReportUnreadable(window_ && window_->isVisible() ? window_.get() : nullptr, path,
                         file.errorString());
        return;
    }
    file.close();
    if (!window_) CreateWindow();
    // Loading by URL keeps the links between topics (#anchors) working. Any earlier page is
    // cleared first so that the same file is read again and shown from its top.
    browser_->clear();
    browser_->setSource(QUrl(), QTextDocument::HtmlResource);
    browser_->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
    browser_->clearHistory();
    browser_->verticalScrollBar()->setValue(0);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void HelpViewer::Quit() {
    browser_ = nullptr;
    window_.reset();
}
