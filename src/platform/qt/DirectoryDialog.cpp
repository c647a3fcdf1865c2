#include "platform/qt/DirectoryDialog.h"
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>

void FollowDirectoryMoves(QFileDialog& dialog) {
    const auto follow = [](const QString& directory) {
        if (!directory.isEmpty()) QDir::setCurrent(directory);
    };
    // The dialog's model changes its root for every move, typed paths included; the
    // directoryEntered signal alone misses some of them.
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        QObject::connect(model, &QFileSystemModel::rootPathChanged, &dialog, follow);
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, follow);
}

QString NameFilterFor(const QString& pattern) {
    return pattern == "*.*" ? QStringLiteral("*") : pattern;
}

namespace {
// The dialog's own OK button: the button box's accepting button.
QAbstractButton* OkButton(QFileDialog& dialog) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    if (!box) return nullptr;
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return button;
    return nullptr;
}
} // namespace

DirectoryDialog::DirectoryDialog(QWidget* parent, const QString& caption, const QString& pattern)
    : QFileDialog(parent, caption, QDir::currentPath()) {
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::Directory);
    setNameFilter(NameFilterFor(pattern));
    setLabelText(QFileDialog::Accept, tr("OK"));
    FollowDirectoryMoves(*this);
    // OK is always there to press: the dialog grays it for names it would not accept, but here
    // it ends the dialog whatever the field holds. Kept enabled after each of the dialog's own
    // updates, which run first.
    if (QAbstractButton* ok = OkButton(*this)) {
        const auto keepEnabled = [ok] { ok->setEnabled(true); };
        if (auto* field = findChild<QLineEdit*>())
            connect(field, &QLineEdit::textChanged, ok, keepEnabled);
        connect(this, &QFileDialog::currentChanged, ok, keepEnabled);
        connect(this, &QFileDialog::directoryEntered, ok, keepEnabled);
        ok->setEnabled(true);
    }
}

void DirectoryDialog::accept() {
    QDialog::accept(); // the directory reached stays current; nothing is checked or returned
}
