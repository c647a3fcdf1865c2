#pragma once
// Reaching into the dialogs a test has opened on the Qt host.
#include "platform/qt/DialogBuilder.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace gui {

// The resource dialog open now, if any.
inline ResourceDialog* OpenResourceDialog() {
    return qobject_cast<ResourceDialog*>(QApplication::activeModalWidget());
}

// The message box open now, if any.
inline QMessageBox* OpenMessageBox() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

// A dialog or message box not ended as planned is ended after a long while, so the test fails,
// not hangs. A dialog is rejected (a message box without an escape button ignores a close); any
// other modal widget is closed.
inline void GuardAgainstStuckDialog(QObject* context) {
    QTimer::singleShot(10000, context, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else if (modal)
            modal->close();
    });
}

// Clicks the push button with resource id id.
inline void Press(QWidget& dialog, int id) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->property("controlId").toInt() == id) button->click();
}

// The check box or radio button exchanged under id.
inline QAbstractButton* Button(const ResourceDialog& dialog, int id) {
    return qobject_cast<QAbstractButton*>(dialog.TransferControl(id));
}

} // namespace gui
