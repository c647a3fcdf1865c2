#include "platform/qt/TerminationSignals.h"
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The pipe the handler writes to; a signal handler can reach nothing else safely.
int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// How often the boxes are looked for again while the code that showed one has not yet returned
// to the main loop: soon enough that a box that opens meanwhile hardly shows.
constexpr int kSweepIntervalMs = 10;

// A popup menu that will not close must not hold the sweep for ever.
constexpr int kMaxPopups = 16;

// Ends every open box and dialog as Escape would (a question answers No or Cancel; a message
// box without an escape button ignores a close, not this) and closes any popup menu.
void CloseBoxes() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    for (int i = 0; i < kMaxPopups; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) break;
        popup->close();
    }
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
}
} // namespace

TerminationSignals::TerminationSignals(QWidget* mainWindow) : mainWindow_(mainWindow) {
    sweeper_ = new QTimer(this);
    sweeper_->setInterval(kSweepIntervalMs);
    connect(sweeper_, &QTimer::timeout, this, &TerminationSignals::Sweep);
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        Terminate();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
    delete notifier_;
    notifier_ = nullptr;
    for (int& fd : signalPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void TerminationSignals::Terminate() {
    requested_ = true;
    Sweep();
    if (requested_ && !sweeper_->isActive()) sweeper_->start();
}

void TerminationSignals::Sweep() {
    CloseBoxes();
    // Before the main loop, the start-up code that showed the box goes on; Exec closes the
    // window. In the main loop, a box's own loop must end first, so that the command that
    // showed it is not cut off halfway.
    if (!inMainLoop_ || QThread::currentThread()->loopLevel() > 1) return;
    sweeper_->stop();
    CloseMainWindow();
}

void TerminationSignals::CloseMainWindow() {
    if (!mainWindow_) return;
    // Through the window's consent, as a close by the user; a window that refuses goes on as
    // if no signal had come.
    if (!mainWindow_->close()) {
        requested_ = false;
        return;
    }
    QCoreApplication::quit();
}

int TerminationSignals::Exec() {
    if (requested_) {
        sweeper_->stop();
        CloseMainWindow();
        if (requested_) return 0;
    }
    inMainLoop_ = true;
    const int code = QApplication::exec();
    inMainLoop_ = false;
    return code;
}
