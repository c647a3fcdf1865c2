#pragma once
#include "platform/Window.h"
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>

class QPainter;
class Surface;
class WidgetClient;

// The terminal's client area: shows its client's surface and the caret on top of it, and turns
// keyboard, mouse and focus events into the attached window's messages.
class TerminalWidget : public QWidget {
    Q_OBJECT

public:
    explicit TerminalWidget(WidgetClient& client, QWidget* parent = nullptr);

    // The caret, kept as the window system keeps it: one, created hidden.
    struct Caret {
        bool exists = false;
        bool visible = false;
        QRect rect;
    };
    const Caret& CaretState() const { return caret_; }
    void CreateCaret(int width, int height);
    void SetCaretPos(int x, int y);
    void ShowCaret();
    void DestroyCaret();

    // The size the widget takes at first and never exceeds: the largest client area.
    void SetLargestSize(QSize size);
    // The size it takes at first when the window asked for one (SetPreferredSize), else the
    // largest.
    QSize sizeHint() const override { return preferred_.isEmpty() ? largest_ : preferred_; }
    // With a preferred size the widget fills the client area as the window is sized (up to the
    // largest); without, it keeps the largest size at the top left.
    void SetPreferredSize(QSize size);
    QSize minimumSizeHint() const override { return {0, 0}; }

    // Pixels of the surface changed: shows them, unless the paint under way covers them.
    void SurfaceChanged(const QRect& rect);
    // Has rect painted on the screen soon (the window invalidated it, or its pixels changed).
    // What is asked for while a message is handled is gathered and painted once, when the event
    // loop next runs, as the bounds of all of it: Qt's update region is then one rectangle, not
    // grown request by request, which costs heap allocations each time.
    void RequestUpdate(const QRect& rect);
    // Has the next picture come soon even if nothing is to be painted (the scroll bar waits
    // for it).
    void RequestFlush();
    // Shows what was gathered now, without waiting for the frame under way to end: the output
    // has settled, and its last change (a key's echo) is to be seen at once. A picture that
    // scrolled (so changes most of the window) keeps to the frame rate all the same.
    void ShowNow(bool scrolled);

protected:
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void customEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void SetCaretVisible(bool visible);
    // The key as the window reads it: its codes, modifiers and the text it types.
    static KeyEvent KeyEventFrom(const QKeyEvent& event);
    // Offers the window a mouse event first (TWindow::WMMouse); true when it took it.
    bool OfferMouse(MouseEvent::Kind kind, const QMouseEvent* event, int button, QPoint at,
                    Qt::KeyboardModifiers modifiers);
    TWindow* Window() const;

    bool PaintCovers(const QRect& rect) const;
    // Paints what was gathered, now.
    void Flush();
    void DrawSurface(QPainter& painter, const Surface& surface, const QRect& shown);
    const QImage& InvertedPixels(const Surface& surface, const QRect& rect);

    WidgetClient& client_;
    Caret caret_;
    QSize largest_;
    QSize preferred_;
    bool painting_ = false;
    QRegion paintRegion_;
    QRect gathered_;           // the bounds of what is to be painted when the event comes
    bool flushPosted_ = false; // that event (or the frame timer) is on its way
    // One picture a frame at most: 8 ms, 120 a second.
    static constexpr qint64 kFrameMs = 8;
    // A drag held beyond the cells scrolls a row this often.
    static constexpr int kDragScrollMs = 50;
    QElapsedTimer frameClock_; // since the last picture
    QBasicTimer frameTimer_;   // the end of the frame a flush waits for
    QImage surfaceImage_;      // a view of the surface's storage, kept while it stays put
    QImage caretImage_;        // the inverted pixels under the caret, reused from paint to paint
    // A click that brings the window to the front only activates it: the window became active
    // and neither the pointer moved over the terminal nor a key was typed since, so the next
    // press is that click (the window manager hands it on after the activation). A press that
    // arrives while the window is still inactive is the click too; the activation after it then
    // leaves the next press alone.
    bool activatingPress_ = false;
    bool pressedWhileInactive_ = false;
    // The left button's press, held: where it went down, and whether it has moved far enough
    // since to be a drag (which selects) rather than a click (which picks the word).
    bool leftHeld_ = false;
    // Buttons whose press the window took: their moves and release go to it too.
    int takenButtons_ = 0;
    bool dragging_ = false;
    QPoint pressedAt_;
    QPoint dragAt_;          // where the drag is now
    QBasicTimer dragScroll_; // while a drag is held above or below the cells: it goes on
    int wheelAngle_ = 0;     // eighths of a degree turned and not yet scrolled
};
