#pragma once
#include "platform/Menu.h"
#include <QMainWindow>
#include <map>
#include <span>

class QAction;
class QMenu;
class QScrollBar;
class TerminalWidget;
class WidgetClient;

// The program's top-level window: the menu bar built from the menu resource, the terminal
// widget as its client area. Menu commands and the request to close go to the attached window.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(WidgetClient& client, std::span<const MenuEntry> menu);

    TerminalWidget& Terminal() const { return *terminal_; }
    // The history's scroll bar, right of the terminal; hidden until the window asks for one.
    QScrollBar& ScrollBar() const { return *scrollBar_; }
    // The menu item of a command id, or nullptr. Each command's item holds its id as data.
    QAction* CommandAction(unsigned id) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void AddEntries(QWidget* menu, std::span<const MenuEntry> entries);
    QAction* AddCommand(QWidget* menu, const MenuEntry& entry);

    WidgetClient& client_;
    TerminalWidget* terminal_;
    QScrollBar* scrollBar_;
    std::map<unsigned, QAction*> commands_;
};
