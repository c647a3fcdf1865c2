#pragma once
#include <QBasicTimer>
#include <QObject>
#include <array>
#include <functional>
#include <memory>

class QSocketNotifier;

// The window's timers, by id 1..kMaxTimerId, on Qt's event loop, so they fire in every loop
// that runs: the main one and those of modal dialogs and message boxes.
//
// As the old window system's timers: setting a timer that is set restarts its interval; a timer
// that comes due while the loop is busy fires once, not once per missed period; killing a timer
// that is not set does nothing. Each firing re-arms the timer before the handler runs, so a
// handler that opens a modal loop without stopping its timer sees it fire again inside that
// loop, as it would there (Qt otherwise holds a timer back while its own handler runs).
class HostTimers : public QObject {
public:
    static constexpr unsigned kMaxTimerId = 8;
    using Handler = std::function<void(unsigned id)>;

    explicit HostTimers(Handler handler);
    ~HostTimers() override;

    // Ids outside 1..kMaxTimerId are ignored.
    void Set(unsigned id, unsigned intervalMs);
    void Kill(unsigned id);
    void KillAll();
    // Fires timer id once as soon as fd has bytes to read (Host::WakeTimerOnInput); a firing
    // and Kill use the wake up. fd < 0 drops it; so does an fd that hangs up or errs. The
    // firing comes on the event loop's next turn after the bytes: what the window system has
    // queued by then (a key typed during a flood of output) is handled first.
    void Wake(unsigned id, int fd);

protected:
    void timerEvent(QTimerEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    struct Entry {
        QBasicTimer timer;
        int intervalMs = 0;
        // Kept while the fd stays the same and only switched on and off, so a step that wakes
        // its timer again costs no allocation.
        std::unique_ptr<QSocketNotifier> wake;
        bool wakeDue = false; // the fd had bytes: fires when the posted event comes
    };
    static bool Valid(unsigned id) { return id >= 1 && id <= kMaxTimerId; }
    void Fire(unsigned id);
    static void DropWake(Entry& entry);
    void WakeArrived(unsigned id);

    Handler handler_;
    std::array<Entry, kMaxTimerId> timers_;
    bool wakePosted_ = false; // the event that fires due wakes is on its way
};
