#include "platform/qt/HostTimers.h"
#include <QTimerEvent>
#include <climits>

HostTimers::HostTimers(Handler handler) : handler_(std::move(handler)) {}

void HostTimers::Set(unsigned id, unsigned intervalMs) {
    if (!Valid(id)) return;
    Entry& entry = timers_[id - 1];
    entry.intervalMs = intervalMs > unsigned(INT_MAX) ? INT_MAX : int(intervalMs);
    entry.timer.start(entry.intervalMs, Qt::PreciseTimer, this); // restarts a running one
}

void HostTimers::Kill(unsigned id) {
    if (Valid(id)) timers_[id - 1].timer.stop();
}

void HostTimers::KillAll() {
    for (Entry& entry : timers_)
        entry.timer.stop();
}

void HostTimers::timerEvent(QTimerEvent* event) {
    for (unsigned id = 1; id <= kMaxTimerId; ++id) {
        Entry& entry = timers_[id - 1];
        if (entry.timer.isActive() && entry.timer.timerId() == event->timerId()) {
            entry.timer.start(entry.intervalMs, Qt::PreciseTimer, this);
            handler_(id);
            return;
        }
    }
    QObject::timerEvent(event);
}
