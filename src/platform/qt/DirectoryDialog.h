#pragma once
#include <QFileDialog>

// Makes the process's current directory follow the dialog: every directory it shows becomes
// current at once, however the user got there (the lists, the look-in box, the sidebar, a
// path typed and entered).
void FollowDirectoryMoves(QFileDialog& dialog);

// The name filter for a DOS pattern: "*.*" meant every file, which on Linux is "*" (many names
// have no dot).
QString NameFilterFor(const QString& pattern);

// A file dialog for choosing the current directory: it lists the files of the directory it
// shows and its subdirectories, follows every move with the current directory, and ends at once on
// OK, whatever its file name field holds: a directory typed or selected there is not moved to.
// Non-native, so moves can be followed.
class DirectoryDialog : public QFileDialog {
    Q_OBJECT
public:
    DirectoryDialog(QWidget* parent, const QString& caption, const QString& pattern);
    void accept() override;
};
