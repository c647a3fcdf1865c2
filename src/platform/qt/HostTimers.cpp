#include "platform/qt/HostTimers.h"
#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimerEvent>
#include <climits>
#include <poll.h>

namespace {
// The event that fires the timers whose wakes came.
const QEvent::Type kWakeEvent = QEvent::Type(QEvent::registerEventType());
} // namespace

HostTimers::HostTimers(Handler handler) : handler_(std::move(handler)) {}

HostTimers::~HostTimers() = default;

void HostTimers::Set(unsigned id, unsigned intervalMs) {
    if (!Valid(id)) return;
    Entry& entry = timers_[id - 1];
    entry.intervalMs = intervalMs > unsigned(INT_MAX) ? INT_MAX : int(intervalMs);
    entry.timer.start(entry.intervalMs, Qt::PreciseTimer, this); // restarts a running one
}

void HostTimers::Kill(unsigned id) {
    if (!Valid(id)) return;
    Entry& entry = timers_[id - 1];
    entry.timer.stop();
    entry.wakeDue = false;
    if (entry.wake) entry.wake->setEnabled(false);
}

void HostTimers::KillAll() {
    for (unsigned id = 1; id <= kMaxTimerId; ++id)
        Kill(id);
}

void HostTimers::Wake(unsigned id, int fd) {
    if (!Valid(id)) return;
    Entry& entry = timers_[id - 1];
    if (fd < 0) {
        DropWake(entry);
        return;
    }
    if (!entry.wake || entry.wake->socket() != fd) {
        DropWake(entry);
        entry.wake = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(entry.wake.get(), &QSocketNotifier::activated, this,
                         [this, id] { WakeArrived(id); });
    }
    entry.wake->setEnabled(true);
}

// The notifier also reports a descriptor that hung up (a pty whose other end closed, a USB
// adapter pulled) or failed, and would go on reporting it: such a wake is dropped, and the
// timer keeps its interval.
void HostTimers::WakeArrived(unsigned id) {
    Entry& entry = timers_[id - 1];
    if (!entry.wake) return;
    entry.wake->setEnabled(false);
    pollfd watch{int(entry.wake->socket()), POLLIN, 0};
    const bool readable = poll(&watch, 1, 0) == 1 && (watch.revents & POLLIN) != 0 &&
                          (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    if (!readable) {
        if (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) DropWake(entry);
        return;
    }
    if (!entry.timer.isActive()) return;
    // Not fired from here: the loop dispatches the descriptors' notifiers before the window
    // system's queued input, so a port that always has bytes would keep a typed key waiting
    // behind one more read of it. Posted events come at the start of the next turn.
    entry.wakeDue = true;
    if (wakePosted_) return;
    wakePosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
}

void HostTimers::customEvent(QEvent* event) {
    if (event->type() != kWakeEvent) {
        QObject::customEvent(event);
        return;
    }
    wakePosted_ = false;
    for (unsigned id = 1; id <= kMaxTimerId; ++id) {
        Entry& entry = timers_[id - 1];
        if (!entry.wakeDue) continue;
        entry.wakeDue = false;
        if (entry.timer.isActive()) Fire(id);
    }
}

// A wake may be dropped from inside its own notifier's signal (a step that changes ports, a
// hang-up): the notifier is switched off at once and deleted once the signal is over.
void HostTimers::DropWake(Entry& entry) {
    entry.wakeDue = false;
    if (!entry.wake) return;
    entry.wake->setEnabled(false);
    entry.wake.release()->deleteLater();
}

void HostTimers::Fire(unsigned id) {
    Entry& entry = timers_[id - 1];
    entry.wakeDue = false;
    if (entry.wake) entry.wake->setEnabled(false);
    entry.timer.start(entry.intervalMs, Qt::PreciseTimer, this);
    handler_(id);
}

void HostTimers::timerEvent(QTimerEvent* event) {
    for (unsigned id = 1; id <= kMaxTimerId; ++id) {
        Entry& entry = timers_[id - 1];
        if (entry.timer.isActive() && entry.timer.timerId() == event->timerId()) {
            Fire(id);
            return;
        }
    }
    QObject::timerEvent(event);
}
