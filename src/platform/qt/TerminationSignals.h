#pragma once
#include <QObject>

class QSocketNotifier;
class QTimer;
class QWidget;

// SIGTERM, SIGINT and SIGHUP (a logout, a kill, Ctrl+C in the starting shell) end the program
// the ordinary way: the main window closes through its consent to close, so the port is
// released as on a close by the user. The signal handler only writes to a pipe; the rest
// happens on the event loop, in whichever loop runs: the main one, or that of a modal box.
//
// A box or dialog open when the signal comes is closed (as by Escape: a question answers
// No or Cancel), and so is every one that opens after it, so that the code that showed them
// runs out. The main window is closed only once that code has returned to the main loop;
// before the main loop runs (a box at start), Exec closes it instead of running the loop.
class TerminationSignals : public QObject {
public:
    // Installs the handlers; made right after the application object, before anything can
    // show a box. mainWindow is the window whose closing ends the program; without one (a
    // program that only shows boxes) the boxes are closed and nothing more.
    explicit TerminationSignals(QWidget* mainWindow = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    void SetMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }

    // A termination signal has come (and an event loop has run since).
    bool Requested() const { return requested_; }

    // Runs the application's main loop until the program ends, and returns its exit code.
    // After a termination signal it closes the main window the ordinary way instead and
    // returns 0.
    int Exec();

private:
    void Terminate();
    // Closes every open box and dialog; then, when the main loop is back at its own level,
    // the main window, and stops.
    void Sweep();
    void CloseMainWindow();

    QWidget* mainWindow_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* sweeper_ = nullptr;
    bool requested_ = false;
    bool inMainLoop_ = false;
    bool mainWindowClosed_ = false;
};
