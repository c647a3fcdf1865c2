#pragma once
#include <QObject>

class QSocketNotifier;
class QWidget;

// SIGTERM, SIGINT and SIGHUP (a logout, a kill, Ctrl+C in the starting shell) close the main
// window the ordinary way, through its consent to close, so the port is released as on a
// close by the user. The signal handler only writes to a pipe; the window closes on the event
// loop.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(QWidget& mainWindow);
    ~TerminationSignals() override;

private:
    QWidget& mainWindow_;
    QSocketNotifier* notifier_ = nullptr;
};
