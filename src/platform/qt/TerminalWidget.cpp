#include "platform/qt/TerminalWidget.h"
#include "platform/Surface.h"
#include "platform/TerminalFont.h"
#include "platform/qt/KeyMapping.h"
#include "platform/qt/WidgetClient.h"
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QWheelEvent>

namespace {
// The event that paints what RequestUpdate gathered.
const QEvent::Type kFlushUpdatesEvent = QEvent::Type(QEvent::registerEventType());
} // namespace

// Draws the part shown of the surface, without copying: its pixels are already 0xFFRRGGBB. The
// view of the surface's storage is made again only when the storage moved; its rows lie in at
// most two runs, each drawn from the view.
void TerminalWidget::DrawSurface(QPainter& painter, const Surface& surface, const QRect& shown) {
    Surface::Slice slices[2];
    const int count = surface.Slices(shown.top(), shown.bottom() + 1, slices);
    if (count == 0) return;
    const auto* storage = reinterpret_cast<const uchar*>(surface.Storage());
    if (surfaceImage_.constBits() != storage || surfaceImage_.width() != surface.Width() ||
        surfaceImage_.height() != surface.Height())
        surfaceImage_ =
            QImage(storage, surface.Width(), surface.Height(),
                   qsizetype(surface.Width()) * qsizetype(sizeof(Pixel)), QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        const int storedRow = int((slices[i].firstRow - surface.Storage()) / surface.Width());
        const int rows = slices[i].bottom - slices[i].top;
        painter.drawImage(QPoint(shown.left(), slices[i].top), surfaceImage_,
                          QRect(shown.left(), storedRow, shown.width(), rows));
    }
}

// The pixels of rect (inside the surface), inverted, in an image kept for the next paint.
const QImage& TerminalWidget::InvertedPixels(const Surface& surface, const QRect& rect) {
    if (caretImage_.size() != rect.size()) caretImage_ = QImage(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y) {
        auto* line = reinterpret_cast<Pixel*>(caretImage_.scanLine(y));
        const Pixel* from = surface.Row(rect.top() + y) + rect.left();
        for (int x = 0; x < rect.width(); ++x)
            line[x] = from[x] ^ 0x00FFFFFFu;
    }
    return caretImage_;
}

namespace {
// The byte of a key whose event carries no text on some platforms.
int ByteOfTextlessKey(int key) {
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Escape: return 27;
    default: return -1;
    }
}
} // namespace

TerminalWidget::TerminalWidget(WidgetClient& client, QWidget* parent)
    : QWidget(parent), client_(client) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true); // a move after the window became active makes the next press a pick
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel comes from the surface or is filled
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
}

TWindow* TerminalWidget::Window() const {
    return client_.EventWindow();
}

void TerminalWidget::SetLargestSize(QSize size) {
    if (size == largest_) return;
    largest_ = size;
    setMaximumSize(size);
    updateGeometry();
    // The widget holding it beside the scroll bar is the main window's client: its size hint
    // changes with this one's, at once (a resize may follow before the event loop runs).
    if (QWidget* holder = parentWidget()) holder->updateGeometry();
}

void TerminalWidget::SetPreferredSize(QSize size) {
    preferred_ = size;
    if (QWidget* holder = parentWidget())
        if (QLayout* layout = holder->layout())
            layout->setAlignment(this,
                                 size.isEmpty() ? Qt::AlignLeft | Qt::AlignTop : Qt::Alignment());
    updateGeometry();
}

void TerminalWidget::SurfaceChanged(const QRect& rect) {
    if (painting_ && PaintCovers(rect)) return;
    RequestUpdate(rect);
}

bool TerminalWidget::PaintCovers(const QRect& rect) const {
    // The paint region is almost always one rectangle; region arithmetic allocates.
    if (paintRegion_.rectCount() == 1) return paintRegion_.boundingRect().contains(rect);
    return (QRegion(rect) - paintRegion_).isEmpty();
}

void TerminalWidget::RequestUpdate(const QRect& rect) {
    // Within one batch of output the same area changes again and again (a line feed paints its
    // row, then scrolls everything): only what is not already on its way is gathered.
    if (rect.isEmpty() || gathered_.contains(rect)) return;
    gathered_ |= rect;
    RequestFlush();
}

void TerminalWidget::RequestFlush() {
    if (flushPosted_) return;
    flushPosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(kFlushUpdatesEvent));
}

void TerminalWidget::customEvent(QEvent* event) {
    if (event->type() != kFlushUpdatesEvent) {
        QWidget::customEvent(event);
        return;
    }
    flushPosted_ = false;
    // At most one picture a frame: under a flood of output the surface changes far more often
    // than a screen shows (every line is painted into the surface all the same). Within a frame
    // of the last picture the flush waits for the frame to end.
    if (frameClock_.isValid() && frameClock_.elapsed() < kFrameMs) {
        if (!frameTimer_.isActive())
            frameTimer_.start(int(kFrameMs - frameClock_.elapsed()), Qt::PreciseTimer, this);
        flushPosted_ = true;
        return;
    }
    Flush();
}

void TerminalWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() == dragScroll_.timerId()) {
        TWindow* window = Window();
        if (!window || !leftHeld_ || !dragging_) {
            dragScroll_.stop();
            return;
        }
        window->WMLButtonDrag({pressedAt_.x(), pressedAt_.y()}, {dragAt_.x(), dragAt_.y()}, false);
        return;
    }
    if (event->timerId() != frameTimer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    frameTimer_.stop();
    flushPosted_ = false;
    Flush();
}

void TerminalWidget::ShowNow(bool scrolled) {
    if (gathered_.isEmpty() || painting_) return;
    // A picture that scrolled costs the copy of all of it: such pictures keep to the frame
    // rate, however often the line goes quiet, and the flush gathered for them comes at the end
    // of the frame. Cells written here and there (a full-screen program) show at once.
    if (scrolled && frameClock_.isValid() && frameClock_.elapsed() < kFrameMs) return;
    if (frameTimer_.isActive()) { // the flush it stood for is this one
        frameTimer_.stop();
        flushPosted_ = false;
    }
    Flush();
}

// Painted now rather than through update(): the flush already comes once per turn of the event
// loop, where Qt's own paint request would wait for the next turn.
void TerminalWidget::Flush() {
    client_.PictureDue();
    const QRect gathered = gathered_;
    gathered_ = QRect();
    if (gathered.isEmpty()) return;
    frameClock_.start();
    repaint(gathered);
}

void TerminalWidget::CreateCaret(int width, int height) {
    SetCaretVisible(false);
    caret_.exists = true;
    caret_.rect.setSize({width, height});
}

void TerminalWidget::SetCaretPos(int x, int y) {
    if (caret_.visible) RequestUpdate(caret_.rect);
    caret_.rect.moveTopLeft({x, y});
    if (caret_.visible) RequestUpdate(caret_.rect);
}

void TerminalWidget::ShowCaret() {
    if (caret_.exists) SetCaretVisible(true);
}

void TerminalWidget::DestroyCaret() {
    SetCaretVisible(false);
    caret_.exists = false;
}

void TerminalWidget::SetCaretVisible(bool visible) {
    if (caret_.visible == visible) return;
    caret_.visible = visible;
    RequestUpdate(caret_.rect);
}

bool TerminalWidget::focusNextPrevChild(bool next) {
    (void)next;
    return false; // Tab and Backtab are typed characters here, not focus moves
}

void TerminalWidget::paintEvent(QPaintEvent* event) {
    // What the window has invalidated is painted into the surface first, as on a paint message.
    if (client_.HasInvalid()) {
        painting_ = true;
        paintRegion_ = event->region();
        client_.PaintInvalid();
        painting_ = false;
        paintRegion_ = {};
    }

    QPainter painter(this);
    // On a screen with more device pixels than logical ones Qt scales what is drawn. Each device
    // pixel takes the colour of one surface pixel, never a blend of neighbours, so the bitmap
    // glyphs stay sharp; at a whole ratio every surface pixel becomes an even block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const Surface& surface = client_.ShownSurface();
    const QRect bounds(0, 0, surface.Width(), surface.Height());
    const QRect shown = event->rect() & bounds;
    if (!shown.isEmpty()) DrawSurface(painter, surface, shown);
    // Whatever lies beyond the surface is black; the region arithmetic is skipped when, as
    // almost always, the paint lies inside the surface.
    if (!bounds.contains(event->rect()))
        for (const QRect& rest : QRegion(event->rect()) - QRegion(bounds))
            painter.fillRect(rest, Qt::black);

    // The caret inverts the pixels under it, so it shows on every background.
    if (caret_.visible) {
        const QRect under = caret_.rect & bounds & event->rect();
        if (!under.isEmpty()) painter.drawImage(under.topLeft(), InvertedPixels(surface, under));
    }
}

void TerminalWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    client_.ClientResized(width(), height());
}

void TerminalWidget::focusInEvent(QFocusEvent* event) {
    (void)event;
    if (TWindow* window = Window()) window->WMSetFocus();
}

void TerminalWidget::focusOutEvent(QFocusEvent* event) {
    // The window's own menus and popups take the focus for a moment: that is no loss of it.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::MenuBarFocusReason)
        return;
    if (TWindow* window = Window()) window->WMKillFocus();
}

void TerminalWidget::keyPressEvent(QKeyEvent* event) {
    TWindow* window = Window();
    if (!window) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A key typed: the next press is a click of its own, unless the window leaves the key to
    // the window system (as it does Alt combinations, the menu's mnemonics).
    const bool activating = activatingPress_;
    activatingPress_ = false;
    if (!window->WMKey(KeyEventFrom(*event))) {
        activatingPress_ = activating;
        QWidget::keyPressEvent(event);
    }
}

KeyEvent TerminalWidget::KeyEventFrom(const QKeyEvent& event) {
    const int key = event.key();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    KeyEvent result;
    result.virtualKey = VirtualKeyForKey(key);
    result.scanCode = ScanCodeForKey(key);
    result.repeat = event.isAutoRepeat();
    result.shift = modifiers & Qt::ShiftModifier;
    result.ctrl = modifiers & Qt::ControlModifier;
    result.alt = modifiers & Qt::AltModifier;
    result.meta = modifiers & Qt::MetaModifier;
    result.keypad = modifiers & Qt::KeypadModifier;
    if (TypesNoCharacter(key)) return result;
    QString text = event.text();
    if (text.isEmpty()) {
        const int byte = ByteOfTextlessKey(key);
        if (byte < 0) return result;
        text = QChar(byte);
    }
    for (char32_t character : text.toUcs4())
        result.text.push_back(character);
    return result;
}

bool TerminalWidget::event(QEvent* event) {
    // The window's activation reaches its children as these two events.
    if (event->type() == QEvent::WindowActivate) {
        activatingPress_ = !pressedWhileInactive_;
        pressedWhileInactive_ = false;
    } else if (event->type() == QEvent::WindowDeactivate) {
        activatingPress_ = pressedWhileInactive_ = false;
    }
    return QWidget::event(event);
}

namespace {
int ButtonNumber(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return MouseEvent::kLeft;
    case Qt::MiddleButton: return MouseEvent::kMiddle;
    case Qt::RightButton: return MouseEvent::kRight;
    default: return MouseEvent::kNone;
    }
}
} // namespace

bool TerminalWidget::OfferMouse(MouseEvent::Kind kind, const QMouseEvent* event, int button,
                                QPoint at, Qt::KeyboardModifiers modifiers) {
    TWindow* window = Window();
    if (!window) return false;
    MouseEvent mouse;
    mouse.kind = kind;
    mouse.button = button;
    mouse.point = {at.x(), at.y()};
    mouse.shift = (modifiers & Qt::ShiftModifier) != 0;
    mouse.ctrl = (modifiers & Qt::ControlModifier) != 0;
    mouse.alt = (modifiers & Qt::AltModifier) != 0;
    if (event != nullptr) {
        const Qt::MouseButtons held = event->buttons();
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton})
            if ((held & b) != 0 && mouse.heldButton == MouseEvent::kNone)
                mouse.heldButton = ButtonNumber(b);
        mouse.buttonHeld = mouse.heldButton != MouseEvent::kNone;
    }
    return window->WMMouse(mouse);
}

void TerminalWidget::mouseMoveEvent(QMouseEvent* event) {
    // Only the pointer's own moves count: Qt makes up moves of its own when windows change.
    if (event->source() == Qt::MouseEventNotSynthesized) activatingPress_ = false;
    if (isActiveWindow() && !leftHeld_ &&
        OfferMouse(MouseEvent::Kind::Move, event, MouseEvent::kNone, event->position().toPoint(),
                   event->modifiers())) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (leftHeld_ && (event->buttons() & Qt::LeftButton)) {
        const QPoint at = event->position().toPoint();
        if (!dragging_ && (at - pressedAt_).manhattanLength() >= QApplication::startDragDistance())
            dragging_ = true;
        TWindow* window = Window();
        if (dragging_ && window) {
            dragAt_ = at;
            window->WMLButtonDrag({pressedAt_.x(), pressedAt_.y()}, {at.x(), at.y()}, false);
            // Held past the top or the bottom, the drag goes on scrolling without moves.
            const bool beyond = at.y() < 0 || at.y() >= client_.ClientArea().Height();
            if (beyond && !dragScroll_.isActive())
                dragScroll_.start(kDragScrollMs, this);
            else if (!beyond)
                dragScroll_.stop();
        }
    }
    QWidget::mouseMoveEvent(event);
}

// The left button acts when it is let go: in place, it was a click, which picks the word where
// it went down; moved, it was a drag, which has selected.
void TerminalWidget::mouseReleaseEvent(QMouseEvent* event) {
    const int button = ButtonNumber(event->button());
    if (button != MouseEvent::kNone && (takenButtons_ & (1 << button)) != 0) {
        takenButtons_ &= ~(1 << button);
        OfferMouse(MouseEvent::Kind::Release, event, button, event->position().toPoint(),
                   event->modifiers());
        return;
    }
    if (event->button() != Qt::LeftButton || !leftHeld_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    leftHeld_ = false;
    dragScroll_.stop();
    TWindow* window = Window();
    if (!window) return;
    const QPoint at = event->position().toPoint();
    if (dragging_)
        window->WMLButtonDrag({pressedAt_.x(), pressedAt_.y()}, {at.x(), at.y()}, true);
    else
        window->WMLButtonDown({pressedAt_.x(), pressedAt_.y()});
    dragging_ = false;
}

void TerminalWidget::wheelEvent(QWheelEvent* event) {
    TWindow* window = Window();
    if (!window) return;
    // A notch is 15 degrees (120 eighths); finer wheels add up to notches.
    constexpr int kNotch = 120;
    wheelAngle_ += event->angleDelta().y();
    const QPoint at = event->position().toPoint();
    while (wheelAngle_ >= kNotch) {
        wheelAngle_ -= kNotch;
        if (!OfferMouse(MouseEvent::Kind::WheelUp, nullptr, MouseEvent::kNone, at,
                        event->modifiers()))
            window->WMVScroll(ScrollRequest::LineUp, 0);
    }
    while (wheelAngle_ <= -kNotch) {
        wheelAngle_ += kNotch;
        if (!OfferMouse(MouseEvent::Kind::WheelDown, nullptr, MouseEvent::kNone, at,
                        event->modifiers()))
            window->WMVScroll(ScrollRequest::LineDown, 0);
    }
    event->accept();
}

void TerminalWidget::mousePressEvent(QMouseEvent* event) {
    // The click that brings the window to the front sends nothing: the user meant the window,
    // not the word (or the carriage return) under the pointer.
    if (!isActiveWindow()) {
        pressedWhileInactive_ = true;
        return;
    }
    if (activatingPress_) {
        activatingPress_ = false;
        return;
    }
    TWindow* window = Window();
    if (!window) return;
    const QPoint at = event->position().toPoint();
    const int button = ButtonNumber(event->button());
    if (button != MouseEvent::kNone &&
        OfferMouse(MouseEvent::Kind::Press, event, button, at, event->modifiers())) {
        takenButtons_ |= 1 << button;
        return;
    }
    if (event->button() == Qt::LeftButton) {
        leftHeld_ = true;
        dragging_ = false;
        pressedAt_ = at;
    } else if (event->button() == Qt::RightButton) {
        window->WMRButtonDown({at.x(), at.y()});
    } else if (event->button() == Qt::MiddleButton) {
        window->WMPaste(true);
    }
}
