#pragma once
#include "platform/DialogResource.h"
#include <cstddef>
#include <string>
#include <vector>

// Message-box styles and answers.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_ICONHAND = 0x0010;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr unsigned MB_ICONASTERISK = 0x0040;
inline constexpr unsigned MB_ICONMASK = 0x00F0;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Help viewer commands.
inline constexpr unsigned HELP_QUIT = 2;  // the program no longer needs the help file
inline constexpr unsigned HELP_INDEX = 3; // show the help file at its index

// The host's modal windows, owned by the main window: message boxes, the dialogs built from
// resources, the file and directory dialogs, and the help viewer.
class DialogHost {
public:
    virtual ~DialogHost() = default;

    // A modal message box owned by the window; timers keep firing while it is open.
    virtual int MessageBox(const char* text, const char* caption, unsigned style) = 0;

    // Runs the dialog built from resource modally, owned by the window, until the user closes
    // it; returns the id of the button that ended it, IDCANCEL for Escape or the close box.
    // Timers keep firing while it is open.
    // With a transfer record, the record is copied into the controls of resource.transfer
    // before the dialog shows (a check box or radio button takes a 16-bit word, 1 = checked; an
    // edit field of capacity N takes N bytes of zero-terminated text and accepts at most N - 1
    // characters), and the controls are copied back into it when the dialog ends with IDOK;
    // otherwise the record is left as it was. A record whose size is not the one the resource
    // lays out is refused: the dialog is not shown and the answer is IDCANCEL.
    virtual int RunDialog(const DialogResource& resource, void* record = nullptr,
                          std::size_t recordSize = 0) = 0;

    // The file dialog, modal, with the given caption and its file name field preset from path.
    // On OK returns true with the chosen file's full path (in its real letter case) in path.
    // While it is open, each directory the user moves to becomes the current directory.
    virtual bool FileDialog(const char* caption, std::string& path) = 0;
    // The file dialog for one or more existing files (Ctrl or Shift picks more than one), its
    // name field preset from pattern. On OK returns true with the chosen files' full paths in
    // paths, in the order the dialog gives them. A host without such a dialog asks for one file.
    virtual bool FilesDialog(const char* caption, const std::string& pattern,
                             std::vector<std::string>& paths) {
        std::string path = pattern;
        if (!FileDialog(caption, path)) return false;
        paths = {path};
        return true;
    }

    // The directory dialog, modal, with the given caption, listing the current directory's files
    // that match pattern and, apart, its subdirectories. Each directory the user moves to in it
    // becomes the current directory at once; OK ends it at once, whatever its file name field
    // holds (a directory typed there is not moved to). Returns IDOK or IDCANCEL; the current
    // directory is left where the user went either way.
    virtual int DirDialog(const char* caption, const char* pattern) = 0;

    // The help viewer: HELP_INDEX shows helpFile at its index, HELP_QUIT closes it.
    virtual void WinHelp(const char* helpFile, unsigned command) = 0;
};
