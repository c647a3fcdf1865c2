#include "platform/qt/MainWindow.h"
#include "platform/qt/DialogBuilder.h"
#include "platform/qt/TerminalWidget.h"
#include "platform/qt/WidgetClient.h"
#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

MainWindow::MainWindow(WidgetClient& client, std::span<const MenuEntry> menu)
    : client_(client), terminal_(new TerminalWidget(client)),
      scrollBar_(new QScrollBar(Qt::Vertical)) {
    // The menu stays in the window (not a desktop-wide menu), where the size limits count it.
    menuBar()->setNativeMenuBar(false);
    AddEntries(menuBar(), menu);
    // The terminal at the left, the scroll bar beside it; what a larger window adds stays
    // empty (black) at the right.
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(terminal_, 0, Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(scrollBar_);
    row->addStretch(1);
    scrollBar_->setFocusPolicy(Qt::NoFocus); // the keys stay the terminal's
    scrollBar_->hide();
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (TWindow* window = client_.EventWindow())
            window->WMVScroll(ScrollRequest::ToPosition, value);
    });
    setCentralWidget(central);
    terminal_->setFocus();
}

void MainWindow::AddEntries(QWidget* menu, std::span<const MenuEntry> entries) {
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::Separator:
            if (auto* popup = qobject_cast<QMenu*>(menu))
                popup->addSeparator();
            else if (auto* bar = qobject_cast<QMenuBar*>(menu))
                bar->addSeparator();
            break;
        case MenuEntry::Kind::Popup: {
            auto* popup = new QMenu(QString::fromUtf8(entry.text), menu);
            AddEntries(popup, entry.items);
            menu->addAction(popup->menuAction());
            break;
        }
        case MenuEntry::Kind::Command: AddCommand(menu, entry); break;
        }
    }
}

QAction* MainWindow::AddCommand(QWidget* menu, const MenuEntry& entry) {
    auto* action = new QAction(QString::fromUtf8(entry.text), menu);
    action->setData(entry.id);
    // Check marks are the program's to set (CheckMenuItem); choosing an item never toggles one.
    if (entry.checked || entry.checkable) {
        action->setCheckable(true);
        action->setChecked(entry.checked);
    }
    action->setEnabled(!entry.grayed);
    // What follows a tab in the text is the item's shortcut key ("Zoom &In\tCtrl+=").
    const QString text = action->text();
    if (const qsizetype tab = text.indexOf(u'\t'); tab >= 0)
        action->setShortcut(
            QKeySequence::fromString(text.mid(tab + 1), QKeySequence::PortableText));
    const unsigned id = entry.id;
    connect(action, &QAction::triggered, this, [this, action, id] {
        if (action->isCheckable()) {
            const QSignalBlocker blocker(action);
            action->setChecked(!action->isChecked());
        }
        if (TWindow* window = client_.EventWindow()) window->WMCommand(id);
    });
    menu->addAction(action);
    commands_[id] = action;
    return action;
}

QAction* MainWindow::CommandAction(unsigned id) const {
    const auto found = commands_.find(id);
    return found == commands_.end() ? nullptr : found->second;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    TWindow* window = client_.EventWindow();
    if (!window || window->CanClose())
        event->accept();
    else
        event->ignore();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The menu bar may have wrapped or unwrapped: the window system asks the limits again.
    client_.FrameResized();
}

void MainWindow::paintEvent(QPaintEvent* event) {
    // Only shows where a window manager made the window larger than its limits (a tiling one,
    // or none at all): the terminal's black, not a grey frame.
    QPainter(this).fillRect(event->rect(), Qt::black);
}
