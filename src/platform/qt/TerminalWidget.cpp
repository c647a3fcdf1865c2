#include "platform/qt/TerminalWidget.h"
#include "platform/qt/KeyMapping.h"
#include "platform/qt/QtHost.h"
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {
// Draws the part shown of the surface, without copying: its pixels are already 0xFFRRGGBB. The
// surface's rows lie in at most two runs in memory, each drawn as an image of its own.
void DrawSurface(QPainter& painter, const Surface& surface, const QRect& shown) {
    Surface::Slice slices[2];
    const int count = surface.Slices(shown.top(), shown.bottom() + 1, slices);
    const qsizetype stride = qsizetype(surface.Width()) * qsizetype(sizeof(Pixel));
    for (int i = 0; i < count; ++i) {
        const QImage image(reinterpret_cast<const uchar*>(slices[i].firstRow), surface.Width(),
                           slices[i].bottom - slices[i].top, stride, QImage::Format_RGB32);
        const QRect part(shown.left(), slices[i].top, shown.width(),
                         slices[i].bottom - slices[i].top);
        painter.drawImage(part.topLeft(), image, part.translated(0, -slices[i].top));
    }
}

// The pixels of rect (inside the surface), inverted.
QImage InvertedPixels(const Surface& surface, const QRect& rect) {
    QImage image(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y) {
        auto* line = reinterpret_cast<Pixel*>(image.scanLine(y));
        const Pixel* from = surface.Row(rect.top() + y) + rect.left();
        for (int x = 0; x < rect.width(); ++x)
            line[x] = from[x] ^ 0x00FFFFFFu;
    }
    return image;
}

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

// Ctrl with a letter or one of @ [ \ ] ^ _ types the control character, also on platforms
// whose key events carry the plain letter.
char32_t WithControl(char32_t character) {
    if ((character >= 0x40 && character <= 0x5F) || (character >= 'a' && character <= 'z'))
        return character & 0x1F;
    return character;
}
} // namespace

TerminalWidget::TerminalWidget(QtHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel comes from the surface or is filled
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
}

TWindow* TerminalWidget::Window() const {
    return host_.AttachedWindow();
}

void TerminalWidget::SetLargestSize(QSize size) {
    if (size == largest_) return;
    largest_ = size;
    setMaximumSize(size);
    updateGeometry();
}

void TerminalWidget::SurfaceChanged(const QRect& rect) {
    if (painting_ && (QRegion(rect) - paintRegion_).isEmpty()) return;
    // Within one batch of output the same area changes again and again (a line feed paints its
    // row, then scrolls everything): ask Qt only for what is not already waiting to be shown.
    if (pendingUpdate_.contains(rect)) return;
    pendingUpdate_ |= rect;
    update(rect);
}

void TerminalWidget::CreateCaret(int width, int height) {
    SetCaretVisible(false);
    caret_.exists = true;
    caret_.rect.setSize({width, height});
}

void TerminalWidget::SetCaretPos(int x, int y) {
    if (caret_.visible) update(caret_.rect);
    caret_.rect.moveTopLeft({x, y});
    if (caret_.visible) update(caret_.rect);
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
    update(caret_.rect);
}

bool TerminalWidget::focusNextPrevChild(bool next) {
    (void)next;
    return false; // Tab and Backtab are typed characters here, not focus moves
}

void TerminalWidget::paintEvent(QPaintEvent* event) {
    pendingUpdate_ = QRect();
    // What the window has invalidated is painted into the surface first, as on a paint message.
    if (!host_.InvalidBounds().IsEmpty()) {
        painting_ = true;
        paintRegion_ = event->region();
        host_.UpdateWindow();
        painting_ = false;
        paintRegion_ = {};
    }

    QPainter painter(this);
    const Surface& surface = host_.GetSurface();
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
    host_.ClientResized(width(), height());
}

void TerminalWidget::focusInEvent(QFocusEvent* event) {
    (void)event;
    if (TWindow* window = Window()) window->WMSetFocus();
}

void TerminalWidget::keyPressEvent(QKeyEvent* event) {
    TWindow* window = Window();
    // Alt combinations are the menu's (its mnemonics) and the window manager's.
    if (!window || (event->modifiers() & Qt::AltModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    window->WMKeyDown(VirtualKeyForKey(key), ScanCodeForKey(key), event->isAutoRepeat());
    SendTypedText(*event);
}

void TerminalWidget::SendTypedText(const QKeyEvent& event) {
    if (TypesNoCharacter(event.key())) return;
    QString text = event.text();
    if (text.isEmpty()) {
        const int byte = ByteOfTextlessKey(event.key());
        if (byte < 0) return;
        text = QChar(byte);
    }
    const bool control = event.modifiers() & Qt::ControlModifier;
    for (char32_t character : text.toUcs4()) {
        if (control) character = WithControl(character);
        const std::optional<std::uint8_t> byte = ByteForCharacter(character);
        TWindow* window = Window(); // looked up again: a handler may have detached it
        if (byte && window) window->WMChar(*byte);
    }
}

void TerminalWidget::mousePressEvent(QMouseEvent* event) {
    TWindow* window = Window();
    if (!window) return;
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        window->WMLButtonDown({at.x(), at.y()});
    else if (event->button() == Qt::RightButton)
        window->WMRButtonDown({at.x(), at.y()});
}
